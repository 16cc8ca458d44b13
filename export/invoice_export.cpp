/*
 * Gathers a stored invoice into an ExportedInvoice and writes that record as CSV rows or as one
 * line of JSON. fillExportedInvoice must run first: it resolves the catalogue's texts and prices,
 * then takes the amounts and totals from invoiceFigures. The writers read the record without
 * changing it, and it points to catalogue entries, so these must outlive the writing. Each writer
 * asks an OutputBuffer for the most bytes it can need, writes through a bare pointer without
 * further checks, and commits the end it reached. A column or member added to a writer must
 * therefore be counted in its bound too.
 */
#include "export/invoice_export.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

#include "date/julian_day.h"
#include "export/json_writer.h"
#include "invoice/invoice_summary.h"
#include "invoice/invoice_view.h"

namespace tesselink {

namespace {

// The first day of the Gregorian calendar and the last day of four-digit
// years. Compared as (year, month, day), not as Julian day numbers: the date
// module gives 5 to 14 October 1582 the numbers of 15 to 24 October.
constexpr std::tuple<int, unsigned, unsigned> kFirstIsoDate{1582, 10, 15};
// Both ends are included. Tuples compare year, then month, then day, so 14 October 1582 falls
// before the first and 1 January 10000 after the last.
constexpr std::tuple<int, unsigned, unsigned> kLastIsoDate{9999, 12, 31};

// `text` without blanks at either end.
std::string_view withoutBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // A text of blanks alone has no first character, and substr at npos would throw, so it gives an
  // empty view here. "  04/27 " starts at 2 and comes out as "04/27".
  return first == std::string_view::npos ? std::string_view() : withoutTrailingBlanks(text.substr(first));
}

// The most bytes of an amount's two columns or members beside their names.
std::size_t moneyBound(const MoneyText& money) { return money.text().size() + kMaxNumberBytes; }

// CSV: an amount's two columns, each after its delimiter: at most
// 2 + moneyBound(money) bytes.
char* writeCsvMoney(char* at, const MoneyText& money, char delimiter) {
  *at++ = delimiter;
  at = writeBytes(at, money.text());
  *at++ = delimiter;
  // Without cents the column stays empty behind its delimiter, so later columns do not shift:
  // 17.50 gives ",17.50,1750" and infinity gives ",inf,".
  return money.cents() ? writeNumber(at, *money.cents()) : at;
}

// JSON: an amount's two members, `name` and `centsName` being everything
// around the text (,"tax":" and ",,"tax_cents":): at most their lengths
// and moneyBound(money) bytes. The text needs no escaping: formatMoney
// gives digits, a sign, a point, "inf" or "nan".
template <std::size_t N, std::size_t M>
char* writeJsonMoney(char* at, const char (&name)[N], const char (&centsName)[M], const MoneyText& money) {
  at = writeLiteral(at, name);
  at = writeBytes(at, money.text());
  at = writeLiteral(at, centsName);
  // The four bytes of null fit in the kMaxNumberBytes that moneyBound counts for the cents.
  return money.cents() ? writeNumber(at, *money.cents()) : writeLiteral(at, "null");
}

// A JSON string member's value of code page 437 text, in quotes, or null
// when `present` is false: at most 2 + jsonCp437Bound(cp437.size()) bytes.
char* writeJsonCp437String(char* at, std::string_view cp437, bool present = true) {
  if (!present) return writeLiteral(at, "null");
  *at++ = '"';
  at = writeJsonCp437(at, cp437);
  *at++ = '"';
  return at;
}

// The month/day/year of storedDateText: at most 3 * kMaxNumberBytes + 2 bytes.
char* writeStoredDate(char* at, const ExportedDate& date) {
  // No leading zeros and no check that the date is real: month 3, day 7, year 2024 gives 3/7/2024,
  // and a date of zeros gives 0/0/0.
  at = writeNumber(at, date.month);
  *at++ = '/';
  at = writeNumber(at, date.day);
  *at++ = '/';
  return writeNumber(at, date.year);
}

// The room of the literal names and punctuation of an invoice's members or
// columns, and of one line's (each counted with room to spare).
constexpr std::size_t kInvoiceLiteralBytes = 512;
constexpr std::size_t kLineLiteralBytes = 192;

}  // namespace

