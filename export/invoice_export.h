// One invoice as the export writes it: its values, taken from the record,
// its lines' items and the figures every view of the invoice shows (the
// totals, the payment, expiration and card texts of invoiceFigures,
// invoice/invoice_view.h), and their forms as CSV rows and as a JSON line.
// Texts and amounts are written as export/export_text.h says.
//
// An invoice gives these columns, in this order (a JSON object has them as
// its members, by the same names):
//
//   position          its place in the sales file, from 1 (the viewer's #P)
//   invoice_number    the number the invoice shows
//   date              the stored date in ISO 8601 ("1993-01-06") when it is a
//                     real Gregorian date of four digits, else empty (null)
//   stored_date       the three stored numbers: "1/6/1993" (CSV), always;
//                     {"month":1,"day":6,"year":1993} (JSON)
//   name .. phone     the customer's fields: name, address, city, state,
//                     zip, phone
//   payment           "Check", "COD", "Money Order", "Cash", "Credit Card" or ""
//   card_type, card_number, expiration
//                     the card's name from the store's settings, its number
//                     (every digit but the last four as '*' unless the full
//                     numbers are asked for) and "7/94"; empty (null) unless
//                     the invoice is paid by card
//   line_count        the invoice's lines (lineCount, at most 50)
//   subtotal, subtotal_cents, tax, tax_cents, total, total_cents
//                     the screen's amounts (the total as stored), each with
//                     its cents
//
// and each of its lines, for the rows of lines, these:
//
//   line              the line's place in its invoice, from 1
//   category, category_name
//                     the category's number and the name in its file
//   item, item_name   the item's index in the category and its name
//   unit_price, unit_price_cents
//   quantity
//   line_amount, line_amount_cents
//                     the unit price times the quantity, as the subtotal adds it
//
// A line whose category has no file, or whose index lies past the
// category's items, has the default item: an empty name priced 0.00.
#ifndef TESSELINK_EXPORT_INVOICE_EXPORT_H_
#define TESSELINK_EXPORT_INVOICE_EXPORT_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "export/export_catalog.h"
#include "export/export_text.h"
#include "sales/invoice.h"
#include "store/store_config.h"

namespace tesselink {

// What one row of the CSV (one JSON line's detail) stands for.
enum class ExportRows {
  kLines,     // a row per invoice line (a JSON object with a "lines" array)
  kInvoices,  // a row per invoice, without its lines
};

inline constexpr std::string_view kInvoiceColumns[] = {
    "position",    "invoice_number", "date",       "stored_date", "name",           "address",
    "city",        "state",          "zip",        "phone",       "payment",        "card_type",
    "card_number", "expiration",     "line_count", "subtotal",    "subtotal_cents", "tax",
    "tax_cents",   "total",          "total_cents"};
inline constexpr std::string_view kLineColumns[] = {"line",        "category",         "category_name",    "item",
                                                    "item_name",   "unit_price",       "unit_price_cents", "quantity",
                                                    "line_amount", "line_amount_cents"};

// An invoice's date as the export writes it. A stored date that the date
// module accepts (isValidDate) and that lies from 15 October 1582, the
// calendar's first Gregorian day, to 31 December 9999 has an ISO 8601 form
// ("1993-01-06"). Every other date, impossible ones (2/30, 0/0/0) as well as
// the module's Julian dates before the Gregorian change and its years past
// 9999, which ISO 8601's four-digit form cannot carry, has none, and is
// never written as a date worked out from its numbers.
struct ExportedDate {
  std::optional<std::string> iso;  // set when the date has an ISO 8601 form
  unsigned month = 0;
  unsigned day = 0;
  int year = 0;  // signed, as stored
};
ExportedDate exportedDate(const StoredDate& date);

// "month/day/year" of the stored numbers ("1/6/1993", "2/30/1993", "0/0/0",
// "3/15/-44").
std::string storedDateText(const ExportedDate& date);

struct ExportedLine {
  std::uint16_t category = 0;
  std::uint16_t item = 0;
  std::uint16_t quantity = 0;
  const CategoryTexts* categoryTexts = nullptr;  // the catalogue's, valid for the invoice
  const ItemTexts* itemTexts = nullptr;
  MoneyText amount;  // lineAmount of the item's price and the quantity
};

// The values of one invoice. The texts are code page 437, as stored, without
// trailing blanks; those that are views point into the record and the store
// settings the invoice was made from, which must outlive it.
struct ExportedInvoice {
  std::uint32_t position = 0;
  std::uint32_t number = 0;
  ExportedDate date;
  std::string_view name, address, city, state, zip, phone;
  std::string payment;      // paymentMethodText
  bool paidByCard = false;  // only then are the three card texts written
  std::string_view cardType;
  std::string cardNumber;                            // masked unless CardNumbers::kFull
  std::string expiration;                            // cardExpirationText without its blanks ("7/94")
  int lineCount = 0;                                 // usedLineCount
  std::array<ExportedLine, kMaxInvoiceLines> lines;  // lineCount of them
  MoneyText subtotal, tax, total;
};

// Makes `exported` the invoice at `position` (from 1), `invoice`, in a store
// with `config`: begins an invoice in `catalog` (ExportCatalog::beginInvoice)
// and looks up each line's category and item there, then takes the figures
// from the items' prices (invoiceFigures), with each line's amount.
// `exported` is reused from invoice to invoice, so its texts keep their room.
void fillExportedInvoice(ExportedInvoice& exported, std::uint32_t position, const Invoice& invoice,
                         ExportCatalog& catalog, const StoreConfig& config, CardNumbers cardNumbers);

// CSV after RFC 4180: fields separated by commas (or the delimiter given:
// ';' or a tab), records ended by CR LF, a field holding the delimiter, a
// double quote, CR or LF enclosed in double quotes with its quotes doubled. A header row names the columns. A row of
// invoices has the invoice's columns; a row of lines has them too, followed
// by the line's columns, and an invoice without lines gives one such row
// with the line's columns empty.
class CsvWriter {
 public:
  // `delimiter` must be the one the catalogue's rows were made with
  // (ExportCatalog).
  explicit CsvWriter(ExportRows rows, char delimiter = ',') : rows_(rows), delimiter_(delimiter) {}

