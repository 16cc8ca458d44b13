/*
 * Fills a SQLite database with stores, their categories and items, and their invoices and lines,
 * all in one transaction. open or openForUpdate prepares the insert statements, addStore sets the
 * store id that addCategory and addInvoice put into their rows, and finish commits and closes.
 * Texts are converted to UTF-8 in the shared buffers texts_ and bound without a copy, so a buffer
 * may be reused only after its row is stepped. A failing SQLite call comes back as a Status made
 * from the connection's last error.
 */
#include "export/sqlite_export.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/code_page.h"
#include "store/text_field.h"

namespace tesselink {

// With the journal off SQLite cannot roll back, so after a failure the file is of no use and has
// to be discarded.
const char* const kSqliteSettings =
    "PRAGMA journal_mode = OFF;"
    "PRAGMA synchronous = OFF;"
    "PRAGMA locking_mode = EXCLUSIVE;"
    "PRAGMA temp_store = MEMORY;";

// The locking mode stays at its default here, which gives up the lock when the transaction ends.
const char* const kSqliteUpdateSettings =
    "PRAGMA journal_mode = DELETE;"
    "PRAGMA synchronous = FULL;"
    "PRAGMA temp_store = MEMORY;";

// The INSERT statements name no columns, so the order here fixes the parameter numbers used in the
// binds. A change of columns has to be carried to the question marks, the bind numbers and
// kSqliteSchemaVersion together.
const char* const kSqliteTables =
    "CREATE TABLE stores ("
    " store INTEGER PRIMARY KEY,"
    " directory TEXT NOT NULL UNIQUE,"
    " code_page INTEGER NOT NULL,"
    " invoice_count INTEGER NOT NULL,"
    " read_at TEXT NOT NULL"
    ") STRICT;"
    "CREATE TABLE categories ("
    " store INTEGER NOT NULL REFERENCES stores (store),"
    " category INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " item_count INTEGER NOT NULL,"
    " PRIMARY KEY (store, category)"
    ") STRICT, WITHOUT ROWID;"
    "CREATE TABLE items ("
    " store INTEGER NOT NULL REFERENCES stores (store),"
    " category INTEGER NOT NULL,"
    " item INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " price REAL,"
    " price_cents INTEGER,"
    " price_text TEXT,"
    " note1 TEXT NOT NULL,"
    " note2 TEXT NOT NULL,"
    " note3 TEXT NOT NULL,"
    " note4 TEXT NOT NULL,"
    " PRIMARY KEY (store, category, item),"
    " FOREIGN KEY (store, category) REFERENCES categories (store, category)"
    ") STRICT, WITHOUT ROWID;"
    "CREATE TABLE invoices ("
    " store INTEGER NOT NULL REFERENCES stores (store),"
    " position INTEGER NOT NULL,"
    " invoice_number INTEGER NOT NULL,"
    " date TEXT,"
    " stored_date TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " address TEXT NOT NULL,"
    " city TEXT NOT NULL,"
    " state TEXT NOT NULL,"
    " zip TEXT NOT NULL,"
    " phone TEXT NOT NULL,"
    " payment TEXT NOT NULL,"
    " card_type TEXT,"
    " card_number TEXT,"
    " expiration TEXT,"
    " line_count INTEGER NOT NULL,"
    " subtotal REAL,"
    " subtotal_cents INTEGER,"
    " subtotal_text TEXT,"
    " tax REAL,"
    " tax_cents INTEGER,"
    " tax_text TEXT,"
    " total REAL,"
    " total_cents INTEGER,"
    " total_text TEXT,"
    " PRIMARY KEY (store, position)"
    ") STRICT, WITHOUT ROWID;"
    "CREATE TABLE lines ("
    " store INTEGER NOT NULL REFERENCES stores (store),"
    " position INTEGER NOT NULL,"
    " line INTEGER NOT NULL,"
    " category INTEGER NOT NULL,"
    " item INTEGER NOT NULL,"
    " unit_price REAL,"
    " unit_price_cents INTEGER,"
    " unit_price_text TEXT,"
    " quantity INTEGER NOT NULL,"
    " line_amount REAL,"
    " line_amount_cents INTEGER,"
    " line_amount_text TEXT,"
    " PRIMARY KEY (store, position, line),"
    " FOREIGN KEY (store, position) REFERENCES invoices (store, position)"
    ") STRICT, WITHOUT ROWID;"
    "CREATE INDEX invoices_by_number ON invoices (store, invoice_number);"
    "CREATE INDEX invoices_by_date ON invoices (date);";

// The view's amounts are written from the summed cents exactly, never
// through a binary fraction: the sign, the whole units, two digits.
#define TESSELINK_SQL_AMOUNT(cents)                                                                        \
  "CASE WHEN " cents " IS NULL THEN NULL ELSE printf('%s%d.%02d', iif(" cents " < 0, '-', ''), abs(" cents \
  ") / 100, abs(" cents ") % 100) END"

// The inner SELECT sums the cents per month and the outer one writes them as amounts. The sign is
// written apart because integer division would lose it: -5 cents give '-', 5 / 100 = 0 and 5 % 100
// = 5, so "-0.05". sum() skips NULL cents and is NULL when a month has no others, which the CASE
// passes on. The month is the first seven characters of the date, "2027-01" of "2027-01-03".
const char* const kSqliteViews =
    "CREATE VIEW sales_by_month AS"
    " SELECT month, invoices,"
    " " TESSELINK_SQL_AMOUNT("subtotal_cents") " AS subtotal, subtotal_cents,"
    " " TESSELINK_SQL_AMOUNT("tax_cents") " AS tax, tax_cents,"
    " " TESSELINK_SQL_AMOUNT("total_cents") " AS total, total_cents"
    " FROM (SELECT substr(date, 1, 7) AS month, count(*) AS invoices,"
    " sum(subtotal_cents) AS subtotal_cents, sum(tax_cents) AS tax_cents, sum(total_cents) AS total_cents"
    " FROM invoices WHERE date IS NOT NULL GROUP BY month)"
    " ORDER BY month;";

#undef TESSELINK_SQL_AMOUNT

namespace {

// Binds a text that stays in place until the row is stepped.
int bindText(sqlite3_stmt* statement, int column, std::string_view text) {
  // SQLITE_STATIC makes SQLite keep the pointer and take no copy. A view whose data pointer is
  // null binds NULL, not an empty text, and a NOT NULL column refuses that.
  return sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Binds an amount to its three columns from `column` on: the number, the
// cents and the text (see the header).
int bindAmount(sqlite3_stmt* statement, int column, std::string_view text, const std::optional<std::int64_t>& cents) {
  // Cents of 1999 give 19.99, 1999 and NULL. The result codes are joined with |, which is zero
  // (SQLITE_OK) just when all binds succeeded; a nonzero mix is no real error code, so callers
  // compare it with SQLITE_OK and nothing else.
  if (cents) {
    // Below 2^53 in magnitude the cents are a double exactly, so the one
    // rounding of the division gives the double nearest the amount's text.
    return sqlite3_bind_double(statement, column, static_cast<double>(*cents) / 100) |
           sqlite3_bind_int64(statement, column + 1, *cents) | sqlite3_bind_null(statement, column + 2);
  }
  // The text's digits read as the nearest double; "inf", "-inf" and "nan"
  // are no amount of money, and an amount past a double's range has no
  // number either.
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars reads "inf" and "nan" as numbers, hence the isfinite test. The test of the end
  // refuses a text that is a number only in its first part, such as "12x".
  const bool isNumber = error == std::errc() && end == text.data() + text.size() && std::isfinite(number);
  int bound = isNumber ? sqlite3_bind_double(statement, column, number) : sqlite3_bind_null(statement, column);
  bound |= sqlite3_bind_null(statement, column + 1);
  // The text is kept just when the cents are missing, so exactly one of the two columns is filled:
  // "inf" gives NULL, NULL and "inf".
  return bound | bindText(statement, column + 2, text);
}

int bindAmount(sqlite3_stmt* statement, int column, const MoneyText& money) {
  // The MoneyText has to stay in place until the row is stepped, as its text may be bound without
  // a copy.
  return bindAmount(statement, column, money.text(), money.cents());
}

// `out` made the UTF-8 of the store's text `cp437` (in the store's code
// page).
std::string_view utf8(std::string& out, std::string_view cp437) {
  // The view returned points into `out` and is good until `out` changes, so texts bound to the
  // same row need a string each.
  out.clear();
  storeCodePage().appendAsUtf8(out, cp437);
  return out;
}

}  // namespace

namespace {

// Reads the one integer `sql` gives; nothing when it gives none.
std::optional<std::int64_t> queryInteger(sqlite3* db, const char* sql) {
  // A failed prepare leaves the statement null, which sqlite3_finalize accepts. The caller cannot
  // tell a failed query from one without rows: both give nothing.
  sqlite3_stmt* statement = nullptr;
  std::optional<std::int64_t> value;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return value;
}

// The failure of an update of a file that is not our database.
Status notOurs() { return Status::failure(StatusCode::kProtected, "it is not a Tesselink database of this version"); }

}  // namespace

bool SqliteExport::holdsOurTables() const {
  // An empty optional equals no number, so a file that SQLite cannot read counts as not ours, and
  // so does an empty file, whose two values are 0.
  return queryInteger(db_, "PRAGMA application_id;") == kSqliteApplicationId &&
         queryInteger(db_, "PRAGMA user_version;") == kSqliteSchemaVersion;
}

Result<std::unique_ptr<SqliteExport>> SqliteExport::open(const char* path) { return open(path, false); }

Result<std::unique_ptr<SqliteExport>> SqliteExport::openForUpdate(const char* path) { return open(path, true); }

// Both kinds of opening share these steps: settings, transaction, then the prepared inserts. A
// fresh database gets its tables and header values in between, an update has its version checked
// instead. On an early return the unique_ptr destroys the object, which closes the connection.
Result<std::unique_ptr<SqliteExport>> SqliteExport::open(const char* path, bool update) {
  std::unique_ptr<SqliteExport> database(new SqliteExport);
  // The file is the caller's, made empty beforehand or there already: the
  // open never creates one.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE;
  // SQLite usually gives a handle even when the open fails; it holds the message and is closed by
  // the destructor. The handle is null when there was no memory for it.
  if (sqlite3_open_v2(path, &database->db_, flags, nullptr) != SQLITE_OK) {
    return Status::failure(database->db_ ? sqlite3_errmsg(database->db_) : "out of memory");
  }
  // An update looks at the version before it changes a setting of the
  // file, and again once it holds the write lock, so that the version read
  // is the one written over.
  if (update && !database->holdsOurTables()) return notOurs();
  // The settings come before BEGIN because SQLite does not change the journal mode inside a
  // transaction.
  Status made = database->run(update ? kSqliteUpdateSettings : kSqliteSettings);
  // IMMEDIATE takes the write lock now, where a plain BEGIN would wait for the first write and let
  // another connection change the file after the second check.
  if (made) made = database->run(update ? "BEGIN IMMEDIATE;" : "BEGIN;");
  if (made && update && !database->holdsOurTables()) return notOurs();
  if (made && !update) made = database->run(kSqliteTables);
  if (made && !update) {
    // Both values lie in the database header and are written inside the transaction, so they are
    // committed together with the tables.
    made = database->run(("PRAGMA application_id = " + std::to_string(kSqliteApplicationId) +
                          "; PRAGMA user_version = " + std::to_string(kSqliteSchemaVersion) + ";")
                             .c_str());
  }
  // SQLite reads the file only when a statement needs it, so a file that is no database can pass
  // the open and fail here.
  if (!made) return sqlite3_errcode(database->db_) == SQLITE_NOTADB && update ? notOurs() : made;
  // The tables have to exist by now, since preparing an INSERT looks up its table and checks the
  // number of values: 4, 11, 25 and 12 columns.
  const bool ready = sqlite3_prepare_v2(database->db_, "INSERT INTO categories VALUES (?, ?, ?, ?);", -1,
                                        &database->category_, nullptr) == SQLITE_OK &&
                     sqlite3_prepare_v2(database->db_, "INSERT INTO items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                                        -1, &database->item_, nullptr) == SQLITE_OK &&
                     sqlite3_prepare_v2(database->db_,
                                        "INSERT INTO invoices VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                        "?, ?, ?, ?, ?, ?, ?, ?, ?);",
                                        -1, &database->invoice_, nullptr) == SQLITE_OK &&
                     sqlite3_prepare_v2(database->db_, "INSERT INTO lines VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                                        -1, &database->line_, nullptr) == SQLITE_OK;
  if (!ready) return database->failed();
  // A database of our version has the view already, and creating it again in finish would fail.
  database->viewMade_ = update;
  return database;
}

// Sets store_, so it has to come before the categories and invoices of that store. The replacement
// of old rows is part of the open transaction and becomes lasting with the commit in finish.
Status SqliteExport::addStore(std::string_view directory, int codePage, std::uint32_t invoiceCount,
                              std::string_view readAt) {
  // A store the database holds keeps its id, its rows replaced; a new one
  // takes the next.
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT store FROM stores WHERE directory = ?;", -1, &statement, nullptr) != SQLITE_OK) {
    return failed();
  }
  std::optional<std::int64_t> held;
  int result = bindText(statement, 1, directory);
  // The directory is unique, so one step is enough: SQLITE_ROW means the store is held,
  // SQLITE_DONE that it is new, and anything else is a failure.
  if (result == SQLITE_OK) result = sqlite3_step(statement);
  if (result == SQLITE_ROW) held = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  if (result != SQLITE_ROW && result != SQLITE_DONE) return failed();
  if (held) {
    const std::string id = std::to_string(*held);
    // Rows go before the rows they refer to: lines before invoices, items before categories, the
    // store last. The references therefore hold after each statement even if the connection
    // enforces foreign keys.
    if (Status removed = run(("DELETE FROM lines WHERE store = " + id + "; DELETE FROM invoices WHERE store = " + id +
                              "; DELETE FROM items WHERE store = " + id + "; DELETE FROM categories WHERE store = " +
                              id + "; DELETE FROM stores WHERE store = " + id + ";")
                                 .c_str());
        !removed) {
      return removed;
    }
    store_ = *held;
  } else {
    // An empty table gives 0, so the first store gets 1. Gaps are not filled: with stores 1, 2 and
    // 5 the next is 6.
    const std::optional<std::int64_t> last = queryInteger(db_, "SELECT coalesce(max(store), 0) FROM stores;");
    if (!last) return failed();
    store_ = *last + 1;
  }
  if (sqlite3_prepare_v2(db_, "INSERT INTO stores VALUES (?, ?, ?, ?, ?);", -1, &statement, nullptr) != SQLITE_OK) {
    return failed();
  }
  int bound = sqlite3_bind_int64(statement, 1, store_);
  bound |= bindText(statement, 2, directory);
  bound |= sqlite3_bind_int(statement, 3, codePage);
  bound |= sqlite3_bind_int64(statement, 4, invoiceCount);
  bound |= bindText(statement, 5, readAt);
  // The status is made before the statement is finalized, while the connection's last error is
  // still that of the bind or the step.
  Status added = bound == SQLITE_OK ? step(statement) : failed();
  sqlite3_finalize(statement);
  return added;
}

SqliteExport::~SqliteExport() {
  // The statements go first, because sqlite3_close refuses a connection that still has some. After
  // finish all these pointers are null and the calls do nothing. Closing an update that was not
  // finished rolls its transaction back.
  for (sqlite3_stmt* statement : {category_, item_, invoice_, line_}) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

// Reads the last error of the connection, so it has to be called before another SQLite call on db_
// replaces that error.
Status SqliteExport::failed() const {
  std::string message = sqlite3_errmsg(db_);
  // SQLite says "disk I/O error" for every failed write; the system's reason
  // ("File too large") tells what to do about it.
  if (const int reason = sqlite3_system_errno(db_); reason != 0) {
    message += " (";
    message += std::strerror(reason);
    message += ')';
  }
  return Status::failure(std::move(message));
}

Status SqliteExport::run(const char* sql) {
  // sqlite3_exec runs the statements of the string in order and stops at the first that fails;
  // what the earlier ones did stays in the open transaction.
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? Status::ok() : failed();
}

Status SqliteExport::step(sqlite3_stmt* statement) {
  const int result = sqlite3_step(statement);
  // The reset makes the statement ready for the next row and, after a failed step, reports the
  // same error again, so failed() still finds its message. It does not clear the bindings, so a
  // row has to bind all its columns anew.
  sqlite3_reset(statement);
  return result == SQLITE_DONE ? Status::ok() : failed();
}

// The category row goes in first because the items refer to it. Once it is stepped, texts_[0] is
// free to hold the item names.
Status SqliteExport::addCategory(std::uint16_t number, const Category& category) {
  const CategoryHeader& header = category.header;
  int bound = sqlite3_bind_int64(category_, 1, store_);
  bound |= sqlite3_bind_int(category_, 2, number);
  bound |= bindText(category_, 3, utf8(texts_[0], withoutTrailingBlanks(fieldText(header.name))));
  bound |= sqlite3_bind_int(category_, 4, header.itemCount);
  if (bound != SQLITE_OK) return failed();
  if (Status stepped = step(category_); !stepped) return stepped;

  for (std::uint16_t index = 0; index < header.itemCount; ++index) {
    const CatalogItem item = itemAt(category, index);
    MoneyText price;
    price.set(item.price.toExtended());
    bound = sqlite3_bind_int64(item_, 1, store_);
    bound |= sqlite3_bind_int(item_, 2, number);
    // Items are numbered from 0, by their index in the category.
    bound |= sqlite3_bind_int(item_, 3, index);
    bound |= bindText(item_, 4, utf8(texts_[0], exportedField(item.name)));
    bound |= bindAmount(item_, 5, price);
    for (int line = 0; line < kNoteLines; ++line) {
      // The price takes parameters 5 to 7, so the notes start at 8. A buffer per note keeps the
      // earlier ones in place until the step.
      bound |= bindText(item_, 8 + line, utf8(texts_[1 + line], exportedField(item.notes[line])));
    }
    if (bound != SQLITE_OK) return failed();
    if (Status stepped = step(item_); !stepped) return stepped;
  }
  return Status::ok();
}

// Puts in the invoice row and then its lines, which refer to it by store and position. The
// position, not the invoice number, is the key, so two invoices of a store may have the same
// number.
Status SqliteExport::addInvoice(const ExportedInvoice& invoice) {
  sqlite3_stmt* const row = invoice_;
  int bound = sqlite3_bind_int64(row, 1, store_);
  bound |= sqlite3_bind_int64(row, 2, invoice.position);
  bound |= sqlite3_bind_int64(row, 3, invoice.number);
  bound |= invoice.date.iso ? bindText(row, 4, *invoice.date.iso) : sqlite3_bind_null(row, 4);
  // The text is kept in texts_[0] so that it is still there when the row is stepped.
  texts_[0] = storedDateText(invoice.date);
  bound |= bindText(row, 5, texts_[0]);
  const std::string_view texts[] = {invoice.name,  invoice.address, invoice.city,
                                    invoice.state, invoice.zip,     invoice.phone};
  // The six texts use texts_[1] to texts_[6] and parameters 6 to 11; the card texts below take the
  // last two buffers.
  for (int k = 0; k < 6; ++k) bound |= bindText(row, 6 + k, utf8(texts_[1 + k], texts[k]));
  bound |= bindText(row, 12, invoice.payment);
  if (invoice.paidByCard) {
    bound |= bindText(row, 13, utf8(texts_[7], invoice.cardType));
    bound |= bindText(row, 14, utf8(texts_[8], invoice.cardNumber));
    bound |= bindText(row, 15, invoice.expiration);
  } else {
    // Bindings outlive a reset, so without these NULLs the card fields of an earlier invoice would
    // be written into this row.
    for (int column = 13; column <= 15; ++column) bound |= sqlite3_bind_null(row, column);
  }
  bound |= sqlite3_bind_int(row, 16, invoice.lineCount);
  // The three amounts start at 17, 20 and 23, and the last ends at 25, the last column of the
  // table.
  int column = 17;
  for (const MoneyText* money : {&invoice.subtotal, &invoice.tax, &invoice.total}) {
    bound |= bindAmount(row, column, *money);
    column += 3;
  }
  if (bound != SQLITE_OK) return failed();
  if (Status stepped = step(row); !stepped) return stepped;

  for (int i = 0; i < invoice.lineCount; ++i) {
    const ExportedLine& line = invoice.lines[static_cast<std::size_t>(i)];
    bound = sqlite3_bind_int64(line_, 1, store_);
    bound |= sqlite3_bind_int64(line_, 2, invoice.position);
    // Lines are numbered from 1, unlike items.
    bound |= sqlite3_bind_int(line_, 3, i + 1);
    bound |= sqlite3_bind_int(line_, 4, line.category);
    bound |= sqlite3_bind_int(line_, 5, line.item);
    // The unit price comes with its text and cents already worked out in itemTexts. It fills
    // parameters 6 to 8, which puts the quantity at 9 and the line's amount at 10 to 12.
    bound |= bindAmount(line_, 6, line.itemTexts->priceText, line.itemTexts->priceCents);
    bound |= sqlite3_bind_int(line_, 9, line.quantity);
    bound |= bindAmount(line_, 10, line.amount);
    if (bound != SQLITE_OK) return failed();
    if (Status stepped = step(line_); !stepped) return stepped;
  }
  return Status::ok();
}

// Makes the rows lasting; without it nothing added is committed. The object takes no further rows
// afterwards, as its statements and connection are gone.
Status SqliteExport::finish() {
  if (!viewMade_) {
    // The view is made inside the transaction, so a failure here returns before anything is
    // committed.
    if (Status viewed = run(kSqliteViews); !viewed) return viewed;
  }
  if (Status committed = run("COMMIT;"); !committed) return committed;
  // sqlite3_close needs the statements gone, and setting the pointers to null keeps the destructor
  // from finalizing them a second time.
  for (sqlite3_stmt** statement : {&category_, &item_, &invoice_, &line_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  const int closed = sqlite3_close(db_);
  // When the close fails the connection still exists: db_ keeps it for the message here and for
  // the destructor to close.
  if (closed != SQLITE_OK) return failed();
  db_ = nullptr;
  return Status::ok();
}

}  // namespace tesselink
