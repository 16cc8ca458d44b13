/*
 * Turns an invoice record, its unit prices and the store's settings into money totals and display
 * texts. The overload of computeInvoiceTotals that takes line items reduces them to unit prices
 * and hands over to the other one, which sums the lines through lineAmount and takes the tax from
 * the finished subtotal. The functions share no state, so the texts can be asked for in any order.
 */
#include "invoice/invoice_summary.h"

#include <cstdio>

#include "number/money_format.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

// A value as the store keeps it: through a DecimalNumber and back.
DecimalNumber stored(Extended value) {
  DecimalNumber number;
  number.fromExtended(value, kUnlimitedDecimals);
  return number;
}

// "%3u" of a quantity.
std::string quantityText(std::uint16_t quantity) {
  // Five digits (65535 at most) and the NUL fit. The 3 is a minimum width: 7 gives two blanks and
  // "7", 1234 takes four characters.
  char text[8];
  std::snprintf(text, sizeof text, "%3u", unsigned{quantity});
  return text;
}

}  // namespace

InvoiceTotals computeInvoiceTotals(const Invoice& invoice, const LineItems& lineItems, const StoreConfig& config) {
  LineValues unitPrices{};
  for (int i = 0; i < usedLineCount(invoice); ++i) unitPrices[i] = lineItems[i].price.toExtended();
  return computeInvoiceTotals(invoice, unitPrices, config);
}

Extended lineAmount(Extended unitPrice, std::uint16_t quantity) {
  return stored(unitPrice * static_cast<Extended>(quantity)).toExtended();
}

InvoiceTotals computeInvoiceTotals(const Invoice& invoice, const LineValues& unitPrices, const StoreConfig& config,
                                   LineValues* lineAmounts) {
  InvoiceTotals totals;
  totals.totalValue = invoice.total.toExtended();
  for (int i = 0; i < usedLineCount(invoice); ++i) {
    const Extended amount = lineAmount(unitPrices[i], invoice.lines[i].quantity);
    if (lineAmounts != nullptr) (*lineAmounts)[i] = amount;
    // Stored after each line, not once at the end, so the rounding at every step is part of the
    // result. Amounts of 10.00 and 7.50 take the subtotal from 0 to 10.00 to 17.50; with no lines
    // it stays 0.
    totals.subtotalAmount = stored(totals.subtotalAmount.toExtended() + amount);
  }
  if (isTaxed(invoice, config)) {
    totals.taxAmount = stored(totals.subtotalAmount.toExtended() * config.taxRate.toExtended());
  }
  // Read back from the stored records, so the values shown carry the same rounding as the records.
  // An untaxed invoice still has the default record, which reads as 0.
  totals.taxValue = totals.taxAmount.toExtended();
  totals.subtotalValue = totals.subtotalAmount.toExtended();
  totals.paymentText = paymentMethodText(invoice);
  if (paidByCard(invoice)) totals.expirationText = cardExpirationText(invoice);
  return totals;
}

bool isTaxed(const Invoice& invoice, const StoreConfig& config) {
  return fieldText(invoice.state) == fieldText(config.homeState);
}

std::string paymentMethodText(const Invoice& invoice) {
  // The card bit is tested before the others: flags 0x11 give "Credit Card", not "Check".
  if (paidByCard(invoice)) return "Credit Card";
  if (invoice.paymentFlags & kPayCheck) return "Check";
  if (invoice.paymentFlags & kPayCod) return "COD";
  if (invoice.paymentFlags & kPayMoneyOrder) return "Money Order";
  if (invoice.paymentFlags & kPayCash) return "Cash";
  return "";
}

std::string cardExpirationText(const Invoice& invoice) {
  char text[8];
  std::snprintf(text, sizeof text, "%2u/%2u", unsigned{invoice.expirationMonth}, unsigned{invoice.expirationYear});
  return text;
}

std::string_view cardTypeName(const Invoice& invoice, const StoreConfig& config) {
  const std::uint16_t cardType = invoice.cardType;
  // The record's cardType is used as an index, so the range check has to come first.
  if (cardType >= kCardNameCount) return {};
  return fieldText(config.cardNames[cardType]);
}

std::string invoiceNumberText(const Invoice& invoice) {
  return std::to_string(static_cast<unsigned long>(invoice.invoiceNumber));
}

std::string invoiceDateText(const Invoice& invoice) {
  const StoredDate date = invoice.date;
  // Room for three 10-digit numbers, two slashes and the NUL, 33 in all; a year of -1 prints as
  // 4294967295.
  char text[40];
  // The year is signed in the record but written with "%u", as the store does.
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned{date.month}, unsigned{date.day},
                static_cast<unsigned>(int{date.year}));
  return text;
}

std::string cityLineText(const Invoice& invoice) {
  std::string text(fieldText(invoice.city));
  text += ", ";
  text += fieldText(invoice.state);
  text += "  ";
  text += fieldText(invoice.zip);
  return text;
}

std::string summaryText(std::string_view label, Extended value) {
  return std::string(label) + formatMoney(value, kMoneyFieldWidth);
}

// The texts are built by appending: GCC 12 warns (-Wrestrict, wrongly) about
// a literal put before a string with +.
std::string listLineText(const CatalogItem& item, std::uint16_t quantity) {
  std::string rest(1, ' ');
  rest += quantityText(quantity);
  rest += "   ";
  rest += formatMoney(item.price.toExtended(), kMoneyFieldWidth);
  const std::string_view name = fieldText(item.name);
  const std::size_t fixed = 1 + rest.size();  // the blank before the name, and the rest
  // With quantity 12345 and a 9-character price, rest is 18 long, fixed is 19 and the name gets
  // 56. The comparison keeps the unsigned subtraction from wrapping when fixed exceeds the width.
  const std::size_t room = fixed < kListLineWidth ? kListLineWidth - fixed : 0;
  std::string text = " ";
  text += name.substr(0, room);
  text += rest;
  // Shortens the text only when fixed alone is over the width; otherwise room has already made it
  // fit.
  return cutText(std::move(text), kListLineWidth);
}

std::string printLineText(const CatalogItem& item, std::uint16_t quantity) {
  std::string text = " ";
  text += fieldText(item.name);
  text += ' ';
  text += quantityText(quantity);
  text += ' ';
  text += formatMoney(item.price.toExtended(), kMoneyFieldWidth);
  return text;
}

std::string cutText(std::string text, std::size_t length) {
  // Without the test, resize would pad a shorter text with NULs.
  if (text.size() > length) text.resize(length);
  return text;
}

}  // namespace tesselink
