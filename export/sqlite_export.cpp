#include "export/sqlite_export.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/code_page.h"
#include "store/text_field.h"

namespace tesselink {

const char* const kSqliteSettings =
    "PRAGMA journal_mode = OFF;"
    "PRAGMA synchronous = OFF;"
    "PRAGMA locking_mode = EXCLUSIVE;"
    "PRAGMA temp_store = MEMORY;";

const char* const kSqliteTables =
    "CREATE TABLE stores ("
    " store INTEGER PRIMARY KEY,"
    " directory TEXT NOT NULL,"
    " code_page INTEGER NOT NULL,"
    " invoice_count INTEGER NOT NULL,"
    " read_at TEXT NOT NULL"
    ") STRICT;"
    "CREATE TABLE categories ("
    " category INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " item_count INTEGER NOT NULL"
    ") STRICT;"
    "CREATE TABLE items ("
    " category INTEGER NOT NULL REFERENCES categories (category),"
    " item INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " price REAL,"
    " price_cents INTEGER,"
    " price_text TEXT,"
    " note1 TEXT NOT NULL,"
    " note2 TEXT NOT NULL,"
    " note3 TEXT NOT NULL,"
    " note4 TEXT NOT NULL,"
    " PRIMARY KEY (category, item)"
    ") STRICT, WITHOUT ROWID;"
    "CREATE TABLE invoices ("
    " position INTEGER PRIMARY KEY,"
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
    " total_text TEXT"
    ") STRICT;"
    "CREATE TABLE lines ("
    " position INTEGER NOT NULL REFERENCES invoices (position),"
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
    " PRIMARY KEY (position, line)"
    ") STRICT, WITHOUT ROWID;"
    "CREATE INDEX invoices_by_number ON invoices (invoice_number);"
    "CREATE INDEX invoices_by_date ON invoices (date);";

// The view's amounts are written from the summed cents exactly, never
// through a binary fraction: the sign, the whole units, two digits.
#define TESSELINK_SQL_AMOUNT(cents)                                                                        \
  "CASE WHEN " cents " IS NULL THEN NULL ELSE printf('%s%d.%02d', iif(" cents " < 0, '-', ''), abs(" cents \
  ") / 100, abs(" cents ") % 100) END"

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
  return sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Binds an amount to its three columns from `column` on: the number, the
// cents and the text (see the header).
int bindAmount(sqlite3_stmt* statement, int column, std::string_view text, const std::optional<std::int64_t>& cents) {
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
  const bool isNumber = error == std::errc() && end == text.data() + text.size() && std::isfinite(number);
  int bound = isNumber ? sqlite3_bind_double(statement, column, number) : sqlite3_bind_null(statement, column);
  bound |= sqlite3_bind_null(statement, column + 1);
  return bound | bindText(statement, column + 2, text);
}

int bindAmount(sqlite3_stmt* statement, int column, const MoneyText& money) {
  return bindAmount(statement, column, money.text(), money.cents());
}

// `out` made the UTF-8 of the store's text `cp437` (in the store's code
// page).
std::string_view utf8(std::string& out, std::string_view cp437) {
  out.clear();
  storeCodePage().appendAsUtf8(out, cp437);
  return out;
}

}  // namespace

Result<std::unique_ptr<SqliteExport>> SqliteExport::open(const char* path) {
  std::unique_ptr<SqliteExport> database(new SqliteExport);
  // The file is the caller's, made empty beforehand: the open never creates
  // one.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE;
  if (sqlite3_open_v2(path, &database->db_, flags, nullptr) != SQLITE_OK) {
    return Status::failure(database->db_ ? sqlite3_errmsg(database->db_) : "out of memory");
  }
  Status made = database->run(kSqliteSettings);
  if (made) made = database->run("BEGIN;");
  if (made) made = database->run(kSqliteTables);
  if (!made) return made;
  const bool ready = sqlite3_prepare_v2(database->db_, "INSERT INTO categories VALUES (?, ?, ?);", -1,
                                        &database->category_, nullptr) == SQLITE_OK &&
                     sqlite3_prepare_v2(database->db_, "INSERT INTO items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", -1,
                                        &database->item_, nullptr) == SQLITE_OK &&
                     sqlite3_prepare_v2(database->db_,
                                        "INSERT INTO invoices VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                        "?, ?, ?, ?, ?, ?, ?, ?);",
                                        -1, &database->invoice_, nullptr) == SQLITE_OK &&
                     sqlite3_prepare_v2(database->db_, "INSERT INTO lines VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                                        -1, &database->line_, nullptr) == SQLITE_OK;
  if (!ready) return database->failed();
  return database;
}

