// The database form of the export, read back with SQLite: its tables hold
// the CSV's rows with typed columns, their keys and indexes, every item of
// every category file, and the monthly view.
#include "export/sqlite_export.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/store_export.h"
#include "number/money_format.h"
#include "sales/store_pass.h"
#include "testing/csv_table.h"
#include "testing/export_result.h"
#include "testing/store_code_page.h"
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

// A row as SQLite gives it: each column's text, a REAL as the shortest text
// that reads back as the same double ("10", "0.13"), and NULL as "NULL".
using Row = std::vector<std::string>;

std::string realText(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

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
        const int type = sqlite3_column_type(statement, column);
        if (type == SQLITE_FLOAT) {
          row.push_back(realText(sqlite3_column_double(statement, column)));
        } else {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
          row.push_back(type == SQLITE_NULL ? "NULL" : text);
        }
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
  const ExportResult result = exportResult(options, target);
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
  EXPECT_EQ(exportResult(options, target), ExportResult::kDamaged);
  ::close(target.error);
  ::close(target.output);
  return testing::readFile("export.csv").value_or("");
}

// The stores table names the store read: its directory as given, the code
// page its texts were read in, its header's invoice count and when.
TEST(SqliteExport, TellsTheStoreItWasReadFrom) {
  ScratchDirectory directory;
  ASSERT_EQ(::mkdir("shops", 0700), 0);
  ASSERT_EQ(::mkdir("shops/7", 0700), 0);
  ASSERT_EQ(::chdir("shops/7"), 0);
  testing::writeInvoiceStore();
  ASSERT_EQ(::chdir("../.."), 0);
  const testing::ScopedStoreCodePage codePage(850);
  ExportOptions options;
  options.format = ExportFormat::kSqlite;
  options.outputFile = "sales.db";
  ExportTarget target;
  target.stores.push_back(listStoreFiles("shops/7"));
  target.error = ::open("/dev/null", O_WRONLY);
  EXPECT_EQ(exportResult(options, target), ExportResult::kDamaged);
  ::close(target.error);
  Database db("sales.db");
  EXPECT_EQ(db.query("SELECT store, directory, code_page, invoice_count, (SELECT count(*) FROM invoices) FROM stores"),
            (std::vector<Row>{{"1", "shops/7", "850", "4", "4"}}));
  const std::vector<Row> readAt = db.query("SELECT read_at FROM stores");
  ASSERT_EQ(readAt.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(readAt[0][0], std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z")))
      << readAt[0][0];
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

  // The CSV's amount read as the number the database holds.
  const auto number = [](const std::string& amount) { return realText(std::stod(amount)); };
  const auto invoiceRows = testing::csvRecords(csvOf(ExportRows::kInvoices));
  std::string columns;
  for (const std::string_view column : kInvoiceColumns) columns += (columns.empty() ? "" : ", ") + std::string(column);
  const std::vector<Row> invoices = db.query("SELECT " + columns + " FROM invoices ORDER BY position");
  ASSERT_EQ(invoices.size(), invoiceRows.size());
  for (std::size_t i = 0; i < invoices.size(); ++i) {
    ASSERT_EQ(invoices[i].size(), std::size(kInvoiceColumns));
    for (std::size_t c = 0; c < invoices[i].size(); ++c) {
      const std::string& csv = invoiceRows[i].at(std::string(kInvoiceColumns[c]));
      const std::string_view column = kInvoiceColumns[c];
      const bool emptyIsNull =
          column == "date" || column.starts_with("card_") || column == "expiration" || column.ends_with("_cents");
      const bool amount = column == "subtotal" || column == "tax" || column == "total";
      EXPECT_EQ(invoices[i][c], csv.empty() && emptyIsNull ? "NULL"
                                : amount                   ? number(csv)
                                                           : csv)
          << kInvoiceColumns[c] << " of " << i;
    }
  }
  EXPECT_EQ(db.query("SELECT count(*) FROM invoices WHERE subtotal_text IS NOT NULL OR tax_text IS NOT NULL OR "
                     "total_text IS NOT NULL"),
            (std::vector<Row>{{"0"}}));

  const auto lineRows = testing::csvRecords(csvOf(ExportRows::kLines));
  const std::vector<Row> lines = db.query(
      "SELECT position, line, category, coalesce(categories.name, ''), item, coalesce(items.name, ''), unit_price, "
      "unit_price_cents, quantity, line_amount, line_amount_cents FROM lines LEFT JOIN categories USING (category) "
      "LEFT JOIN items USING (category, item) ORDER BY position, line");
  std::size_t next = 0;
  for (const auto& row : lineRows) {
    if (row.at("line").empty()) continue;  // an invoice without lines has none
    ASSERT_LT(next, lines.size());
    const Row expected = {row.at("position"),
                          row.at("line"),
                          row.at("category"),
                          row.at("category_name"),
                          row.at("item"),
                          row.at("item_name"),
                          number(row.at("unit_price")),
                          row.at("unit_price_cents"),
                          row.at("quantity"),
                          number(row.at("line_amount")),
                          row.at("line_amount_cents")};
    EXPECT_EQ(lines[next++], expected);
  }
  EXPECT_EQ(next, lines.size());

  // Each column holds the type it names: the amounts numbers, their cents
  // integers, and no text where the cents give the amount.
  EXPECT_EQ(db.query("SELECT typeof(position), typeof(invoice_number), typeof(date), typeof(subtotal), "
                     "typeof(subtotal_cents), typeof(subtotal_text), typeof(card_type) FROM invoices "
                     "WHERE position = 2"),
            (std::vector<Row>{{"integer", "integer", "text", "real", "integer", "null", "null"}}));
  EXPECT_EQ(db.query("SELECT typeof(unit_price), typeof(unit_price_cents), typeof(unit_price_text), "
                     "typeof(quantity), typeof(line_amount) FROM lines LIMIT 1"),
            (std::vector<Row>{{"real", "integer", "null", "integer", "real"}}));
  EXPECT_EQ(db.query("SELECT count(*) FROM pragma_table_list WHERE strict AND schema = 'main'"),
            (std::vector<Row>{{"5"}}));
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
            (std::vector<Row>{{"1", "0", "Category 0", "4"}, {"1", "1", "Category 1", "2"}, {"1", "2", "x", "0"}}));
  EXPECT_EQ(db.query("SELECT * FROM items WHERE category = 0 AND item = 0"),
            (std::vector<Row>{{"1", "0", "0", "Claw hammer, 16 oz, fibreglass handle", "10", "1000", "NULL",
                               "Forged steel head, anti-vibration grip.", "Good seller with the nail assortment.",
                               "Stock number 1000-1.", ""}}));
  EXPECT_EQ(db.query("SELECT count(*) FROM items"), (std::vector<Row>{{"6"}}));

  EXPECT_EQ(db.query("SELECT name, pk FROM pragma_table_info('lines') WHERE pk > 0 ORDER BY pk"),
            (std::vector<Row>{{"store", "1"}, {"position", "2"}, {"line", "3"}}));
  EXPECT_EQ(db.query("SELECT name, pk FROM pragma_table_info('items') WHERE pk > 0 ORDER BY pk"),
            (std::vector<Row>{{"store", "1"}, {"category", "2"}, {"item", "3"}}));
  EXPECT_EQ(db.query("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('lines') "
                     "UNION ALL SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('items')"),
            (std::vector<Row>{{"invoices", "store", "store"},
                              {"invoices", "position", "position"},
                              {"stores", "store", "store"},
                              {"categories", "store", "store"},
                              {"categories", "category", "category"},
                              {"stores", "store", "store"}}));
  // Every table's key begins with the store, and the file says whose
  // schema it is.
  EXPECT_EQ(db.query("SELECT m.name, p.name FROM sqlite_schema AS m, pragma_table_info(m.name) AS p "
                     "WHERE m.type = 'table' AND p.pk = 1 ORDER BY m.name"),
            (std::vector<Row>{{"categories", "store"},
                              {"invoices", "store"},
                              {"items", "store"},
                              {"lines", "store"},
                              {"stores", "store"}}));
  EXPECT_EQ(db.query("PRAGMA application_id"), (std::vector<Row>{{std::to_string(kSqliteApplicationId)}}));
  EXPECT_EQ(db.query("PRAGMA user_version"), (std::vector<Row>{{"2"}}));
  EXPECT_EQ(db.query("SELECT count(*) FROM pragma_foreign_key_check"), (std::vector<Row>{{"0"}}));
  EXPECT_EQ(db.query("SELECT name FROM pragma_index_list('invoices') WHERE origin = 'c' ORDER BY name"),
            (std::vector<Row>{{"invoices_by_date"}, {"invoices_by_number"}}));
  EXPECT_EQ(db.query("SELECT name FROM pragma_index_info('invoices_by_date')"), (std::vector<Row>{{"date"}}));
  EXPECT_EQ(db.query("SELECT name FROM pragma_index_info('invoices_by_number')"),
            (std::vector<Row>{{"store"}, {"invoice_number"}}));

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

// Every amount is the number the screen shows, rounded to the cent, beside
// its exact cents; where the cents cannot say it (2^53 cents and more, the
// infinities, not-a-number) they are NULL and the text keeps the amount,
// the number too where a double holds it. So amounts compare, sort and add
// as numbers, whatever their sign or size.
TEST(SqliteExport, AmountsAreNumbersBesideTheirCentsAndTheirTextWhereCentsCannotSayIt) {
  const auto decimal = [](std::int64_t mantissa, int code) {
    DecimalNumber number;
    number.mantissa = mantissa;
    number.exponentCode = static_cast<std::uint16_t>(code);
    return number;
  };
  // 9.2e120 cents: past 64 bits, yet below 2^419, from where a computed
  // amount is stored as infinity.
  const DecimalNumber huge = decimal(INT64_MAX, 247);
  const std::string hugeText = formatMoney(huge.toExtended(), 0);
  struct Case {
    const char* what;
    DecimalNumber amount;
    Row expected;  // the number, its cents and its text
  };
  const Case cases[] = {
      {"20778.55", testing::cents(2077855), {"20778.55", "2077855", "NULL"}},
      {"720.96", testing::cents(72096), {"720.96", "72096", "NULL"}},
      {"99.13", testing::cents(9913), {"99.13", "9913", "NULL"}},
      {"rounded to the cent", decimal(126, 144), {"0.13", "13", "NULL"}},
      {"negative", testing::cents(-250), {"-2.5", "-250", "NULL"}},
      {"2^53 cents", testing::cents(kExactCentsLimit), {"90071992547409.92", "NULL", "90071992547409.92"}},
      {"cents past 64 bits", huge, {realText(std::stod(hugeText)), "NULL", hugeText}},
      {"infinity", decimal(1, kCodeInfinity), {"NULL", "NULL", "inf"}},
      {"minus infinity", decimal(-1, kCodeInfinity), {"NULL", "NULL", "-inf"}},
      {"not a number", decimal(0, kCodeNotANumber), {"NULL", "NULL", "nan"}},
  };
  ScratchDirectory directory;
  testing::writeSettings(testing::storeSettings());
  // Item k of CAT.000 is priced case k's amount, and invoice k sells one of
  // it out of state (no tax) for a stored total of the same amount.
  std::vector<CatalogItem> items;
  std::vector<Invoice> invoices;
  for (const Case& c : cases) {
    items.push_back(makeCatalogItem(c.what, {}, c.amount));
    Invoice invoice = testing::customerInvoice(static_cast<std::uint32_t>(10001 + invoices.size()), "A", "NY");
    testing::addLine(invoice, 0, static_cast<std::uint16_t>(invoices.size()), 1);
    invoice.total = c.amount;
    invoices.push_back(invoice);
  }
  testing::writeCategory(0, items);
  testing::writeSales(invoices);
  ASSERT_EQ(exportDatabase("sales.db"), ExportResult::kWritten);
  Database db("sales.db");
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    const std::string position = std::to_string(k + 1);
    const std::string item = std::to_string(k);
    const Row& want = c.expected;
    EXPECT_EQ(db.query("SELECT subtotal, subtotal_cents, subtotal_text, total, total_cents, total_text FROM "
                       "invoices WHERE position = " +
                       position),
              (std::vector<Row>{{want[0], want[1], want[2], want[0], want[1], want[2]}}));
    EXPECT_EQ(db.query("SELECT unit_price, unit_price_cents, unit_price_text, line_amount, line_amount_cents, "
                       "line_amount_text FROM lines WHERE position = " +
                       position),
              (std::vector<Row>{{want[0], want[1], want[2], want[0], want[1], want[2]}}));
    EXPECT_EQ(db.query("SELECT price, price_cents, price_text FROM items WHERE item = " + item),
              (std::vector<Row>{want}));
  }
  // The bookkeeper's questions, answered in numbers; the amounts without a
  // number come last.
  EXPECT_EQ(db.query("SELECT max(total) FROM invoices"), (std::vector<Row>{{cases[6].expected[0]}}));
  EXPECT_EQ(db.query("SELECT group_concat(position) FROM (SELECT position FROM invoices ORDER BY total DESC, "
                     "position)"),
            (std::vector<Row>{{"7,6,1,2,3,4,5,8,9,10"}}));
  EXPECT_EQ(db.query("SELECT group_concat(position) FROM (SELECT position FROM invoices WHERE total > 10000 AND "
                     "total < 1e9 ORDER BY position)"),
            (std::vector<Row>{{"1"}}));
  EXPECT_EQ(db.query("SELECT sum(total_cents), typeof(sum(total)) FROM invoices WHERE total_cents IS NOT NULL"),
            (std::vector<Row>{{"2159627", "real"}}));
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