// Month, day and year are kept as stored, valid or not. `iso` gets a value only for a valid date
// within the two limits above, and the writers test it to choose between the date and an empty
// column or null.
ExportedDate exportedDate(const StoredDate& stored) {
  const StoredDate date = stored;  // the packed fields, read by value
  ExportedDate exported;
  exported.month = date.month;
  exported.day = date.day;
  exported.year = date.year;
  const std::tuple<int, unsigned, unsigned> ordered{exported.year, exported.month, exported.day};
  if (isValidDate(date.day, date.month, date.year) && ordered >= kFirstIsoDate && ordered <= kLastIsoDate) {
    char text[16];
    // The range check holds the year to four digits, so the text is ten characters and a NUL,
    // within the 16 bytes.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", exported.year, exported.month, exported.day);
    exported.iso = text;
  }
  return exported;
}

std::string storedDateText(const ExportedDate& date) {
  std::string text;
  appendWritten(text, 3 * kMaxNumberBytes + 2, [&date](char* at) { return writeStoredDate(at, date); });
  return text;
}

// `exported` may still hold an earlier invoice, so a field must be set on both the card and the
// other path. Entries of `lines` from lineCount on are left as they were; the writers stop at
// lineCount.
void fillExportedInvoice(ExportedInvoice& exported, std::uint32_t position, const Invoice& invoice,
                         ExportCatalog& catalog, const StoreConfig& config, CardNumbers cardNumbers) {
  exported.position = position;
  exported.number = invoice.invoiceNumber;
  exported.date = exportedDate(invoice.date);
  exported.name = exportedField(invoice.customerName);
  exported.address = exportedField(invoice.address);
  exported.city = exportedField(invoice.city);
  exported.state = exportedField(invoice.state);
  exported.zip = exportedField(invoice.zip);
  exported.phone = exportedField(invoice.phone);

  catalog.beginInvoice();
  exported.lineCount = usedLineCount(invoice);
  LineValues prices;
  for (int i = 0; i < exported.lineCount; ++i) {
    const InvoiceLine line = invoice.lines[i];
    ExportedLine& out = exported.lines[static_cast<std::size_t>(i)];
    out.category = line.category;
    out.item = line.item;
    out.quantity = line.quantity;
    // These are addresses of the catalogue's own entries, not copies. The item is looked up
    // through its category's entry, so the category has to come first.
    out.categoryTexts = &catalog.category(line.category);
    out.itemTexts = &catalog.item(*out.categoryTexts, line.item);
    prices[static_cast<std::size_t>(i)] = out.itemTexts->price;
  }
  // The screen's and the printout's own figures and texts.
  LineValues amounts;
  // Needs the prices of all used lines, so it runs between the two loops; it fills `amounts`
  // beside the figures it returns.
  const InvoiceFigures figures = invoiceFigures(invoice, prices, config, &amounts);
  for (int i = 0; i < exported.lineCount; ++i) {
    exported.lines[static_cast<std::size_t>(i)].amount.set(amounts[static_cast<std::size_t>(i)]);
  }
  exported.paidByCard = figures.paidByCard;
  if (exported.paidByCard) {
    exported.cardType = withoutTrailingBlanks(figures.cardTypeText);
    const std::string_view number = exportedField(invoice.cardNumber);
    // The full number takes an explicit kFull; any other value of `cardNumbers` gives the masked
    // one.
    if (cardNumbers == CardNumbers::kFull) {
      exported.cardNumber.assign(number);
    } else {
      exported.cardNumber = maskedCardNumber(number);
    }
  } else {
    // Without this, an invoice not paid by card would keep the type and number of the card before
    // it.
    exported.cardType = {};
    exported.cardNumber.clear();
  }
  exported.payment = figures.totals.paymentText;
  // Set whatever the payment; the writers look at paidByCard before they use it.
  exported.expiration.assign(withoutBlanks(figures.totals.expirationText));
  exported.subtotal.set(figures.totals.subtotalValue);
  exported.tax.set(figures.totals.taxValue);
  exported.total.set(figures.totals.totalValue);
}

