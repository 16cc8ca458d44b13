/*
 * Turns stores, categories and invoices into a psql script by appending SQL and COPY data to the
 * caller's buffer. Because one COPY fills one table, rows for a later table wait in members: item
 * rows until the categories' COPY is closed, invoice and line rows until their batch is flushed.
 * The first invoice, or the end of the store, closes the categories and writes the items. Rows
 * carry no store id, so a store's rows must all be out before the next store changes the setting.
 * The free functions at the top do the quoting, escaping and amount fields that these rows are
 * built from.
 */
#include "export/postgres_export.h"

#include <charconv>

#include "base/code_page.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

// The store column of every table but stores: its id comes from the
// transaction's setting, made for the store the rows belong to, so that a
// script written without knowing the database it goes into loads its rows
// with COPY all the same.
#define TESSELINK_STORE_COLUMN \
  " store integer NOT NULL DEFAULT current_setting('tesselink.store')::integer REFERENCES stores (store),"

// The three columns of an amount (see the header).
#define TESSELINK_AMOUNT(name) " " name " numeric, " name "_cents bigint, " name "_text text,"

// Before any change: the schema's version, or the refusal of a schema
// another program's tables hold.
constexpr std::string_view kVersionCheck =
    "DO $tesselink$\n"
    "BEGIN\n"
    "  IF to_regclass('tesselink_schema') IS NULL THEN\n"
    "    IF to_regclass('stores') IS NOT NULL THEN\n"
    "      RAISE EXCEPTION 'schema % holds a stores table without tesselink_schema: not a tesselink schema',\n"
    "        current_schema();\n"
    "    END IF;\n"
    "    CREATE TABLE tesselink_schema (version integer NOT NULL);\n"
    "    INSERT INTO tesselink_schema VALUES (2);\n"
    "  ELSIF (SELECT count(*) FROM tesselink_schema) <> 1\n"
    "        OR (SELECT min(version) FROM tesselink_schema) IS DISTINCT FROM 2 THEN\n"
    "    RAISE EXCEPTION 'schema % holds tesselink tables of another version (this export writes version 2)',\n"
    "      current_schema();\n"
    "  END IF;\n"
    "END\n"
    "$tesselink$;\n";

// The tables stand in reference order, since a foreign key needs its target to exist: stores, then
// categories before items and invoices before lines. IF NOT EXISTS compares names only, so it is
// the version check run before this that keeps tables of another layout from being used as they
// are.
constexpr std::string_view kTables =
    "CREATE TABLE IF NOT EXISTS stores ("
    " store integer PRIMARY KEY,"
    " directory text NOT NULL UNIQUE,"
    " code_page integer NOT NULL,"
    " invoice_count integer NOT NULL,"
    " read_at timestamptz NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS categories (" TESSELINK_STORE_COLUMN
    " category integer NOT NULL,"
    " name text NOT NULL,"
    " item_count integer NOT NULL,"
    " PRIMARY KEY (store, category));\n"
    "CREATE TABLE IF NOT EXISTS items (" TESSELINK_STORE_COLUMN
    " category integer NOT NULL,"
    " item integer NOT NULL,"
    " name text NOT NULL," TESSELINK_AMOUNT("price")
    " note1 text NOT NULL, note2 text NOT NULL, note3 text NOT NULL, note4 text NOT NULL,"
    " PRIMARY KEY (store, category, item),"
    " FOREIGN KEY (store, category) REFERENCES categories (store, category));\n"
    "CREATE TABLE IF NOT EXISTS invoices (" TESSELINK_STORE_COLUMN
    " position integer NOT NULL,"
    " invoice_number bigint NOT NULL,"
    " date date,"
    " stored_date text NOT NULL,"
    " name text NOT NULL, address text NOT NULL, city text NOT NULL, state text NOT NULL,"
    " zip text NOT NULL, phone text NOT NULL,"
    " payment text NOT NULL,"
    " card_type text, card_number text, expiration text,"
    " line_count integer NOT NULL," TESSELINK_AMOUNT("subtotal") TESSELINK_AMOUNT("tax") TESSELINK_AMOUNT("total")
    " PRIMARY KEY (store, position));\n"
    "CREATE INDEX IF NOT EXISTS invoices_by_number ON invoices (store, invoice_number);\n"
    "CREATE INDEX IF NOT EXISTS invoices_by_date ON invoices (date);\n"
    "CREATE TABLE IF NOT EXISTS lines (" TESSELINK_STORE_COLUMN
    " position integer NOT NULL,"
    " line integer NOT NULL,"
    " category integer NOT NULL,"
    " item integer NOT NULL," TESSELINK_AMOUNT("unit_price") " quantity integer NOT NULL,"
    TESSELINK_AMOUNT("line_amount") " PRIMARY KEY (store, position, line),"
    " FOREIGN KEY (store, position) REFERENCES invoices (store, position));\n"
    // The sums are the cents', exact; the amounts are made from them.
    "CREATE OR REPLACE VIEW sales_by_month AS"
    " SELECT to_char(date, 'YYYY-MM') AS month, count(*) AS invoices,"
    " round(sum(subtotal_cents) / 100.0, 2) AS subtotal, sum(subtotal_cents) AS subtotal_cents,"
    " round(sum(tax_cents) / 100.0, 2) AS tax, sum(tax_cents) AS tax_cents,"
    " round(sum(total_cents) / 100.0, 2) AS total, sum(total_cents) AS total_cents"
    " FROM invoices WHERE date IS NOT NULL GROUP BY month ORDER BY month;\n";

