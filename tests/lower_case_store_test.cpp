// A store copied from DOS media with its names in lower case is the same
// store to every reader: the check finds the same (but for the names of
// its files), the export writes the same bytes and a find finds the same
// invoices as in the original.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/finding.h"
#include "check/store_check.h"
#include "export/store_export.h"
#include "invoice/invoice_search.h"
#include "sales/store_pass.h"
#include "testing/export_result.h"
#include "testing/file_bytes.h"
#include "testing/scratch_directory.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

namespace fs = std::filesystem;

// Runs `read` with `directory` as the current directory.
template <typename Read>
auto inDirectory(const fs::path& directory, const Read& read) {
  const fs::path previous = fs::current_path();
  fs::current_path(directory);
  auto result = read();
  fs::current_path(previous);
  return result;
}

// The check's findings, each as its text line, but for the notices that a
// file's name differs from the store's only in letter case.
std::vector<std::string> findings() {
  std::vector<std::string> lines;
  const Result<CheckSummary> checked = checkStore([&](const Finding& finding) {
    if (finding.code == FindingCode::kFileNameCase) return true;
    std::string line;
    appendFindingText(line, finding);
    lines.push_back(line);
    return true;
  });
  EXPECT_TRUE(checked.isOk());
  return lines;
}

// The export as CSV, after its status.
std::string exported(const fs::path& scratch) {
  const std::string out = (scratch / "export.csv").string();
  ExportOptions options;
  ExportTarget target;
  target.output = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  target.error = ::open("/dev/null", O_WRONLY);
  const ExportResult result = exportResult(options, target);
  ::close(target.output);
  ::close(target.error);
  return "ended " + std::to_string(static_cast<int>(result)) + "\n" + testing::readFile(out).value_or("");
}

// The records a find of each text stops at, from record 0 on.
std::vector<std::optional<std::uint16_t>> found(const std::vector<std::string>& texts) {
  std::vector<std::optional<std::uint16_t>> records;
  for (const std::string& text : texts) {
    StorePass pass(".", StoreAccess::kReadable);
    records.push_back(findInvoiceText(pass, InvoiceTextSearch(text), 0));
  }
  return records;
}

class LowerCaseStore : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = demo::buildDemoStore();
    const Status writtenOriginal = demo::writeDemoStore(store_, original().string());
    ASSERT_TRUE(writtenOriginal) << writtenOriginal.text();
    const Status writtenCopy = demo::writeDemoStore(store_, copy().string());
    ASSERT_TRUE(writtenCopy) << writtenCopy.text();
    for (const auto& entry : fs::directory_iterator(copy())) {
      std::string lower = entry.path().filename().string();
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      fs::rename(entry.path(), copy() / lower);
    }
    ASSERT_TRUE(fs::exists(copy() / "cat.001"));
    ASSERT_FALSE(fs::exists(copy() / "CAT.001"));
  }

  fs::path original() const { return scratch_.path() / "ORIGINAL"; }
  fs::path copy() const { return scratch_.path() / "copy"; }

  // Texts that the demo store's items, customers and numbers hold, and one
  // that it holds nowhere.
  std::vector<std::string> texts() const {
    std::vector<std::string> texts = {"zz no such text zz"};
    for (const auto& category : store_.categories) {
      if (!category.items.empty()) texts.push_back(std::string(category.items.back().name).substr(0, 12));
    }
    texts.push_back(std::string(store_.invoices.back().customerName).substr(0, 6));
    return texts;
  }

  testing::TemporaryDirectory scratch_;
  demo::DemoStore store_;
};

TEST_F(LowerCaseStore, IsCheckedExportedAndFoundAsTheOriginal) {
  const std::vector<std::string> checked = inDirectory(original(), findings);
  EXPECT_EQ(inDirectory(copy(), findings), checked);
  EXPECT_FALSE(checked.empty()) << "the demo store has its findings";
  const std::string csv = inDirectory(original(), [&] { return exported(scratch_.path()); });
  EXPECT_EQ(inDirectory(copy(), [&] { return exported(scratch_.path()); }), csv);
  const std::vector<std::string> wanted = texts();
  const auto records = inDirectory(original(), [&] { return found(wanted); });
  EXPECT_EQ(inDirectory(copy(), [&] { return found(wanted); }), records);
  EXPECT_GT(std::count_if(records.begin(), records.end(), [](const auto& record) { return record.has_value(); }), 1);
}

// The damage of a lower-case category file is found as it is in upper case.
TEST_F(LowerCaseStore, ACutCategoryFileIsReportedInEitherCase) {
  fs::resize_file(original() / "CAT.001", 2000);
  fs::resize_file(copy() / "cat.001", 2000);
  const std::vector<std::string> checked = inDirectory(original(), findings);
  EXPECT_TRUE(std::any_of(checked.begin(), checked.end(), [](const std::string& line) {
    return line.starts_with("CAT.001:") && line.find(": category-cut-short: ") != std::string::npos;
  }));
  EXPECT_EQ(inDirectory(copy(), findings), checked);
}

}  // namespace
}  // namespace tesselink
