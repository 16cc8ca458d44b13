#include "export/invoice_export.h"

#include <cstdio>
#include <tuple>

#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "date/julian_day.h"
#include "number/money_format.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

// The first day of the Gregorian calendar and the last day of four-digit
// years. Compared as (year, month, day), not as Julian day numbers: the date
// module gives 5 to 14 October 1582 the numbers of 15 to 24 October.
constexpr std::tuple<int, unsigned, unsigned> kFirstIsoDate{1582, 10, 15};
constexpr std::tuple<int, unsigned, unsigned> kLastIsoDate{9999, 12, 31};

template <std::size_t N>
std::string fieldUtf8(const char (&field)[N]) {
  return cp437ToUtf8(fieldText(field));
}

std::string amountText(Extended value) { return formatMoney(value, 0); }

// The JSON writer keeps the fields in the order they are set.
using Json = nlohmann::ordered_json;

Json jsonDate(const ExportedDate& date) {
  if (date.iso) return *date.iso;
  return Json{{"month", date.month}, {"day", date.day}, {"year", date.year}};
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

ExportedInvoice exportedInvoice(std::uint16_t index, const Invoice& invoice, const LineItems& lineItems,
                                const StoreConfig& config) {
  const InvoiceTotals totals = computeInvoiceTotals(invoice, lineItems, config);
  ExportedInvoice exported;
  exported.index = index;
  exported.number = invoice.invoiceNumber;
  exported.numberText = invoiceNumberText(invoice);
  exported.date = exportedDate(invoice.date);
  exported.name = fieldUtf8(invoice.customerName);
  exported.address = fieldUtf8(invoice.address);
  exported.city = fieldUtf8(invoice.city);
  exported.state = fieldUtf8(invoice.state);
  exported.zip = fieldUtf8(invoice.zip);
  exported.phone = fieldUtf8(invoice.phone);
  exported.payment = totals.paymentText;
  if (paidByCard(invoice)) {
    exported.card = ExportedCard{cp437ToUtf8(cardTypeName(invoice, config)), fieldUtf8(invoice.cardNumber),
                                 totals.expirationText};
  }
  const int lines = usedLineCount(invoice);
  exported.lines.reserve(static_cast<std::size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    const InvoiceLine line = invoice.lines[i];
    exported.lines.push_back({line.category, line.item, fieldUtf8(lineItems[i].name), line.quantity,
                              amountText(lineItems[i].price.toExtended())});
  }
  exported.subtotal = amountText(totals.subtotalValue);
  exported.tax = amountText(totals.taxValue);
  exported.total = amountText(totals.totalValue);
  return exported;
}

std::string csvDate(const ExportedDate& date) {
  if (date.iso) return *date.iso;
  return std::to_string(date.month) + "/" + std::to_string(date.day) + "/" + std::to_string(date.year);
}

void appendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendCsvHeader(std::string& out) {
  bool first = true;
  for (const std::string_view column : kCsvColumns) {
    if (!first) out += ',';
    first = false;
    out += column;
  }
  out += "\r\n";
}

void appendCsvRecords(std::string& out, const ExportedInvoice& invoice) {
  // The invoice's columns, the same on each of its records.
  std::string head = std::to_string(invoice.index);
  const auto add = [&head](std::string_view field) {
    head += ',';
    appendCsvField(head, field);
  };
  add(invoice.numberText);
  add(csvDate(invoice.date));
  for (const std::string* text : {&invoice.name, &invoice.address, &invoice.city, &invoice.state, &invoice.zip,
                                  &invoice.phone, &invoice.payment}) {
    add(*text);
  }
  add(invoice.card ? invoice.card->type : "");
  add(invoice.card ? invoice.card->number : "");
  add(invoice.card ? invoice.card->expiration : "");

  std::string tail;
  for (const std::string* amount : {&invoice.subtotal, &invoice.tax, &invoice.total}) {
    tail += ',';
    appendCsvField(tail, *amount);
  }
  tail += "\r\n";

  if (invoice.lines.empty()) {
    out += head;
    out += ",,,,,,";
    out += tail;
    return;
  }
  for (std::size_t i = 0; i < invoice.lines.size(); ++i) {
    const ExportedLine& line = invoice.lines[i];
    out += head;
    out += ',';
    out += std::to_string(i);
    out += ',';
    out += std::to_string(line.category);
    out += ',';
    out += std::to_string(line.item);
    out += ',';
    appendCsvField(out, line.itemName);
    out += ',';
    out += std::to_string(line.quantity);
    out += ',';
    appendCsvField(out, line.unitPrice);
    out += tail;
  }
}

void appendJsonLine(std::string& out, const ExportedInvoice& invoice) {
  Json lines = Json::array();
  for (const ExportedLine& line : invoice.lines) {
    lines.push_back({{"category", line.category},
                     {"item", line.item},
                     {"item_name", line.itemName},
                     {"quantity", line.quantity},
                     {"unit_price", line.unitPrice}});
  }
  Json card = nullptr;
  if (invoice.card) {
    card = {{"type", invoice.card->type}, {"number", invoice.card->number}, {"expiration", invoice.card->expiration}};
  }
  const Json object = {{"invoice", invoice.index},
                       {"number", invoice.number},
                       {"date", jsonDate(invoice.date)},
                       {"name", invoice.name},
                       {"address", invoice.address},
                       {"city", invoice.city},
                       {"state", invoice.state},
                       {"zip", invoice.zip},
                       {"phone", invoice.phone},
                       {"payment", invoice.payment},
                       {"card", std::move(card)},
                       {"lines", std::move(lines)},
                       {"subtotal", invoice.subtotal},
                       {"tax", invoice.tax},
                       {"total", invoice.total}};
  // Every text is UTF-8 already; the replacing handler keeps the writer
  // from ever throwing.
  out += object.dump(-1, ' ', false, Json::error_handler_t::replace);
  out += '\n';
}

}  // namespace tesselink