#undef TESSELINK_AMOUNT
#undef TESSELINK_STORE_COLUMN

// The store's rows go before it is loaded again, the referring ones first.
constexpr std::string_view kDeleteRows =
    "DELETE FROM lines WHERE store = current_setting('tesselink.store')::integer;\n"
    "DELETE FROM invoices WHERE store = current_setting('tesselink.store')::integer;\n"
    "DELETE FROM items WHERE store = current_setting('tesselink.store')::integer;\n"
    "DELETE FROM categories WHERE store = current_setting('tesselink.store')::integer;\n";

// The column lists of the four COPY statements leave out store, so its default fills it in. Their
// order must match the order in which addCategory and addInvoice append fields, because COPY
// matches fields by position.
constexpr std::string_view kCopyCategories = "COPY categories (category, name, item_count) FROM STDIN;\n";
constexpr std::string_view kCopyItems =
    "COPY items (category, item, name, price, price_cents, price_text, note1, note2, note3, note4) FROM STDIN;\n";
constexpr std::string_view kCopyInvoices =
    "COPY invoices (position, invoice_number, date, stored_date, name, address, city, state, zip, phone, payment,"
    " card_type, card_number, expiration, line_count, subtotal, subtotal_cents, subtotal_text, tax, tax_cents,"
    " tax_text, total, total_cents, total_text) FROM STDIN;\n";
constexpr std::string_view kCopyLines =
    "COPY lines (position, line, category, item, unit_price, unit_price_cents, unit_price_text, quantity,"
    " line_amount, line_amount_cents, line_amount_text) FROM STDIN;\n";
// A text cannot produce this line by itself: appendCopyText doubles a backslash, so a text of \.
// goes out as \\. and is read as data.
constexpr std::string_view kEndOfCopy = "\\.\n";
// Written raw, not through appendCopyText, which would turn it into the two-character text \N
// instead of NULL.
constexpr std::string_view kNull = "\\N";

// The escape of each byte in COPY's text format; 0 where the byte is itself.
struct CopyEscapes {
  char letter[256] = {};
  constexpr CopyEscapes() {
    // The whole control range is marked octal first; tab, LF and CR are then overwritten with
    // their short forms, so the order matters. Bytes from 0x80 up stay 0, which lets UTF-8
    // sequences through unchanged.
    for (int byte = 1; byte < 0x20; ++byte) letter[byte] = 'o';  // octal
    letter[0x7F] = 'o';
    letter[static_cast<unsigned char>('\\')] = '\\';
    letter[static_cast<unsigned char>('\t')] = 't';
    letter[static_cast<unsigned char>('\n')] = 'n';
    letter[static_cast<unsigned char>('\r')] = 'r';
  }
};
constexpr CopyEscapes kCopyEscapes;

