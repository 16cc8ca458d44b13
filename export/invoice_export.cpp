#include "export/invoice_export.h"

#include <charconv>
#include <cstdio>
#include <tuple>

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
constexpr std::tuple<int, unsigned, unsigned> kLastIsoDate{9999, 12, 31};

template <typename Integer>
void appendNumber(std::string& out, Integer value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// `text` without blanks at either end.
std::string_view withoutBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : withoutTrailingBlanks(text.substr(first));
}

// CSV: an amount's two columns, each after its comma.
void appendCsvMoney(std::string& out, const MoneyText& money) {
  out += ',';
  out += money.text();
  out += ',';
  if (money.cents()) appendNumber(out, *money.cents());
}

void appendJsonCents(JsonWriter& json, const std::optional<std::int64_t>& cents) {
  if (cents) {
    json.number(*cents);
  } else {
    json.null();
  }
}

void appendJsonMoney(JsonWriter& json, std::string_view name, std::string_view centsName, const MoneyText& money) {
  json.key(name);
  json.string(money.text());
  json.key(centsName);
  appendJsonCents(json, money.cents());
}

}  // namespace

ExportedDate exportedDate(const StoredDate& stored) {
  const StoredDate date = stored;  // the packed fields, read by value
  ExportedDate exported;
  exported.month = date.month;
  exported.day = date.day;
  exported.year = date.year;
  const std::tuple<int, unsigned, unsigned> ordered{exported.year, exported.month, exported.day};
  if (isValidDate(date.day, date.month, date.year) && ordered >= kFirstIsoDate && ordered <= kLastIsoDate) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", exported.year, exported.month, exported.day);
    exported.iso = text;
  }
  return exported;
}

std::string storedDateText(const ExportedDate& date) {
  std::string text;
  appendNumber(text, date.month);
  text += '/';
  appendNumber(text, date.day);
  text += '/';
  appendNumber(text, date.year);
  return text;
}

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
    out.categoryTexts = &catalog.category(line.category);
    out.itemTexts = &catalog.item(*out.categoryTexts, line.item);
    prices[static_cast<std::size_t>(i)] = out.itemTexts->price;
  }
  // The screen's and the printout's own figures and texts.
  LineValues amounts;
  const InvoiceFigures figures = invoiceFigures(invoice, prices, config, &amounts);
  for (int i = 0; i < exported.lineCount; ++i) {
    exported.lines[static_cast<std::size_t>(i)].amount.set(amounts[static_cast<std::size_t>(i)]);
  }
  exported.paidByCard = figures.paidByCard;
  if (exported.paidByCard) {
    exported.cardType = withoutTrailingBlanks(figures.cardTypeText);
    const std::string_view number = exportedField(invoice.cardNumber);
    if (cardNumbers == CardNumbers::kFull) {
      exported.cardNumber.assign(number);
    } else {
      exported.cardNumber = maskedCardNumber(number);
    }
  } else {
    exported.cardType = {};
    exported.cardNumber.clear();
  }
  exported.payment = figures.totals.paymentText;
  exported.expiration.assign(withoutBlanks(figures.totals.expirationText));
  exported.subtotal.set(figures.totals.subtotalValue);
  exported.tax.set(figures.totals.taxValue);
  exported.total.set(figures.totals.totalValue);
}

void CsvWriter::appendHeader(std::string& out) const {
  bool first = true;
  const auto add = [&](std::string_view column) {
    if (!first) out += ',';
    first = false;
    out += column;
  };
  for (const std::string_view column : kInvoiceColumns) add(column);
  if (rows_ == ExportRows::kLines) {
    for (const std::string_view column : kLineColumns) add(column);
  }
  out += "\r\n";
}

