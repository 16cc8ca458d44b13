// The export as one SQL script for PostgreSQL's psql, for
//
//   psql -v ON_ERROR_STOP=1 -d DATABASE -f -
//
// The script is one transaction (BEGIN ... COMMIT), so psql stopping at an
// error leaves the database as it was. In it, in this order:
//  - the schema (public unless --schema names another) made if it is not
//    there, and taken as the search path for the transaction;
//  - the schema's version checked by a DO block that raises before anything
//    changes: a one-row table tesselink_schema (version integer) holds 2; a
//    schema with a stores table and no such row, or another version, is
//    refused; a fresh one gets the table and its row;
//  - the tables, their indexes and the view, each made if not there:
//
//   stores      store integer (key), directory text UNIQUE, code_page
//               integer, invoice_count integer, read_at timestamptz
//   categories  (store, category) key, name text, item_count integer
//   items       (store, category, item) key, referring to categories;
//               name, price, note1 .. note4 text
//   invoices    (store, position) key; the invoice rows' columns, date a
//               date; indexes on (store, invoice_number) and (date)
//   lines       (store, position, line) key, referring to invoices;
//               category, item, unit_price, quantity, line_amount
//   sales_by_month  the view, per month over every store
//
//    every store column integer NOT NULL REFERENCES stores (store); an
//    amount is three columns as in the SQLite database: NAME numeric (the
//    amount exactly, its two decimals kept; NULL for inf and nan), NAME_cents
//    bigint, NAME_text text (only where the cents are NULL);
//  - per store: its row in stores, found by its directory as given (it
//    keeps its id) or added with the next id (the greatest plus one); the
//    id put in the transaction's setting tesselink.store, which the store
//    column's default reads, so the rows themselves never carry it; the
//    store's rows deleted; then its rows loaded with COPY ... FROM STDIN in
//    the text format: categories, items, then invoices and their lines in
//    batches (COPY invoices, COPY lines, again), so the writer holds at most
//    a batch and each line's invoice is there before it.
//
// Loading a store again gives its rows once, with its id kept. Texts are
// the UTF-8 of the store's code page (export/export_text.h); in the COPY data
// the backslash and every control character (tab, LF, CR among them, which
// no code page table of this system yields) are written as COPY escapes, so
// each text reads back exactly. A NUL cannot be in a text: a store text ends
// at its first NUL.
#ifndef TESSELINK_EXPORT_POSTGRES_EXPORT_H_
#define TESSELINK_EXPORT_POSTGRES_EXPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/output_buffer.h"
#include "export/export_text.h"
#include "export/invoice_export.h"
#include "store/category.h"

namespace tesselink {

// The schema version the script writes and accepts.
inline constexpr int kPostgresSchemaVersion = 2;

// The longest identifier PostgreSQL keeps, in bytes (NAMEDATALEN - 1).
inline constexpr std::size_t kPostgresMaxIdentifier = 63;

// Why `name` cannot be a PostgreSQL identifier (empty, holding a NUL, or
// longer than kPostgresMaxIdentifier bytes), or nothing when it can.
std::optional<std::string> postgresIdentifierFault(std::string_view name);

// `name` as a quoted identifier: in double quotes, each double quote in it
// doubled. REQUIRES: postgresIdentifierFault(name) is empty.
std::string quotedIdentifier(std::string_view name);

// `text` as a string literal: in single quotes, each single quote doubled
// (the script sets standard_conforming_strings, so a backslash is itself).
std::string quotedLiteral(std::string_view text);

// Appends `text` as a field of COPY's text format: a backslash as "\\",
// tab, LF and CR as "\t", "\n", "\r", every other control character
// (0x01-0x1F, 0x7F) as a backslash and three octal digits. REQUIRES: no NUL
// in `text`.
void appendCopyText(std::string& out, std::string_view text);

// The most bytes writeCopyAmount writes for an amount whose text has
// `bytes` bytes.
constexpr std::size_t copyAmountBound(std::size_t bytes) { return 2 * bytes + kMaxNumberBytes + 8; }

// The three fields of an amount, each after a tab (see the header): its
// text when it is a number, else \N; its cents or \N; \N when there are
// cents, else its text. An amount's text ("17.50", "-3.00", "inf", "nan")
// needs no escape. At most copyAmountBound(text.size()) bytes.
char* writeCopyAmount(char* at, std::string_view text, const std::optional<std::int64_t>& cents);
void appendCopyAmount(std::string& out, std::string_view text, const std::optional<std::int64_t>& cents);

// One store as the script carries it.
struct PostgresStore {
  std::string directory;  // as the operator gave it ("." for the current one)
  int codePage = 437;
  std::uint32_t invoiceCount = 0;  // as the sales file's header counts
  std::string readAt;              // ISO 8601 in UTC: "2027-01-03T20:45:00Z"
};

// Writes the script, appending to a buffer the caller empties onto its
// output whenever it likes. The calls come in this order: begin; for each
// store beginStore, addCategory for each category file, addInvoice for
// each invoice, endStore; then finish. The invoices' lines must have their
// item texts from an ExportCatalog of ExportFormat::kPostgres, whose item
// row is the unit price's three COPY fields.
class PostgresScript {
 public:
  // The size of a batch of lines that the writer holds, in bytes.
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 20;

  // Appends to `out`, which must outlive the writer. REQUIRES:
  // postgresIdentifierFault(schema) is empty.
  PostgresScript(std::string_view schema, OutputBuffer& out);

  void begin();
  void beginStore(const PostgresStore& store);
  void addCategory(std::uint16_t number, const Category& category);
  void addInvoice(const ExportedInvoice& invoice);
  void endStore();
  void finish();

 private:
  void endCategories();
  void flushBatch();

  void add(std::string_view sql) { out_.append(sql); }

  std::string schema_;  // quoted
  OutputBuffer& out_;
  std::string row_;       // a category's row, while it is made
  std::string items_;     // the items' COPY rows, behind the categories'
  std::string invoices_;  // the batch's invoice rows
  OutputBuffer lines_;    // the batch's line rows
  bool inCategories_ = false;
  bool analysed_ = false;  // whether the script analyses the invoices already
  std::string text_;       // scratch: a text in UTF-8
};

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_POSTGRES_EXPORT_H_