template <typename Integer>
void appendNumber(std::string& out, Integer number) {
  // A 64-bit integer takes at most 20 characters with its sign, so to_chars has room and its error
  // code is not looked at.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, written.ptr);
}

// Whether an amount's text is a number: its digits, with a sign or not, as
// against "inf", "-inf" and "nan".
bool isNumberText(std::string_view text) {
  // Only the first character after the sign decides: "-3.00" is left as "3.00" and passes, "-inf"
  // is left as "inf" and fails, and a lone "-" is left empty and fails.
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

void appendAmount(std::string& out, const MoneyText& money) { appendCopyAmount(out, money.text(), money.cents()); }

}  // namespace

// Each field brings its own leading tab, so a caller writes none before an amount. "17.50" with
// 1750 cents gives the fields 17.50, 1750, \N; "inf" without cents gives \N, \N, inf. No space is
// checked here: the caller must have made room for copyAmountBound bytes.
char* writeCopyAmount(char* at, std::string_view text, const std::optional<std::int64_t>& cents) {
  *at++ = '\t';
  if (cents) {
    at = writeBytes(at, text);
    *at++ = '\t';
    at = writeNumber(at, *cents);
    return writeLiteral(at, "\t\\N");
  }
  // A number without cents goes out twice, here and as the text field, which is why the bound
  // counts the text's bytes two times.
  at = writeBytes(at, isNumberText(text) ? text : kNull);
  at = writeLiteral(at, "\t\\N\t");
  return writeBytes(at, text);
}

void appendCopyAmount(std::string& out, std::string_view text, const std::optional<std::int64_t>& cents) {
  appendWritten(out, copyAmountBound(text.size()), [&](char* at) { return writeCopyAmount(at, text, cents); });
}

std::optional<std::string> postgresIdentifierFault(std::string_view name) {
  if (name.empty()) return "an empty name";
  if (name.find('\0') != std::string_view::npos) return "a name holding a NUL byte";
  // The limit counts bytes, not characters: 32 characters of two bytes each make 64 and are
  // refused.
  if (name.size() > kPostgresMaxIdentifier) {
    return "a name longer than " + std::to_string(kPostgresMaxIdentifier) + " bytes";
  }
  return std::nullopt;
}

namespace {

// Only the given quote is doubled, so O'Hara in single quotes becomes 'O''Hara', while a double
// quote or a backslash in it stays as it is.
std::string quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (const char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

}  // namespace

std::string quotedIdentifier(std::string_view name) { return quoted(name, '"'); }

std::string quotedLiteral(std::string_view text) { return quoted(text, '\''); }

// Copies runs of ordinary bytes in one go: plain marks the start of the run not yet copied, and a
// byte that needs an escape first sends out the run before it.
void appendCopyText(std::string& out, std::string_view text) {
  std::size_t plain = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const char letter = kCopyEscapes.letter[byte];
    if (letter == 0) continue;
    out.append(text.data() + plain, at - plain);
    out += '\\';
    // Always three digits, so that a digit following in the text is not taken into the escape:
    // 0x1B becomes \033 and 0x7F becomes \177.
    if (letter == 'o') {
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += letter;
    }
    plain = at + 1;
  }
  // The run after the last escape, or the whole text when nothing needed one.
  out.append(text.data() + plain, text.size() - plain);
}

PostgresScript::PostgresScript(std::string_view schema, OutputBuffer& out)
    : schema_(quotedIdentifier(schema)), out_(out) {}

// BEGIN comes first because SET LOCAL lasts only for the transaction it is in.
void PostgresScript::begin() {
  add("BEGIN;\n");
  // Notices of what is there already ("relation exists, skipping") say
  // nothing to the operator.
  add("SET LOCAL client_min_messages = warning;\n");
  add("SET LOCAL standard_conforming_strings = on;\n");
  // Texts are converted to UTF-8 before they are appended, so the server must read them so
  // whatever encoding psql was started with.
  add("SET LOCAL client_encoding = 'UTF8';\n");
  add("CREATE SCHEMA IF NOT EXISTS " + schema_ + ";\n");
  // The names in the statements that follow are unqualified, so the schema must exist and be on
  // the path before the version check looks them up.
  add("SET LOCAL search_path = " + schema_ + ";\n");
  // Must precede the tables: in a fresh schema, a stores table made first would look like another
  // program's and be refused.
  add(kVersionCheck);
  add(kTables);
}