// Quotes the extra column's name and value once, each with its delimiter behind it, so that header
// and rows can copy them as they are. A later call replaces both. Call it before appendHeader, or
// the rows will have a column the header lacks.
void CsvWriter::leadWith(std::string_view column, std::string_view value) {
  leadColumn_.clear();
  appendCsvField(leadColumn_, column, delimiter_);
  leadColumn_ += delimiter_;
  lead_.clear();
  appendCsvField(lead_, value, delimiter_);
  lead_ += delimiter_;
}

void CsvWriter::appendHeader(std::string& out) const {
  out += leadColumn_;
  // A flag, not a look at `out`, which may already hold other text or end in the lead column's
  // delimiter.
  bool first = true;
  const auto add = [&](std::string_view column) {
    if (!first) out += delimiter_;
    first = false;
    out += column;
  };
  // The names' order must match the order in which writeInvoiceFields and appendInvoice write the
  // values.
  for (const std::string_view column : kInvoiceColumns) add(column);
  if (rows_ == ExportRows::kLines) {
    for (const std::string_view column : kLineColumns) add(column);
  }
  out += "\r\n";
}

void CsvWriter::appendHeader(OutputBuffer& out) const {
  std::string header;
  appendHeader(header);
  out.append(header);
}

namespace {

// The invoice's CSV columns: at most invoiceFieldsBound(invoice) bytes.
std::size_t invoiceFieldsBound(const ExportedInvoice& invoice) {
  const std::size_t texts = invoice.name.size() + invoice.address.size() + invoice.city.size() + invoice.state.size() +
                            invoice.zip.size() + invoice.phone.size() + invoice.cardType.size() +
                            invoice.cardNumber.size();
  // The eight store texts share one csvCp437Bound, which counts two bytes for quotes where eight
  // quoted fields need sixteen. The other fourteen, like the delimiters, come out of
  // kInvoiceLiteralBytes. Beside the amounts six numbers are written, against the eight counted.
  return kInvoiceLiteralBytes + 8 * kMaxNumberBytes + csvCp437Bound(texts) + csvFieldBound(invoice.payment.size()) +
         invoice.expiration.size() + (invoice.date.iso ? invoice.date.iso->size() : 0) + moneyBound(invoice.subtotal) +
         moneyBound(invoice.tax) + moneyBound(invoice.total);
}

// Writes the delimiters whether or not a value is there, so a missing ISO date or card leaves
// empty columns and rows keep their width. It starts without a delimiter because lead_ ends in
// one.
char* writeInvoiceFields(char* at, const ExportedInvoice& invoice, char delimiter) {
  at = writeNumber(at, invoice.position);
  *at++ = delimiter;
  at = writeNumber(at, invoice.number);
  *at++ = delimiter;
  if (invoice.date.iso) at = writeBytes(at, *invoice.date.iso);
  *at++ = delimiter;
  at = writeStoredDate(at, invoice.date);
  for (const std::string_view text :
       {invoice.name, invoice.address, invoice.city, invoice.state, invoice.zip, invoice.phone}) {
    *at++ = delimiter;
    at = writeCsvCp437(at, text, delimiter);
  }
  *at++ = delimiter;
  at = writeCsvField(at, invoice.payment, delimiter);
  *at++ = delimiter;
  if (invoice.paidByCard) at = writeCsvCp437(at, invoice.cardType, delimiter);
  *at++ = delimiter;
  if (invoice.paidByCard) at = writeCsvCp437(at, invoice.cardNumber, delimiter);
  *at++ = delimiter;
  if (invoice.paidByCard) at = writeBytes(at, invoice.expiration);
  *at++ = delimiter;
  at = writeNumber(at, invoice.lineCount);
  at = writeCsvMoney(at, invoice.subtotal, delimiter);
  at = writeCsvMoney(at, invoice.tax, delimiter);
  return writeCsvMoney(at, invoice.total, delimiter);
}

}  // namespace

