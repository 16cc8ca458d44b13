// The database form of the export, read back with SQLite: its tables hold
// the CSV's rows with typed columns, their keys and indexes, every item of
// every category file, and the monthly view.
#include "export/sqlite_export.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/store_export.h"
#include "testing/csv_table.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::ScratchDirectory;

// The damage report of writeInvoiceStore's store, whose first invoice has
// a line of a missing category and one of an item beyond its category.
constexpr char kInvoiceStoreDamage[] =
    "tesselink: 1 invoice with lines of a missing category file (CAT.007), given an empty item priced 0.00 (first: "
    "record 1, invoice 10001)\n"
    "tesselink: 1 invoice with items beyond the end of their category (CAT.000), given an empty item priced 0.00 "
    "(first: record 1, invoice 10001)\n";

// A row as SQLite gives it: each column's text, and NULL as "NULL".
using Row = std::vector<std::string>;

class Database {
 public:
  explicit Database(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
  }
  ~Database() { sqlite3_close(db_); }

  std::vector<Row> query(const std::string& sql) {
    std::vector<Row> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      Row& row = rows.emplace_back();
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        row.push_back(sqlite3_column_type(statement, column) == SQLITE_NULL ? "NULL" : text);
      }
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

ExportResult exportDatabase(const std::string& file, bool replace = false, std::string* errors = nullptr) {
  ExportOptions options;
  options.format = ExportFormat::kSqlite;
  options.outputFile = file;
  options.replace = replace;
  ExportTarget target;
  target.error = ::open("export.err", O_RDWR | O_CREAT | O_TRUNC, 0600);
  const ExportResult result = exportStore(options, target);
  ::close(target.error);
  if (errors != nullptr) *errors = testing::readFile("export.err").value_or("");
  return result;
}

// The CSV of writeInvoiceStore's store, which is damaged.
std::string csvOf(ExportRows rows) {
  ExportOptions options;
  options.rows = rows;
  ExportTarget target;
  target.output = ::open("export.csv", O_RDWR | O_CREAT | O_TRUNC, 0600);
  target.error = ::open("/dev/null", O_WRONLY);
  EXPECT_EQ(exportStore(options, target), ExportResult::kDamaged);
  ::close(target.error);
  ::close(target.output);
  return testing::readFile("export.csv").value_or("");
}

// The database's rows are the CSV's: each invoice row column for column,
// each line row's columns that the lines table keeps, the line's names
// from the items and categories tables; NULL where the CSV is empty.
TEST(SqliteExport, HoldsTheRowsOfTheCsvWithTypedColumns) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  std::string errors;
  // The database is made all the same, the damage told.
  ASSERT_EQ(exportDatabase("sales.db", false, &errors), ExportResult::kDamaged) << errors;
  EXPECT_EQ(errors, kInvoiceStoreDamage);
  Database db("sales.db");

  const auto invoiceRows = testing::csvRecords(csvOf(ExportRows::kInvoices));
  const std::vector<Row> invoices = db.query("SELECT * FROM invoices ORDER BY position");
  ASSERT_EQ(invoices.size(), invoiceRows.size());
  for (std::size_t i = 0; i < invoices.size(); ++i) {
    ASSERT_EQ(invoices[i].size(), std::size(kInvoiceColumns));
    for (std::size_t c = 0; c < invoices[i].size(); ++c) {
      const std::string& csv = invoiceRows[i].at(std::string(kInvoiceColumns[c]));
      const std::string_view column = kInvoiceColumns[c];
      const bool emptyIsNull =
          column == "date" || column.starts_with("card_") || column == "expiration" || column.ends_with("_cents");
      EXPECT_EQ(invoices[i][c], csv.empty() && emptyIsNull ? "NULL" : csv) << kInvoiceColumns[c] << " of " << i;
    }
  }

