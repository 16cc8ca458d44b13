// The export as one SQLite database: the tables below with their indexes,
// filled through prepared statements in one transaction, and the view.
//
//   stores      store INTEGER (key), directory TEXT, code_page INTEGER,
//               invoice_count INTEGER, read_at TEXT: the store read, one
//               row: its directory as the operator gave it ("." for the
//               current one), the code page its texts were read in, the
//               invoices its sales file's header counts, and when it was
//               read (ISO 8601 in UTC, "2027-01-03T20:45:00Z")
//   categories  category INTEGER (key), name TEXT, item_count INTEGER:
//               every category file of the store
//   items       category INTEGER (-> categories), item INTEGER, name TEXT,
//               price, note1 .. note4 TEXT: every item of every category
//               file; key (category, item)
//   invoices    the columns of export/invoice_export.h's invoice rows, one
//               row per invoice, each amount as below; position is the key
//   lines       position INTEGER (-> invoices), line INTEGER, category
//               INTEGER, item INTEGER, unit_price, quantity INTEGER,
//               line_amount; key (position, line)
//   sales_by_month  a view: per month of the dated invoices, their count
//               and the sums of their cents and, exactly, as amounts
//
// An amount (price, subtotal, tax, total, unit_price, line_amount) is three
// columns, so that amounts compare, sort and add in SQL as numbers:
//
//   NAME        REAL: the amount rounded to the cent as the screen shows it
//               (the double nearest its text); NULL for "inf", "-inf",
//               "nan" and an amount past a double's range
//   NAME_cents  INTEGER: its cents, exact, as the CSV gives them; NULL when
//               the CSV's are empty (2^53 cents and more, inf, nan)
//   NAME_text   TEXT: the amount exactly as the screen writes it, when its
//               cents are NULL; NULL otherwise, the cents saying it all
//
// Every table is STRICT, so each column holds the type it names: integers
// for counts, indexes and cents, reals for amounts, texts for ISO 8601
// dates. What a JSON line gives as null (an invalid date, the card fields
// of an invoice not paid by card, the cents of an amount without them) is
// NULL. A line keeps its category and item numbers even when no category
// file or item stands behind them, so lines join items with a LEFT JOIN to
// keep those lines (whose default item shows no name at 0.00).
#ifndef TESSELINK_EXPORT_SQLITE_EXPORT_H_
#define TESSELINK_EXPORT_SQLITE_EXPORT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "export/invoice_export.h"
#include "store/category.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tesselink {

// The tables and their indexes, made before the rows go in: an index kept up
// row by row lives in the database's pages, where one made at the end would
// first sort every row in memory.
extern const char* const kSqliteTables;
// The view, made after the rows.
extern const char* const kSqliteViews;
// The settings of the connection: no rollback journal and no syncing, since
// a database that is not complete is deleted, never used; temporary data in
// memory, so no file is made elsewhere.
extern const char* const kSqliteSettings;

class SqliteExport {
 public:
  // Opens the database file `path` for the export, which must exist (an
  // empty file gives an empty database), applies kSqliteSettings, begins the
  // transaction and makes the tables. A failure with SQLite's message when
  // any of that fails.
  //
  // Each failure here carries SQLite's message for the call that failed,
  // with the system's reason in parentheses when a system call failed under
  // it ("disk I/O error (File too large)"); its errno is 0.
  static Result<std::unique_ptr<SqliteExport>> open(const char* path);

  ~SqliteExport();
  SqliteExport(const SqliteExport&) = delete;
  SqliteExport& operator=(const SqliteExport&) = delete;

  // Adds the row of the store read (see stores above).
  Status addStore(std::string_view directory, int codePage, std::uint32_t invoiceCount, std::string_view readAt);

  // Adds category `number` as a category file gave it, with its items.
  Status addCategory(std::uint16_t number, const Category& category);

  // Adds the invoice and its lines.
  Status addInvoice(const ExportedInvoice& invoice);

  // Makes the view, commits and closes the database.
  Status finish();

 private:
  SqliteExport() = default;
  Status run(const char* sql);
  // The failure of the call that just failed.
  Status failed() const;
  Status step(sqlite3_stmt* statement);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* category_ = nullptr;
  sqlite3_stmt* item_ = nullptr;
  sqlite3_stmt* invoice_ = nullptr;
  sqlite3_stmt* line_ = nullptr;
  // The UTF-8 of an invoice's texts, bound until its row is stepped.
  std::string texts_[9];
};

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_SQLITE_EXPORT_H_
