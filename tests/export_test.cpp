// The built program's export, read back with Python's own CSV and JSON
// readers (tests/export_check.py), on the demo store and on a store of
// hostile texts, and its ending on a full disk and on a closed pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/viewer_fixtures.h"
#include "export/invoice_export.h"
#include "base/cp437.h"
#include "viewer/screen_picture.h"
#include "store/text_field.h"
#include "testing/built_program.h"
#include "testing/tmux_session.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

using nlohmann::json;
using testing::readFile;
using testing::ScratchDirectory;

// The exit status of a program that exited, or 128 + the signal that ended it.
int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Runs `tesselink export ARGS` in the current directory with standard output
// on `output` and standard error into export.err, SIGPIPE at its default as
// a shell leaves it. Returns the exit status.
int runExport(const std::vector<std::string>& args, int output) {
  std::vector<std::string> words = testing::builtProgramWords(TESSELINK_BINARY);
  words.push_back("export");
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const int error = ::open("export.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(error, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return exitStatus(status);
}

// Exports in `format` into FORMAT.out and reads it back through Python.
json exportAndReadBack(const std::string& format) {
  const std::string path = format + ".out";
  const int output = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_EQ(runExport({"--format", format}, output), 0) << readFile("export.err").value_or("");
  ::close(output);
  EXPECT_EQ(readFile("export.err"), "");
  int status = -1;
  const std::string parsed = testing::runProgram({"python3", TESSELINK_EXPORT_CHECK, format, path}, &status);
  EXPECT_EQ(exitStatus(status), 0) << "Python could not read the " << format << " back";
  return json::parse(parsed.empty() ? "null" : parsed);
}

std::string text(const char* field, std::size_t width) { return cp437ToUtf8(fieldText(field, width)); }
template <std::size_t N>
std::string text(const char (&field)[N]) {
  return text(field, N);
}

// Each CSV record is the JSON object's values, column for column.
void expectCsvMatchesJson(const json& records, const json& objects) {
  ASSERT_TRUE(records.is_array());
  ASSERT_FALSE(records.empty());
  std::vector<std::string> header(std::begin(kCsvColumns), std::end(kCsvColumns));
  EXPECT_EQ(records[0], json(header));
  std::size_t next = 1;
  for (const json& object : objects) {
    const std::size_t lines = object["lines"].size();
    for (std::size_t line = 0; line < std::max<std::size_t>(lines, 1); ++line, ++next) {
      ASSERT_LT(next, records.size());
      const json& record = records[next];
      ASSERT_EQ(record.size(), header.size());
      const json& card = object["card"];
      const json& date = object["date"];
      const std::string dateText =
          date.is_string() ? date.get<std::string>()
                           : std::to_string(date["month"].get<int>()) + "/" + std::to_string(date["day"].get<int>()) +
                                 "/" + std::to_string(date["year"].get<int>());
      std::vector<std::string> expected = {
          std::to_string(object["invoice"].get<int>()), std::to_string(object["number"].get<unsigned>()), dateText,
          object["name"], object["address"], object["city"], object["state"], object["zip"], object["phone"],
          object["payment"], card.is_null() ? "" : card["type"], card.is_null() ? "" : card["number"],
          card.is_null() ? "" : card["expiration"]};
      if (lines == 0) {
        expected.insert(expected.end(), 6, "");
      } else {
        const json& item = object["lines"][line];
        expected.insert(expected.end(), {std::to_string(line), std::to_string(item["category"].get<int>()),
                                         std::to_string(item["item"].get<int>()), item["item_name"],
                                         std::to_string(item["quantity"].get<int>()), item["unit_price"]});
      }
      expected.insert(expected.end(), {object["subtotal"], object["tax"], object["total"]});
      EXPECT_EQ(record, json(expected)) << "record " << next;
    }
  }
  EXPECT_EQ(next, records.size());
}

TEST(ExportCommand, DemoStoreGivesTheScreensTotalsAndReadsBackWithPythonsReaders) {
  ScratchDirectory directory;
  const demo::DemoStore store = demo::buildDemoStore();
  std::string error;
  ASSERT_TRUE(demo::writeDemoStore(store, std::filesystem::current_path().string(), error)) << error;

  const json objects = exportAndReadBack("jsonl");
  ASSERT_EQ(objects.size(), store.invoices.size());
  const std::vector<testing::ShownTotals> shown = testing::shownTotals(demo::kDemoInvoiceCount);
  ASSERT_EQ(shown.size(), store.invoices.size());
  for (std::size_t i = 0; i < store.invoices.size(); ++i) {
    SCOPED_TRACE("invoice " + std::to_string(i));
    const json& object = objects[i];
    const Invoice& invoice = store.invoices[i];
    EXPECT_EQ(std::to_string(object["number"].get<unsigned>()), shown[i].number);
    EXPECT_EQ(object["subtotal"], shown[i].subtotal);
    EXPECT_EQ(object["tax"], shown[i].tax);
    EXPECT_EQ(object["total"], shown[i].total);
    EXPECT_EQ(object["name"], text(invoice.customerName));
    EXPECT_TRUE(object["date"].is_string()) << object["date"];
    ASSERT_EQ(object["lines"].size(), usedLineCount(invoice));
    for (int k = 0; k < usedLineCount(invoice); ++k) {
      const InvoiceLine line = invoice.lines[k];
      const CatalogItem& item = store.categories.at(line.category).items.at(line.item);
      EXPECT_EQ(object["lines"][k]["item_name"], text(item.name));
    }
  }
  EXPECT_EQ(objects[demo::kFullInvoiceIndex]["lines"].size(), 50u);
  EXPECT_EQ(objects[demo::kEmptyInvoiceIndex]["lines"], json::array());

  expectCsvMatchesJson(exportAndReadBack("csv"), objects);
  // Records end with CR LF, and no line end stands alone.
  const std::string csv = readFile("csv.out").value_or("");
  std::size_t lineEnds = 0;
  for (std::size_t at = 0; (at = csv.find('\n', at)) != std::string::npos; ++at, ++lineEnds) {
    ASSERT_TRUE(at > 0 && csv[at - 1] == '\r') << "a bare line feed at byte " << at;
  }
  EXPECT_GT(lineEnds, store.invoices.size());

  // The README's example rows are rows of this export.
  const std::string readme = readFile(std::string(TESSELINK_SOURCE_DIR) + "/README.md").value_or("");
  const std::string opening = "<!-- export -->\n```text\n";
  const std::size_t start = readme.find(opening);
  ASSERT_NE(start, std::string::npos) << "README.md has no export example";
  const std::string example = readme.substr(start + opening.size(),
                                            readme.find("```", start + opening.size()) - start - opening.size());
  std::size_t rows = 0;
  for (std::size_t at = 0, end; (end = example.find('\n', at)) != std::string::npos; at = end + 1, ++rows) {
    const std::string row = example.substr(at, end - at);
    EXPECT_TRUE(csv.starts_with(row + "\r\n") || csv.find("\r\n" + row + "\r\n") != std::string::npos)
        << "the README's row is not in the demo store's export: " << row;
  }
  EXPECT_GE(rows, 2u);
}

// Every byte but NUL in the texts, commas and quotes among them: Python's
// readers give back each text as the code page's characters.
TEST(ExportCommand, EveryByteOfATextReadsBackAsItsCharacter) {
  ScratchDirectory directory;
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  Invoice invoice = testing::customerInvoice(9, "", "PA");
  invoice.paymentFlags = kPayCreditCard;
  const auto fill = [&bytes](char* field, std::size_t width) {
    const std::size_t take = std::min(width, bytes.size());
    std::memcpy(field, bytes.data(), take);  // no NUL when it fills the field
    bytes.erase(0, take);
  };
  fill(invoice.customerName, sizeof invoice.customerName);
  fill(invoice.address, sizeof invoice.address);
  fill(invoice.city, sizeof invoice.city);
  fill(invoice.zip, sizeof invoice.zip);
  fill(invoice.phone, sizeof invoice.phone);
  fill(invoice.cardNumber, sizeof invoice.cardNumber);
  CatalogItem item{};
  fill(item.name, sizeof item.name - 1);
  ASSERT_TRUE(bytes.empty());
  testing::writeSettings(testing::storeSettings());
  testing::writeCategory(0, {item});
  testing::addLine(invoice, 0, 0, 3);
  testing::writeSales({invoice});

  const json objects = exportAndReadBack("jsonl");
  ASSERT_EQ(objects.size(), 1u);
  const json& object = objects[0];
  EXPECT_EQ(object["name"], text(invoice.customerName));
  EXPECT_EQ(object["address"], text(invoice.address));
  EXPECT_EQ(object["city"], text(invoice.city));
  EXPECT_EQ(object["zip"], text(invoice.zip));
  EXPECT_EQ(object["phone"], text(invoice.phone));
  EXPECT_EQ(object["card"]["number"], text(invoice.cardNumber));
  EXPECT_EQ(object["lines"][0]["item_name"], text(item.name));
  expectCsvMatchesJson(exportAndReadBack("csv"), objects);
}

TEST(ExportCommand, FullDiskAndClosedPipeEndItWithAMessageAndStatus3) {
  ScratchDirectory directory;
  std::string error;
  ASSERT_TRUE(demo::writeDemoStore(demo::buildDemoStore(), std::filesystem::current_path().string(), error));

  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(runExport({}, full), 3);
  ::close(full);
  EXPECT_EQ(readFile("export.err"), "tesselink: cannot write the export: No space left on device\n");

  // The reader has gone before the first write: SIGPIPE would end the
  // program without a word; the export says so and ends with 3.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  EXPECT_EQ(runExport({"--format", "jsonl"}, pipeFds[1]), 3);
  ::close(pipeFds[1]);
  EXPECT_EQ(readFile("export.err"), "tesselink: cannot write the export: Broken pipe\n");
}

}  // namespace
}  // namespace tesselink