  const auto lineRows = testing::csvRecords(csvOf(ExportRows::kLines));
  const std::vector<Row> lines = db.query(
      "SELECT position, line, category, coalesce(categories.name, ''), item, coalesce(items.name, ''), unit_price, "
      "unit_price_cents, quantity, line_amount, line_amount_cents FROM lines LEFT JOIN categories USING (category) "
      "LEFT JOIN items USING (category, item) ORDER BY position, line");
  std::size_t next = 0;
  for (const auto& row : lineRows) {
    if (row.at("line").empty()) continue;  // an invoice without lines has none
    ASSERT_LT(next, lines.size());
    const Row expected = {
        row.at("position"), row.at("line"),        row.at("category"),         row.at("category_name"),
        row.at("item"),     row.at("item_name"),   row.at("unit_price"),       row.at("unit_price_cents"),
        row.at("quantity"), row.at("line_amount"), row.at("line_amount_cents")};
    EXPECT_EQ(lines[next++], expected);
  }
  EXPECT_EQ(next, lines.size());

  // Each column holds the type it names, and the texts their exact amounts.
  EXPECT_EQ(db.query("SELECT typeof(position), typeof(invoice_number), typeof(date), typeof(subtotal), "
                     "typeof(subtotal_cents), typeof(card_type) FROM invoices WHERE position = 2"),
            (std::vector<Row>{{"integer", "integer", "text", "text", "integer", "null"}}));
  EXPECT_EQ(db.query("SELECT typeof(unit_price), typeof(unit_price_cents), typeof(quantity) FROM lines LIMIT 1"),
            (std::vector<Row>{{"text", "integer", "integer"}}));
  EXPECT_EQ(db.query("SELECT count(*) FROM pragma_table_list WHERE strict AND schema = 'main'"),
            (std::vector<Row>{{"4"}}));
}

TEST(SqliteExport, HasItsKeysIndexesItemsAndMonthlyView) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  // Not category files: other names, and a number in a form categoryFileName
  // does not give. A name in another letter case is one, as every reader of
  // the store takes it (this one a header cut short after its first byte).
  testing::writeFile("CAT.0001", "x");
  testing::writeFile("CAT.ABC", "x");
  testing::writeFile("Cat.1000x", "x");
  testing::writeFile("cat.002", "x");
  ASSERT_EQ(exportDatabase("sales.db"), ExportResult::kDamaged);
  Database db("sales.db");

  EXPECT_EQ(db.query("SELECT * FROM categories"),
            (std::vector<Row>{{"0", "Category 0", "4"}, {"1", "Category 1", "2"}, {"2", "x", "0"}}));
  EXPECT_EQ(db.query("SELECT * FROM items WHERE category = 0 AND item = 0"),
            (std::vector<Row>{{"0", "0", "Claw hammer, 16 oz, fibreglass handle", "10.00", "1000",
                               "Forged steel head, anti-vibration grip.", "Good seller with the nail assortment.",
                               "Stock number 1000-1.", ""}}));
  EXPECT_EQ(db.query("SELECT count(*) FROM items"), (std::vector<Row>{{"6"}}));

  EXPECT_EQ(db.query("SELECT name, pk FROM pragma_table_info('lines') WHERE pk > 0 ORDER BY pk"),
            (std::vector<Row>{{"position", "1"}, {"line", "2"}}));
  EXPECT_EQ(db.query("SELECT name, pk FROM pragma_table_info('items') WHERE pk > 0 ORDER BY pk"),
            (std::vector<Row>{{"category", "1"}, {"item", "2"}}));
  EXPECT_EQ(db.query("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('lines') "
                     "UNION ALL SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('items')"),
            (std::vector<Row>{{"invoices", "position", "position"}, {"categories", "category", "category"}}));
  EXPECT_EQ(db.query("SELECT count(*) FROM pragma_foreign_key_check"), (std::vector<Row>{{"0"}}));
  EXPECT_EQ(db.query("SELECT name FROM pragma_index_list('invoices') WHERE origin = 'c' ORDER BY name"),
            (std::vector<Row>{{"invoices_by_date"}, {"invoices_by_number"}}));
  EXPECT_EQ(db.query("SELECT name FROM pragma_index_info('invoices_by_date')"), (std::vector<Row>{{"date"}}));
  EXPECT_EQ(db.query("SELECT name FROM pragma_index_info('invoices_by_number')"),
            (std::vector<Row>{{"invoice_number"}}));

  // Every invoice of the store is of December 1993: one month, whose sums
  // are the CSV's.
  std::int64_t sums[3] = {};
  for (const auto& row : testing::csvRecords(csvOf(ExportRows::kInvoices))) {
    sums[0] += std::stoll(row.at("subtotal_cents"));
    sums[1] += std::stoll(row.at("tax_cents"));
    sums[2] += std::stoll(row.at("total_cents"));
  }
  const auto amount = [](std::int64_t cents) {
    return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
  };
  EXPECT_EQ(db.query("SELECT * FROM sales_by_month"),
            (std::vector<Row>{{"1993-12", "4", amount(sums[0]), std::to_string(sums[0]), amount(sums[1]),
                               std::to_string(sums[1]), amount(sums[2]), std::to_string(sums[2])}}));
  EXPECT_EQ(amount(sums[0]), "175623.90");
}

