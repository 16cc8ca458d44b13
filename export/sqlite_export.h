// The export as one SQLite database: the tables below with their indexes,
// filled through prepared statements in one transaction, and the view. One
// store's database has the same tables as a chain's: every table's key
// begins with the store's id, and every store column refers to stores.
//
//   stores      store INTEGER (key), directory TEXT (unique), code_page
//               INTEGER, invoice_count INTEGER, read_at TEXT: each store
//               read: its directory as the operator gave it ("." for the
//               current one), the code page its texts were read in, the
//               invoices its sales file's header counts, and when it was
//               read (ISO 8601 in UTC, "2027-01-03T20:45:00Z")
//   categories  store, category INTEGER, name TEXT, item_count INTEGER:
//               every category file of each store; key (store, category)
//   items       store, category, item INTEGER, name TEXT, price, note1 ..
//               note4 TEXT: every item of every category file; key (store,
//               category, item), (store, category) -> categories
//   invoices    store, then the columns of export/invoice_export.h's invoice
//               rows, one row per invoice, each amount as below; key
//               (store, position); indexed by (store, invoice_number) and
//               by date
//   lines       store, position INTEGER, line INTEGER, category INTEGER,
//               item INTEGER, unit_price, quantity INTEGER, line_amount; key
//               (store, position, line), (store, position) -> invoices
//   sales_by_month  a view: per month of the dated invoices of every store,
//               their count and the sums of their cents and, exactly, as
//               amounts
//
// A fresh database numbers its stores 1, 2, ... in the order they are
// added; an update finds a store by its directory and keeps its id, and
// gives a store new to the database the next one (the largest + 1). The
// database carries kSqliteApplicationId and kSqliteSchemaVersion in its
// header (PRAGMA application_id and user_version), so that an update
// refuses a database of another schema.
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
#include <optional>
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
// The settings of an update: a rollback journal, synced, so that an update
// cut short (a kill, a crash, a lost power) leaves the database as it was.
extern const char* const kSqliteUpdateSettings;

// "TSLK": the database's application_id, and the version of its tables.
inline constexpr std::int32_t kSqliteApplicationId = 0x54534c4b;
inline constexpr std::int32_t kSqliteSchemaVersion = 2;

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
  // Opens the existing database file `path` to bring stores up to date,
  // applies kSqliteUpdateSettings and begins the transaction with the
  // write lock taken. A failure of kind kProtected, "it is not a Tesselink
  // database of this version", when the file holds no database of ours of
  // this version (another application's, an older or a newer schema, or
  // no database at all); the file is left as it was.
  static Result<std::unique_ptr<SqliteExport>> openForUpdate(const char* path);

  ~SqliteExport();
  SqliteExport(const SqliteExport&) = delete;
  SqliteExport& operator=(const SqliteExport&) = delete;

  // Adds the row of the store read (see stores above), to which the
  // categories and invoices added next belong. A store of that directory
  // that the database holds already keeps its id and loses its rows
  // first.
  Status addStore(std::string_view directory, int codePage, std::uint32_t invoiceCount, std::string_view readAt);

  // Adds category `number` as a category file gave it, with its items.
  Status addCategory(std::uint16_t number, const Category& category);

  // Adds the invoice and its lines.
  Status addInvoice(const ExportedInvoice& invoice);

  // Makes the view (unless the database had it), commits and closes the
  // database.
  Status finish();

 private:
  SqliteExport() = default;
  static Result<std::unique_ptr<SqliteExport>> open(const char* path, bool update);
  Status run(const char* sql);
  // Whether the database carries our application id and schema version.
  bool holdsOurTables() const;
  // The failure of the call that just failed.
  Status failed() const;
  Status step(sqlite3_stmt* statement);

  sqlite3* db_ = nullptr;
  // The id of the store whose rows are being added.
  std::int64_t store_ = 0;
  bool viewMade_ = false;
  sqlite3_stmt* category_ = nullptr;
  sqlite3_stmt* item_ = nullptr;
  sqlite3_stmt* invoice_ = nullptr;
  sqlite3_stmt* line_ = nullptr;
  // The UTF-8 of an invoice's texts, bound until its row is stepped.
  std::string texts_[9];
};

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_SQLITE_EXPORT_H_
