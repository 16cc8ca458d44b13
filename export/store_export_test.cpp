// The export of a damaged store, in every form: everything that can be
// read is written, the mended way, and every patch is told on the error
// stream, one line per kind of damage; the export then ends as kDamaged. A
// sound store gives not a word and kWritten, and a failed write wins over
// damage.
#include "export/store_export.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sales/sales_file.h"
#include "testing/damaged_stores.h"
#include "testing/export_result.h"
#include "testing/scattered_store.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::readFile;
using testing::ScratchDirectory;

constexpr ExportFormat kFormats[] = {ExportFormat::kCsv, ExportFormat::kJsonl, ExportFormat::kSqlite,
                                     ExportFormat::kPostgres};

const char* nameOf(ExportFormat format) {
  switch (format) {
    case ExportFormat::kCsv: return "csv";
    case ExportFormat::kJsonl: return "jsonl";
    case ExportFormat::kSqlite: return "sqlite";
    case ExportFormat::kPostgres: return "postgres";
    case ExportFormat::kXlsx: return "xlsx";
  }
  return "";
}

const char* nameOf(ExportResult result) {
  switch (result) {
    case ExportResult::kWritten: return "written";
    case ExportResult::kDamaged: return "damaged";
    case ExportResult::kSalesFileMissing: return "sales file missing";
    case ExportResult::kWriteFailed: return "write failed";
    case ExportResult::kOutputExists: return "output exists";
  }
  return "?";
}

// The invoices in the database `path`, or -1 when it cannot be read.
long long databaseInvoices(const char* path) {
  sqlite3* db = nullptr;
  long long count = -1;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT count(*) FROM invoices", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    count = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return count;
}

// The rows of the COPY invoices blocks in a script for psql.
long long scriptInvoices(const std::string& script) {
  long long count = 0;
  bool inInvoices = false;
  std::size_t start = 0;
  for (std::size_t end = script.find('\n'); end != std::string::npos; start = end + 1, end = script.find('\n', start)) {
    const std::string_view line(script.data() + start, end - start);
    if (line.starts_with("COPY invoices ")) {
      inInvoices = true;
    } else if (line == "\\.") {
      inInvoices = false;
    } else if (inInvoices) {
      ++count;
    }
  }
  return count;
}

// How an export of the store in the current directory ended, as one text:
// its result, the invoices it wrote (CSV rows of invoices, JSON lines,
// database rows) and what it said.
std::string exportOutcome(ExportFormat format, ExportTarget target = {}) {
  ExportOptions options;
  options.format = format;
  options.rows = ExportRows::kInvoices;
  options.outputFile = "export.db";
  ::unlink("export.db");
  target.output = ::open("export.out", O_RDWR | O_CREAT | O_TRUNC, 0600);
  target.error = ::open("export.err", O_RDWR | O_CREAT | O_TRUNC, 0600);
  const ExportResult result = exportResult(options, target);
  ::close(target.output);
  ::close(target.error);
  const std::string output = readFile("export.out").value_or("");
  long long invoices = 0;
  if (format == ExportFormat::kSqlite) {
    invoices = databaseInvoices("export.db");
  } else if (format == ExportFormat::kPostgres) {
    invoices = scriptInvoices(output);
  } else {
    invoices = std::count(output.begin(), output.end(), '\n') - (format == ExportFormat::kCsv ? 1 : 0);
  }
  return std::string(nameOf(result)) + ", " + std::to_string(invoices) + " invoices, said:\n" +
         readFile("export.err").value_or("<nothing>");
}

std::string expectedOutcome(ExportResult result, std::size_t invoices, const std::vector<std::string>& report) {
  return std::string(nameOf(result)) + ", " + std::to_string(invoices) + " invoices, said:\n" +
         testing::reportText(report);
}

TEST(DamagedStoreExport, EveryKindOfDamageIsWrittenMendedToldAndEndsAsDamaged) {
  for (const ExportFormat format : kFormats) {
    SCOPED_TRACE(nameOf(format));
    testing::expectEachDamagedStoreGives(
        [](const testing::DamagedStore& store) {
          return expectedOutcome(ExportResult::kDamaged, store.invoicesWritten, store.report);
        },
        [format] { return exportOutcome(format); });
  }
}

TEST(DamagedStoreExport, ASoundStoreIsWrittenWithoutAWord) {
  ScratchDirectory directory;
  testing::writeSoundStore();
  for (const ExportFormat format : kFormats) {
    EXPECT_EQ(exportOutcome(format), expectedOutcome(ExportResult::kWritten, 3, {})) << nameOf(format);
  }
}

// The sales file is cut to 100 records once the first block of 256 has
// been read (the progress line's second look at the clock, at 64 records):
// the records behind the new end are missing, and the file changed.
TEST(DamagedStoreExport, ASalesFileThatShrinksDuringTheExportIsTold) {
  for (const ExportFormat format : kFormats) {
    SCOPED_TRACE(nameOf(format));
    ScratchDirectory directory;
    testing::writeSoundStore(std::vector<Invoice>(300, testing::soundStoreInvoices()[0]));
    ExportTarget target;
    target.showProgress = true;
    auto looks = std::make_shared<int>(0);
    target.now = [looks] {
      if (++*looks == 2) {
        EXPECT_EQ(::truncate(kSalesFileName, kSalesHeaderSize + 100 * sizeof(Invoice)), 0);
      }
      return std::chrono::steady_clock::time_point();  // no progress line is ever due
    };
    EXPECT_EQ(exportOutcome(format, target),
              expectedOutcome(ExportResult::kDamaged, 256,
                              {"tesselink: QZSALES.DAT: 44 records of the header's count missing, not read (first: "
                               "record 257)",
                               "tesselink: QZSALES.DAT: changed while it was read, so old and new records may be "
                               "mixed"}));
  }
}