// The view's amounts come from the summed cents exactly, negative ones and
// those below a unit too, and sums past what a binary double holds to the
// cent; invoices without a date are left out.
TEST(SqliteExport, MonthlyAmountsAreWrittenExactlyFromTheirCents) {
  ScratchDirectory directory;
  testing::writeSettings(testing::storeSettings());
  std::vector<Invoice> invoices;
  // clang-format off
  const std::pair<int, std::int64_t> totals[] = {
      {1, -5}, {2, -250}, {3, 3}, {4, kExactCentsLimit - 1}, {4, kExactCentsLimit - 1}};
  // clang-format on
  for (const auto& [month, cents] : totals) {
    Invoice invoice = testing::customerInvoice(1, "A", "NY");
    invoice.date.month = static_cast<std::uint8_t>(month);
    invoice.total = testing::cents(cents);
    invoices.push_back(invoice);
  }
  Invoice undated = testing::customerInvoice(2, "B", "NY");
  undated.date = {};
  undated.total = testing::cents(100);
  invoices.push_back(undated);
  testing::writeSales(invoices);
  ASSERT_EQ(exportDatabase("sales.db"), ExportResult::kWritten);
  Database db("sales.db");
  EXPECT_EQ(db.query("SELECT month, invoices, total, total_cents FROM sales_by_month"),
            (std::vector<Row>{{"1993-01", "1", "-0.05", "-5"},
                              {"1993-02", "1", "-2.50", "-250"},
                              {"1993-03", "1", "0.03", "3"},
                              {"1993-04", "2", "180143985094819.82", "18014398509481982"}}));
  EXPECT_EQ(db.query("SELECT date, stored_date FROM invoices WHERE position = 6"),
            (std::vector<Row>{{"NULL", "0/0/0"}}));
}

// No invoice gives empty tables of invoices and lines, the catalogue all the
// same.
TEST(SqliteExport, NoInvoicesGiveEmptyInvoiceTables) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  testing::writeSales({});
  ASSERT_EQ(exportDatabase("sales.db"), ExportResult::kWritten);
  Database db("sales.db");
  EXPECT_EQ(db.query("SELECT (SELECT count(*) FROM invoices), (SELECT count(*) FROM lines), "
                     "(SELECT count(*) FROM items), (SELECT count(*) FROM sales_by_month)"),
            (std::vector<Row>{{"0", "0", "6", "0"}}));
}

TEST(SqliteExport, KeepsAnExistingFileUnlessAskedAndLeavesNothingOnFailure) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  testing::writeFile("sales.db", "the bookkeeper's own file");
  std::string errors;
  EXPECT_EQ(exportDatabase("sales.db", false, &errors), ExportResult::kOutputExists);
  EXPECT_EQ(errors, "tesselink: sales.db exists; give --force to replace it\n");
  EXPECT_EQ(testing::readFile("sales.db"), "the bookkeeper's own file");

  EXPECT_EQ(exportDatabase("sales.db", true, &errors), ExportResult::kDamaged);
  EXPECT_EQ(errors, kInvoiceStoreDamage);
  EXPECT_EQ(Database("sales.db").query("SELECT count(*) FROM invoices"), (std::vector<Row>{{"4"}}));

  EXPECT_EQ(exportDatabase("missing/sales.db", false, &errors), ExportResult::kWriteFailed);
  EXPECT_EQ(errors, "tesselink: cannot create missing/sales.db: No such file or directory\n");
  // A sales file that cannot be opened makes no file at all.
  ::unlink(kSalesFileName);
  EXPECT_EQ(exportDatabase("none.db", false, &errors), ExportResult::kSalesFileMissing);
  EXPECT_FALSE(std::filesystem::exists("none.db"));
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

}  // namespace
}  // namespace tesselink