void CsvWriter::appendInvoice(std::string& out, const ExportedInvoice& invoice) {
  std::string& fields = rows_ == ExportRows::kInvoices ? out : invoiceFields_;
  if (rows_ == ExportRows::kLines) fields.clear();
  appendNumber(fields, invoice.position);
  fields += ',';
  appendNumber(fields, invoice.number);
  fields += ',';
  if (invoice.date.iso) fields += *invoice.date.iso;
  fields += ',';
  fields += storedDateText(invoice.date);
  for (const std::string_view text :
       {invoice.name, invoice.address, invoice.city, invoice.state, invoice.zip, invoice.phone}) {
    fields += ',';
    appendCsvCp437(fields, text);
  }
  fields += ',';
  appendCsvField(fields, invoice.payment);
  fields += ',';
  if (invoice.paidByCard) appendCsvCp437(fields, invoice.cardType);
  fields += ',';
  if (invoice.paidByCard) appendCsvCp437(fields, invoice.cardNumber);
  fields += ',';
  if (invoice.paidByCard) fields += invoice.expiration;
  fields += ',';
  appendNumber(fields, invoice.lineCount);
  appendCsvMoney(fields, invoice.subtotal);
  appendCsvMoney(fields, invoice.tax);
  appendCsvMoney(fields, invoice.total);
  if (rows_ == ExportRows::kInvoices) {
    out += "\r\n";
    return;
  }

  if (invoice.lineCount == 0) {
    out += invoiceFields_;
    out.append(std::size(kLineColumns), ',');
    out += "\r\n";
    return;
  }
  for (int i = 0; i < invoice.lineCount; ++i) {
    const ExportedLine& line = invoice.lines[static_cast<std::size_t>(i)];
    out += invoiceFields_;
    out += ',';
    appendNumber(out, i + 1);
    out += ',';
    appendNumber(out, line.category);
    out += line.categoryTexts->row;
    out += ',';
    appendNumber(out, line.item);
    out += line.itemTexts->row;
    out += ',';
    appendNumber(out, line.quantity);
    appendCsvMoney(out, line.amount);
    out += "\r\n";
  }
}

void appendJsonLine(std::string& out, const ExportedInvoice& invoice, ExportRows rows) {
  JsonWriter json(out);
  json.beginObject();
  json.key("position");
  json.number(invoice.position);
  json.key("invoice_number");
  json.number(invoice.number);
  json.key("date");
  if (invoice.date.iso) {
    json.string(*invoice.date.iso);
  } else {
    json.null();
  }
  json.key("stored_date");
  json.beginObject();
  json.key("month");
  json.number(invoice.date.month);
  json.key("day");
  json.number(invoice.date.day);
  json.key("year");
  json.number(invoice.date.year);
  json.endObject();
  const std::pair<std::string_view, std::string_view> texts[] = {{"name", invoice.name}, {"address", invoice.address},
                                                                 {"city", invoice.city}, {"state", invoice.state},
                                                                 {"zip", invoice.zip},   {"phone", invoice.phone}};
  for (const auto& [name, text] : texts) {
    json.key(name);
    json.cp437String(text);
  }
  json.key("payment");
  json.string(invoice.payment);
  const auto card = [&](std::string_view name, std::string_view cp437) {
    json.key(name);
    if (invoice.paidByCard) {
      json.cp437String(cp437);
    } else {
      json.null();
    }
  };
  card("card_type", invoice.cardType);
  card("card_number", invoice.cardNumber);
  card("expiration", invoice.expiration);
  json.key("line_count");
  json.number(invoice.lineCount);
  appendJsonMoney(json, "subtotal", "subtotal_cents", invoice.subtotal);
  appendJsonMoney(json, "tax", "tax_cents", invoice.tax);
  appendJsonMoney(json, "total", "total_cents", invoice.total);
  if (rows == ExportRows::kLines) {
    json.key("lines");
    json.beginArray();
    for (int i = 0; i < invoice.lineCount; ++i) {
      const ExportedLine& line = invoice.lines[static_cast<std::size_t>(i)];
      json.beginObject();
      json.key("line");
      json.number(i + 1);
      json.key("category");
      json.number(line.category);
      json.members(line.categoryTexts->row);
      json.key("item");
      json.number(line.item);
      json.members(line.itemTexts->row);
      json.key("quantity");
      json.number(line.quantity);
      appendJsonMoney(json, "line_amount", "line_amount_cents", line.amount);
      json.endObject();
    }
    json.endArray();
  }
  json.endObject();
  out += '\n';
}

}  // namespace tesselink
