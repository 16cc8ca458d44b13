// One invoice as the export writes it: its values as texts and numbers,
// taken from the record and its resolved line items by the same functions
// the invoice screen draws with (invoice/invoice_summary.h), and their forms in
// CSV and in JSON lines.
//
// Every text is the field's code page 437 text up to its NUL and never past
// its width (store/text_field.h), in UTF-8: each byte becomes the character
// the screen shows for it (base/cp437.h), so the control bytes 0x01-0x1F
// and 0x7F come out as their symbols (0x01 U+263A, 0x0A U+25D9) and no text
// ever holds a control character. Amounts are formatMoney(value, 0) of the
// values the screen shows ("17.50", "-3.00", "inf", "nan"), the padding of
// the screen's "%9.2Lf" left off.
#ifndef TESSELINK_EXPORT_INVOICE_EXPORT_H_
#define TESSELINK_EXPORT_INVOICE_EXPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sales/invoice.h"
#include "invoice/invoice_summary.h"
#include "store/store_config.h"

namespace tesselink {

// An invoice's date as the export writes it. A stored date that the date
// module accepts (isValidDate) and that lies from 15 October 1582, the
// calendar's first Gregorian day, to 31 December 9999 is written in ISO 8601
// ("1993-01-06"). Every other date, impossible ones (2/30, 0/0/0) as well as
// the module's Julian dates before the Gregorian change and its years past
// 9999, which ISO 8601's four-digit form cannot carry, is written as its
// three stored numbers, never as a date worked out from them.
struct ExportedDate {
  std::optional<std::string> iso;  // set when the date is written in ISO 8601
  unsigned month = 0;
  unsigned day = 0;
  int year = 0;  // signed, as stored
};
ExportedDate exportedDate(const StoredDate& date);

struct ExportedLine {
  std::uint16_t category = 0;
  std::uint16_t item = 0;
  std::string itemName;  // the resolved item's name; "" for the default item
  std::uint16_t quantity = 0;
  std::string unitPrice;  // the resolved item's price
};

// The card fields, which the screen shows only for an invoice paid by card.
struct ExportedCard {
  std::string type;        // cardTypeName: "" for a cardType above 4
  std::string number;      // cardNumber
  std::string expiration;  // cardExpirationText, as the screen shows it (" 5/97")
};

struct ExportedInvoice {
  std::uint16_t index = 0;       // the record's index in the sales file, from 0
  std::uint32_t number = 0;      // invoiceNumber
  std::string numberText;        // invoiceNumberText
  ExportedDate date;
  std::string name, address, city, state, zip, phone;
  std::string payment;           // paymentMethodText: "" when no payment bit is set
  std::optional<ExportedCard> card;  // only when paidByCard
  std::vector<ExportedLine> lines;   // usedLineCount of them
  std::string subtotal, tax, total;  // computeInvoiceTotals, the total as stored
};

// The values of record `index`, `invoice`, whose lines resolve to
// `lineItems` (slots 0 to usedLineCount - 1 are read), in a store with
// `config`.
ExportedInvoice exportedInvoice(std::uint16_t index, const Invoice& invoice, const LineItems& lineItems,
                                const StoreConfig& config);

// CSV after RFC 4180: fields separated by commas, records ended by CR LF, a
// field holding a comma, a double quote, CR or LF enclosed in double quotes
// with its quotes doubled. One record per invoice line, or one with the six
// line columns empty for an invoice without lines; each carries the
// invoice's columns and its subtotal, tax and total.
//
// The columns, in order, as the header record names them.
inline constexpr std::string_view kCsvColumns[] = {
    "invoice",  "number",      "date",       "name",     "address",    "city",      "state",
    "zip",      "phone",       "payment",    "card_type", "card_number", "expiration", "line",
    "category", "item",        "item_name",  "quantity", "unit_price", "subtotal",  "tax",
    "total"};

// The date column: the ISO text, or "month/day/year" of the stored numbers
// ("2/30/1993", "0/0/0", "3/1/-44").
std::string csvDate(const ExportedDate& date);

// Appends `field` to `out`, quoted when it must be.
void appendCsvField(std::string& out, std::string_view field);

// Appends the header record.
void appendCsvHeader(std::string& out);

// Appends the invoice's records.
void appendCsvRecords(std::string& out, const ExportedInvoice& invoice);

// Appends the invoice as one JSON object and a LF:
//   {"invoice":0,"number":10001,"date":"1993-01-06","name":..,"address":..,
//    "city":..,"state":..,"zip":..,"phone":..,"payment":"Credit Card",
//    "card":{"type":..,"number":..,"expiration":" 7/94"},
//    "lines":[{"category":0,"item":3,"item_name":..,"quantity":1,"unit_price":"21.50"}],
//    "subtotal":"680.15","tax":"40.81","total":"720.96"}
// "card" is null unless the invoice is paid by card; a date that is not
// written in ISO 8601 is {"month":2,"day":30,"year":1993}. Amounts are
// strings, as the screen writes them, since a JSON number would lose their
// two decimals and has no infinity or not-a-number.
void appendJsonLine(std::string& out, const ExportedInvoice& invoice);

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_INVOICE_EXPORT_H_