Status SqliteExport::addStore(std::string_view directory, int codePage, std::uint32_t invoiceCount,
                              std::string_view readAt) {
  sqlite3_stmt* store = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT INTO stores VALUES (1, ?, ?, ?, ?);", -1, &store, nullptr) != SQLITE_OK) {
    return failed();
  }
  int bound = bindText(store, 1, directory);
  bound |= sqlite3_bind_int(store, 2, codePage);
  bound |= sqlite3_bind_int64(store, 3, invoiceCount);
  bound |= bindText(store, 4, readAt);
  Status added = bound == SQLITE_OK ? step(store) : failed();
  sqlite3_finalize(store);
  return added;
}

SqliteExport::~SqliteExport() {
  for (sqlite3_stmt* statement : {category_, item_, invoice_, line_}) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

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
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? Status::ok() : failed();
}

Status SqliteExport::step(sqlite3_stmt* statement) {
  const int result = sqlite3_step(statement);
  sqlite3_reset(statement);
  return result == SQLITE_DONE ? Status::ok() : failed();
}

Status SqliteExport::addCategory(std::uint16_t number, const Category& category) {
  const CategoryHeader& header = category.header;
  int bound = sqlite3_bind_int(category_, 1, number);
  bound |= bindText(category_, 2, utf8(texts_[0], withoutTrailingBlanks(fieldText(header.name))));
  bound |= sqlite3_bind_int(category_, 3, header.itemCount);
  if (bound != SQLITE_OK) return failed();
  if (Status stepped = step(category_); !stepped) return stepped;

  for (std::uint16_t index = 0; index < header.itemCount; ++index) {
    const CatalogItem item = itemAt(category, index);
    MoneyText price;
    price.set(item.price.toExtended());
    bound = sqlite3_bind_int(item_, 1, number);
    bound |= sqlite3_bind_int(item_, 2, index);
    bound |= bindText(item_, 3, utf8(texts_[0], exportedField(item.name)));
    bound |= bindAmount(item_, 4, price);
    for (int line = 0; line < kNoteLines; ++line) {
      bound |= bindText(item_, 7 + line, utf8(texts_[1 + line], exportedField(item.notes[line])));
    }
    if (bound != SQLITE_OK) return failed();
    if (Status stepped = step(item_); !stepped) return stepped;
  }
  return Status::ok();
}

Status SqliteExport::addInvoice(const ExportedInvoice& invoice) {
  sqlite3_stmt* const row = invoice_;
  int bound = sqlite3_bind_int64(row, 1, invoice.position);
  bound |= sqlite3_bind_int64(row, 2, invoice.number);
  bound |= invoice.date.iso ? bindText(row, 3, *invoice.date.iso) : sqlite3_bind_null(row, 3);
  texts_[0] = storedDateText(invoice.date);
  bound |= bindText(row, 4, texts_[0]);
  const std::string_view texts[] = {invoice.name,  invoice.address, invoice.city,
                                    invoice.state, invoice.zip,     invoice.phone};
  for (int k = 0; k < 6; ++k) bound |= bindText(row, 5 + k, utf8(texts_[1 + k], texts[k]));
  bound |= bindText(row, 11, invoice.payment);
  if (invoice.paidByCard) {
    bound |= bindText(row, 12, utf8(texts_[7], invoice.cardType));
    bound |= bindText(row, 13, utf8(texts_[8], invoice.cardNumber));
    bound |= bindText(row, 14, invoice.expiration);
  } else {
    for (int column = 12; column <= 14; ++column) bound |= sqlite3_bind_null(row, column);
  }
  bound |= sqlite3_bind_int(row, 15, invoice.lineCount);
  int column = 16;
  for (const MoneyText* money : {&invoice.subtotal, &invoice.tax, &invoice.total}) {
    bound |= bindAmount(row, column, *money);
    column += 3;
  }
  if (bound != SQLITE_OK) return failed();
  if (Status stepped = step(row); !stepped) return stepped;

  for (int i = 0; i < invoice.lineCount; ++i) {
    const ExportedLine& line = invoice.lines[static_cast<std::size_t>(i)];
    bound = sqlite3_bind_int64(line_, 1, invoice.position);
    bound |= sqlite3_bind_int(line_, 2, i + 1);
    bound |= sqlite3_bind_int(line_, 3, line.category);
    bound |= sqlite3_bind_int(line_, 4, line.item);
    bound |= bindAmount(line_, 5, line.itemTexts->priceText, line.itemTexts->priceCents);
    bound |= sqlite3_bind_int(line_, 8, line.quantity);
    bound |= bindAmount(line_, 9, line.amount);
    if (bound != SQLITE_OK) return failed();
    if (Status stepped = step(line_); !stepped) return stepped;
  }
  return Status::ok();
}

Status SqliteExport::finish() {
  if (Status viewed = run(kSqliteViews); !viewed) return viewed;
  if (Status committed = run("COMMIT;"); !committed) return committed;
  for (sqlite3_stmt** statement : {&category_, &item_, &invoice_, &line_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  const int closed = sqlite3_close(db_);
  if (closed != SQLITE_OK) return failed();
  db_ = nullptr;
  return Status::ok();
}

}  // namespace tesselink