void PostgresScript::beginStore(const PostgresStore& store) {
  const std::string directory = quotedLiteral(store.directory);
  // The store's id, its row's or the next free one, goes into the setting
  // as the row is written, in one statement that prints no rows.
  std::string& sql = row_;
  // With ids 1 and 3 taken, a new directory gets 4, and an empty table gives 1. A known directory
  // finds its own id, conflicts on directory and is updated without touching store. set_config
  // returns the value it sets, so the WHERE holds and serves only to make the setting; its last
  // argument, true, ends the setting with the transaction.
  sql = "INSERT INTO stores (store, directory, code_page, invoice_count, read_at) SELECT chosen.store, " + directory +
        ", ";
  appendNumber(sql, store.codePage);
  sql += ", ";
  appendNumber(sql, store.invoiceCount);
  sql += ", " + quotedLiteral(store.readAt) +
         " FROM (SELECT coalesce((SELECT store FROM stores WHERE directory = " + directory +
         "), (SELECT coalesce(max(store), 0) + 1 FROM stores)) AS store) AS chosen"
         " WHERE set_config('tesselink.store', chosen.store::text, true) IS NOT NULL"
         " ON CONFLICT (directory) DO UPDATE SET code_page = excluded.code_page, invoice_count ="
         " excluded.invoice_count, read_at = excluded.read_at;\n";
  add(sql);
  // Reads the setting just made, so it must come after the INSERT. The row in stores stays.
  add(kDeleteRows);
  // This COPY is left open: until endCategories ends it, whatever is added to the output is read
  // as category rows.
  add(kCopyCategories);
  inCategories_ = true;
}

// The category's row goes straight out into the open COPY, while its items collect in items_. It
// must therefore be called before the store's first invoice, which closes that COPY.
void PostgresScript::addCategory(std::uint16_t number, const Category& category) {
  const CategoryHeader& header = category.header;
  row_.clear();
  appendNumber(row_, number);
  row_ += '\t';
  text_.clear();
  storeCodePage().appendAsUtf8(text_, withoutTrailingBlanks(fieldText(header.name)));
  appendCopyText(row_, text_);
  row_ += '\t';
  appendNumber(row_, header.itemCount);
  row_ += '\n';
  add(row_);

  for (std::uint16_t index = 0; index < header.itemCount; ++index) {
    const CatalogItem item = itemAt(category, index);
    MoneyText price;
    price.set(item.price.toExtended());
    appendNumber(items_, number);
    items_ += '\t';
    // An item's number is its index in the category, from 0.
    appendNumber(items_, index);
    items_ += '\t';
    text_.clear();
    storeCodePage().appendAsUtf8(text_, exportedField(item.name));
    appendCopyText(items_, text_);
    // No tab before this, as the amount's fields start with one.
    appendAmount(items_, price);
    for (int line = 0; line < kNoteLines; ++line) {
      items_ += '\t';
      text_.clear();
      storeCodePage().appendAsUtf8(text_, exportedField(item.notes[line]));
      appendCopyText(items_, text_);
    }
    items_ += '\n';
  }
}

void PostgresScript::endCategories() {
  // Reached from every addInvoice and from endStore; the flag lets only the first call for a store
  // do the work.
  if (!inCategories_) return;
  inCategories_ = false;
  add(kEndOfCopy);
  // The items refer to categories, so they follow the end of that COPY. All the store's items are
  // held in memory until here.
  add(kCopyItems);
  add(items_);
  add(kEndOfCopy);
  items_.clear();
}