// kInvoices gives one row an invoice. Otherwise there is a row for each line, repeating the
// invoice's columns, and an invoice without lines still gets one row.
void CsvWriter::appendInvoice(OutputBuffer& out, const ExportedInvoice& invoice) {
  const std::size_t fieldsBound = invoiceFieldsBound(invoice);
  if (rows_ == ExportRows::kInvoices) {
    char* at = writeInvoiceFields(writeBytes(out.room(lead_.size() + fieldsBound + 2), lead_), invoice, delimiter_);
    out.commit(writeLiteral(at, "\r\n"));
    return;
  }

  invoiceFields_.clear();
  // The invoice's columns are converted and quoted once here, then copied in front of each line.
  invoiceFields_.commit(
      writeInvoiceFields(writeBytes(invoiceFields_.room(lead_.size() + fieldsBound), lead_), invoice, delimiter_));
  const std::string_view fields = invoiceFields_.view();
  if (invoice.lineCount == 0) {
    char* at = writeBytes(out.room(fields.size() + std::size(kLineColumns) + 2), fields);
    // An empty column is just its delimiter, so one byte for each line column fills the row to the
    // header's width.
    at = std::fill_n(at, std::size(kLineColumns), delimiter_);
    out.commit(writeLiteral(at, "\r\n"));
    return;
  }
  for (int i = 0; i < invoice.lineCount; ++i) {
    const ExportedLine& line = invoice.lines[static_cast<std::size_t>(i)];
    const std::string_view categoryRow = line.categoryTexts->row;
    const std::string_view itemRow = line.itemTexts->row;
    // The four numbers are the line's number, category, item and quantity. `fields` points into
    // invoiceFields_, so it stays valid when `out` grows.
    char* at = out.room(fields.size() + kLineLiteralBytes + 4 * kMaxNumberBytes + categoryRow.size() + itemRow.size() +
                        moneyBound(line.amount));
    at = writeBytes(at, fields);
    *at++ = delimiter_;
    at = writeNumber(at, i + 1);
    *at++ = delimiter_;
    at = writeNumber(at, line.category);
    // Nothing is written between the number and the catalogue's row, so a row that is not empty
    // must begin with its own delimiter. The JSON writer adds the comma itself, so rows made for
    // one form do not suit the other.
    at = writeBytes(at, categoryRow);
    *at++ = delimiter_;
    at = writeNumber(at, line.item);
    at = writeBytes(at, itemRow);
    *at++ = delimiter_;
    at = writeNumber(at, line.quantity);
    at = writeCsvMoney(at, line.amount, delimiter_);
    out.commit(writeLiteral(at, "\r\n"));
  }
}

void CsvWriter::appendInvoice(std::string& out, const ExportedInvoice& invoice) {
  OutputBuffer rows;
  appendInvoice(rows, invoice);
  out += rows.view();
}