  // Makes `column` the first column of the header and `value` (a UTF-8
  // text, quoted as the CSV needs) the first of every row after it: the
  // store a row comes from. Nothing is added when neither was set.
  void leadWith(std::string_view column, std::string_view value);

  // Appends the header row.
  void appendHeader(std::string& out) const;
  void appendHeader(OutputBuffer& out) const;

  // Appends the invoice's rows: into an OutputBuffer with one check of its
  // room per row, into a std::string through one.
  void appendInvoice(OutputBuffer& out, const ExportedInvoice& invoice);
  void appendInvoice(std::string& out, const ExportedInvoice& invoice);

 private:
  ExportRows rows_;
  char delimiter_;
  std::string leadColumn_;      // with its delimiter, or empty
  std::string lead_;            // the lead value quoted, with its delimiter, or empty
  OutputBuffer invoiceFields_;  // the invoice's columns, made once for all its rows
};

// Appends the invoice as one JSON object and a LF, its members in the order
// of the columns; with ExportRows::kLines, "lines" closes it, an array of
// one object per line (an empty array for an invoice without lines):
//   {"position":1,"invoice_number":10001,"date":"1993-01-06",
//    "stored_date":{"month":1,"day":6,"year":1993},"name":..,...,
//    "card_type":"Discover","card_number":"**** **** **** 1506",
//    "expiration":"7/94","line_count":5,"subtotal":"680.15",
//    "subtotal_cents":68015,...,"lines":[{"line":1,"category":5,
//    "category_name":"Camping",...,"line_amount_cents":2150},...]}
// Amounts are strings, as the screen writes them, since a JSON number would
// lose their two decimals and has no infinity or not-a-number; their cents
// are numbers, or null; so are the positions, counts and indexes.
// Into an OutputBuffer with one check of its room per line object, into a
// std::string through one.
// `lead`, when given, is written first inside the object, as it stands:
// members and their comma ("\"store\":\"shop7\",").
void appendJsonLine(OutputBuffer& out, const ExportedInvoice& invoice, ExportRows rows, std::string_view lead = {});
void appendJsonLine(std::string& out, const ExportedInvoice& invoice, ExportRows rows, std::string_view lead = {});

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_INVOICE_EXPORT_H_