void PostgresScript::addInvoice(const ExportedInvoice& invoice) {
  endCategories();
  std::string& row = invoices_;
  appendNumber(row, invoice.position);
  row += '\t';
  appendNumber(row, invoice.number);
  row += '\t';
  // A date without an ISO form becomes NULL; the stored_date field after it still carries its
  // text.
  row += invoice.date.iso ? std::string_view(*invoice.date.iso) : kNull;
  row += '\t';
  row += storedDateText(invoice.date);
  const auto appendText = [&](std::string_view cp437) {
    row += '\t';
    text_.clear();
    storeCodePage().appendAsUtf8(text_, cp437);
    appendCopyText(row, text_);
  };
  for (const std::string_view text :
       {invoice.name, invoice.address, invoice.city, invoice.state, invoice.zip, invoice.phone}) {
    appendText(text);
  }
  row += '\t';
  appendCopyText(row, invoice.payment);
  if (invoice.paidByCard) {
    appendText(invoice.cardType);
    appendText(invoice.cardNumber);
    row += '\t';
    appendCopyText(row, invoice.expiration);
  } else {
    // Three NULLs keep the field count of the row the same as for a card payment.
    row += "\t\\N\t\\N\t\\N";
  }
  row += '\t';
  appendNumber(row, invoice.lineCount);
  for (const MoneyText* money : {&invoice.subtotal, &invoice.tax, &invoice.total}) appendAmount(row, *money);
  row += '\n';

  for (int i = 0; i < invoice.lineCount; ++i) {
    const ExportedLine& line = invoice.lines[static_cast<std::size_t>(i)];
    // These are ready-made COPY fields that open with their own tab, which is why none is written
    // between the item number and them.
    const std::string_view unitPrice = line.itemTexts->row;
    const std::string_view amount = line.amount.text();
    // Room for the longest row: five numbers (position, line, category, item, quantity) with a
    // separator each, the two amounts, and the newline. The writers below do not check for space,
    // so a field added to the row must be added here too.
    char* at = lines_.room(5 * (kMaxNumberBytes + 1) + unitPrice.size() + copyAmountBound(amount.size()) + 1);
    at = writeNumber(at, invoice.position);
    *at++ = '\t';
    // Lines are numbered from 1.
    at = writeNumber(at, i + 1);
    *at++ = '\t';
    at = writeNumber(at, line.category);
    *at++ = '\t';
    at = writeNumber(at, line.item);
    at = writeBytes(at, unitPrice);
    *at++ = '\t';
    at = writeNumber(at, line.quantity);
    at = writeCopyAmount(at, amount, line.amount.cents());
    *at++ = '\n';
    lines_.commit(at);
  }
  // Checked after a whole invoice, so a batch may pass kBatchBytes by its last invoice, but an
  // invoice and its lines stay in the same batch.
  if (lines_.size() + invoices_.size() >= kBatchBytes) flushBatch();
}

void PostgresScript::flushBatch() {
  // addInvoice adds the invoice's row before its lines, so no invoice rows means no line rows
  // either.
  if (invoices_.empty()) return;
  add(kCopyInvoices);
  add(invoices_);
  add(kEndOfCopy);
  invoices_.clear();
  // The server plans the check of each line's invoice once for the whole
  // session, when the first lines go in. Planned over a table made in this
  // transaction and never analysed, the check reads every invoice for every
  // line, ever slower as invoices come in; with the first batch's figures
  // it takes the key's index.
  if (!analysed_) add("ANALYZE invoices;\n");
  // Kept across stores, as the plan lasts for the session.
  analysed_ = true;
  // Invoices may all be without lines; then no empty COPY is written.
  if (!lines_.empty()) {
    add(kCopyLines);
    add(lines_.view());
    add(kEndOfCopy);
    lines_.clear();
  }
}

// Closes the categories for a store without invoices, then sends the last, partly filled batch.
// Left until after the next beginStore, these rows would take that store's id from the setting.
void PostgresScript::endStore() {
  endCategories();
  flushBatch();
}

// Until this is read nothing is kept: a script that ends early leaves the transaction open, and
// the server rolls it back when psql disconnects.
void PostgresScript::finish() { add("COMMIT;\n"); }

}  // namespace tesselink