// A store naming more categories than the catalogue and the category cache
// keep: the damage met after both were emptied is still told right, each
// category file named once.
TEST(DamagedStoreExport, AStoreOfMoreCategoriesThanTheCatalogueKeepsIsToldRight) {
  ScratchDirectory directory;
  constexpr int kCategories = static_cast<int>(ExportCatalog::kMaxKeptCategories) + 76;
  for (int number = 0; number < kCategories; ++number) {
    if (number == 1050) continue;  // no file
    testing::writeCategory(static_cast<std::uint16_t>(number),
                           {testing::item("first of " + std::to_string(number), 100),
                            testing::item("second of " + std::to_string(number), number)});
  }
  // CAT.1060 ends 70 bytes into its second item.
  const std::string cut = readFile(categoryFileName(1060)).value_or("");
  testing::writeFile(categoryFileName(1060), cut.substr(0, sizeof(CategoryHeader) + sizeof(CatalogItem) + 70));
  std::vector<Invoice> invoices;
  int next = 0;
  for (int n = 0; next < kCategories; ++n) {
    Invoice invoice = testing::customerInvoice(static_cast<std::uint32_t>(1000 + n), "A", "NY");
    for (int k = 0; k < kMaxInvoiceLines && next < kCategories; ++k, ++next) {
      testing::addLine(invoice, static_cast<std::uint16_t>(next), 1, 1);
    }
    invoices.push_back(invoice);
  }
  Invoice last = testing::customerInvoice(2000, "B", "NY");
  testing::addLine(last, 1050, 1, 1);
  testing::addLine(last, 1060, 1, 1);
  testing::addLine(last, 5, 7, 1);
  testing::addLine(last, 1099, 1, 1);
  invoices.push_back(last);
  testing::writeSales(invoices);
  ASSERT_EQ(invoices.size(), 85u);
  for (const ExportFormat format : kFormats) {
    EXPECT_EQ(exportOutcome(format),
              expectedOutcome(ExportResult::kDamaged, 85,
                              {"tesselink: 2 invoices with lines of a missing category file (CAT.1050), given an "
                               "empty item priced 0.00 (first: record 22, invoice 1021)",
                               "tesselink: 2 invoices with items where their category file is cut short (CAT.1060), "
                               "given what is left of them (first: record 22, invoice 1021)",
                               "tesselink: 1 invoice with items beyond the end of their category (CAT.005), given an "
                               "empty item priced 0.00 (first: record 85, invoice 2000)"}))
        << nameOf(format);
  }
}

// A store file read through a link that leads out of the store is damage
// the report names, with where the link leads.
TEST(DamagedStoreExport, AStoreFileThatLinksOutOfTheStoreIsTold) {
  ScratchDirectory directory;
  const testing::TemporaryDirectory elsewhere;
  testing::writeSoundStore();
  const auto outside = elsewhere.path() / "passwd";
  ASSERT_EQ(::rename(categoryFileName(1).c_str(), outside.c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), "cat.001"), 0);
  const std::string target = std::filesystem::canonical(outside).string();
  for (const ExportFormat format : kFormats) {
    EXPECT_EQ(exportOutcome(format),
              expectedOutcome(ExportResult::kDamaged, 3,
                              {"tesselink: 1 store file is a symbolic link to a file outside the store's directory, "
                               "followed: cat.001 (to " +
                               target + ")"}))
        << nameOf(format);
  }
}

// One pass, whatever the form: the directory is listed once, and each
// store file is opened once, however often its invoices name a category
// and whether or not its file is there.
TEST(StoreExportPass, ListsTheDirectoryOnceAndOpensEachStoreFileOnce) {
  ScratchDirectory directory;
  testing::writeScatteredStore();
  const testing::TemporaryDirectory elsewhere;
  for (const ExportFormat format : kFormats) {
    SCOPED_TRACE(nameOf(format));
    ExportOptions options;
    options.format = format;
    options.outputFile = (elsewhere.path() / (std::string(nameOf(format)) + ".db")).string();
    ExportTarget target;
    target.output = ::open("/dev/null", O_WRONLY);
    target.error = target.output;
    testing::OpenCount opens(directory.path().string());
    ASSERT_TRUE(opens.ok());
    EXPECT_EQ(exportResult(options, target), ExportResult::kDamaged);
    ::close(target.output);
    testing::expectOnePassOverScatteredStore(opens);
  }
}

// A failed write ends the export as kWriteFailed with its one line: the
// store was not read to its end, so no damage is told.
TEST(DamagedStoreExport, AFailedWriteWinsOverDamage) {
  ScratchDirectory directory;
  testing::writeSoundStore(testing::soundStoreInvoices(), 5);
  ExportOptions options;
  ExportTarget full;
  full.output = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full.output, 0);
  full.error = ::open("export.err", O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(exportResult(options, full), ExportResult::kWriteFailed);
  ::close(full.output);
  ::close(full.error);
  EXPECT_EQ(readFile("export.err"), "tesselink: cannot write the export: No space left on device\n");

  options.format = ExportFormat::kSqlite;
  options.outputFile = "missing/export.db";
  ExportTarget target;
  target.error = ::open("export.err", O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(exportResult(options, target), ExportResult::kWriteFailed);
  ::close(target.error);
  EXPECT_EQ(readFile("export.err"), "tesselink: cannot create missing/export.db: No such file or directory\n");
}

}  // namespace
}  // namespace tesselink