// `lead` is copied unescaped between the opening brace and "position", so it must be empty or
// whole members ending in a comma, such as "store":"A",.
void appendJsonLine(OutputBuffer& out, const ExportedInvoice& invoice, ExportRows rows, std::string_view lead) {
  const std::size_t texts = invoice.name.size() + invoice.address.size() + invoice.city.size() + invoice.state.size() +
                            invoice.zip.size() + invoice.phone.size() + invoice.cardType.size() +
                            invoice.cardNumber.size() + invoice.expiration.size();
  char* at = out.room(lead.size() + kInvoiceLiteralBytes + 9 * kMaxNumberBytes + jsonCp437Bound(texts) +
                      jsonEscapedBound(invoice.payment.size()) + (invoice.date.iso ? invoice.date.iso->size() : 0) +
                      moneyBound(invoice.subtotal) + moneyBound(invoice.tax) + moneyBound(invoice.total));
  at = writeLiteral(at, "{");
  at = writeBytes(at, lead);
  at = writeLiteral(at, "\"position\":");
  at = writeNumber(at, invoice.position);
  at = writeLiteral(at, ",\"invoice_number\":");
  at = writeNumber(at, invoice.number);
  at = writeLiteral(at, ",\"date\":");
  if (invoice.date.iso) {
    // Digits and hyphens: nothing to escape.
    *at++ = '"';
    at = writeBytes(at, *invoice.date.iso);
    *at++ = '"';
  } else {
    at = writeLiteral(at, "null");
  }
  at = writeLiteral(at, ",\"stored_date\":{\"month\":");
  at = writeNumber(at, invoice.date.month);
  at = writeLiteral(at, ",\"day\":");
  at = writeNumber(at, invoice.date.day);
  at = writeLiteral(at, ",\"year\":");
  at = writeNumber(at, invoice.date.year);
  *at++ = '}';
  // Each member's name with the comma before it and the colon after.
  const std::pair<std::string_view, std::string_view> customer[] = {
      {",\"name\":", invoice.name},   {",\"address\":", invoice.address}, {",\"city\":", invoice.city},
      {",\"state\":", invoice.state}, {",\"zip\":", invoice.zip},         {",\"phone\":", invoice.phone}};
  for (const auto& [name, text] : customer) at = writeJsonCp437String(writeBytes(at, name), text);
  at = writeLiteral(at, ",\"payment\":\"");
  // The payment text is escaped without conversion, while the customer and card texts are in the
  // store's code page and go through writeJsonCp437.
  at = writeJsonEscaped(at, invoice.payment);
  *at++ = '"';
  const std::pair<std::string_view, std::string_view> card[] = {{",\"card_type\":", invoice.cardType},
                                                                {",\"card_number\":", invoice.cardNumber},
                                                                {",\"expiration\":", invoice.expiration}};
  // An invoice not paid by card gives null for all three, distinct from the "" of a card whose
  // text is empty.
  for (const auto& [name, text] : card) at = writeJsonCp437String(writeBytes(at, name), text, invoice.paidByCard);
  at = writeLiteral(at, ",\"line_count\":");
  at = writeNumber(at, invoice.lineCount);
  at = writeJsonMoney(at, ",\"subtotal\":\"", "\",\"subtotal_cents\":", invoice.subtotal);
  at = writeJsonMoney(at, ",\"tax\":\"", "\",\"tax_cents\":", invoice.tax);
  at = writeJsonMoney(at, ",\"total\":\"", "\",\"total_cents\":", invoice.total);
  if (rows == ExportRows::kLines) {
    at = writeLiteral(at, ",\"lines\":[");
    // Commit before the loop: each line asks for room again, which is given behind the committed
    // bytes and may move the buffer, so `at` must not be carried across that call.
    out.commit(at);
    for (int i = 0; i < invoice.lineCount; ++i) {
      const ExportedLine& line = invoice.lines[static_cast<std::size_t>(i)];
      const std::string_view categoryRow = line.categoryTexts->row;
      const std::string_view itemRow = line.itemTexts->row;
      at = out.room(kLineLiteralBytes + 4 * kMaxNumberBytes + categoryRow.size() + itemRow.size() +
                    moneyBound(line.amount));
      at = i == 0 ? writeLiteral(at, "{\"line\":") : writeLiteral(at, ",{\"line\":");
      at = writeNumber(at, i + 1);
      at = writeLiteral(at, ",\"category\":");
      at = writeNumber(at, line.category);
      // The catalogue's members, each behind a comma as a writer puts them.
      if (!categoryRow.empty()) *at++ = ',';
      at = writeBytes(at, categoryRow);
      at = writeLiteral(at, ",\"item\":");
      at = writeNumber(at, line.item);
      if (!itemRow.empty()) *at++ = ',';
      at = writeBytes(at, itemRow);
      at = writeLiteral(at, ",\"quantity\":");
      at = writeNumber(at, line.quantity);
      at = writeJsonMoney(at, ",\"line_amount\":\"", "\",\"line_amount_cents\":", line.amount);
      *at++ = '}';
      out.commit(at);
    }
    // The four bytes hold the bracket here and the brace and line feed below. An invoice without
    // lines gives "lines":[].
    at = writeLiteral(out.room(4), "]");
  }
  // For kInvoices this is the only commit and covers the whole line; for kLines it adds just the
  // closing bytes.
  out.commit(writeLiteral(at, "}\n"));
}

void appendJsonLine(std::string& out, const ExportedInvoice& invoice, ExportRows rows, std::string_view lead) {
  OutputBuffer line;
  appendJsonLine(line, invoice, rows, lead);
  out += line.view();
}

}  // namespace tesselink
