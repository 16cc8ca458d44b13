// What an invoice amounts to and how its values read: the line amounts,
// subtotal, tax and total, the payment and card texts, and the text of each
// item line. The invoice screen and the printout show these and nothing
// else, so every view of an invoice gives the same figures; none of these
// functions draws, prints or touches a file.
//
// Money arithmetic is done in Extended and every stored result goes through
// a DecimalNumber with kUnlimitedDecimals, exactly as the store keeps its
// amounts. Amounts are written with formatMoney (number/money_format.h).
#ifndef TESSELINK_INVOICE_INVOICE_SUMMARY_H_
#define TESSELINK_INVOICE_INVOICE_SUMMARY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "number/decimal_number.h"
#include "number/extended.h"
#include "number/money_format.h"
#include "sales/invoice.h"
#include "sales/invoice_lines.h"
#include "store/category.h"
#include "store/store_config.h"

namespace tesselink {

// The width of the item list on the screen; a list line never exceeds it.
inline constexpr std::size_t kListLineWidth = 75;
// The longest item name a list line shows whole beside a quantity of up to
// three digits and a price of kMoneyFieldWidth characters: the line less the
// blank before the name, and the blank, the quantity, three blanks and the
// price after it (listLineText).
inline constexpr std::size_t kListNameWidth = kListLineWidth - (1 + 1 + 3 + 3 + std::size_t{kMoneyFieldWidth});
static_assert(kListNameWidth == 58);
// The longest text the fixed 80-byte buffers of the screen hold.
inline constexpr std::size_t kTextBufferLength = 79;

// The labels of the three summary lines, each followed by "%9.2Lf".
inline constexpr std::string_view kSubtotalLabel = "Subtotal:  ";
inline constexpr std::string_view kTaxLabel = "Tax:       ";
inline constexpr std::string_view kTotalLabel = "Total:     ";

// The money values of one invoice.
struct InvoiceTotals {
  DecimalNumber subtotalAmount;  // the sum of the line amounts
  DecimalNumber taxAmount;       // ten zero bytes for an invoice that is not taxed
  Extended subtotalValue = 0;    // subtotalAmount converted
  Extended taxValue = 0;         // taxAmount converted
  Extended totalValue = 0;       // the invoice's stored total, never recomputed
  std::string paymentText;       // paymentMethodText
  std::string expirationText;    // cardExpirationText for a card invoice, else empty
};

// The totals of `invoice` whose line items are `lineItems` (slots 0 to
// usedLineCount - 1 are read). Each line amount, the unit price times the
// quantity, passes through a DecimalNumber before it is added (lineAmount);
// the running subtotal is stored through one after every line. The tax is
// the subtotal times config.taxRate, stored through a DecimalNumber, when
// isTaxed; else 0.
InvoiceTotals computeInvoiceTotals(const Invoice& invoice, const LineItems& lineItems, const StoreConfig& config);

// Values of an invoice's lines, slot i for line i: their unit prices going
// into computeInvoiceTotals, their amounts coming out of it.
using LineValues = std::array<Extended, kMaxInvoiceLines>;

// The same totals from the lines' unit prices alone (unitPrices[i] is the
// price of line i's item, read as toExtended gives it; slots 0 to
// usedLineCount - 1 are read), for a pass that keeps each item's price but
// copies no item. When `lineAmounts` is given, slot i receives line i's
// amount, the very value added to the subtotal; the other slots are left.
InvoiceTotals computeInvoiceTotals(const Invoice& invoice, const LineValues& unitPrices, const StoreConfig& config,
                                   LineValues* lineAmounts = nullptr);

// A line's amount: `unitPrice` times `quantity` in Extended, stored through a
// DecimalNumber and read back, as the subtotal adds it.
Extended lineAmount(Extended unitPrice, std::uint16_t quantity);

// True when the invoice's state is the store's home state as NUL-terminated
// texts, byte for byte and case-sensitive ("pa" is not "PA"; an empty home
// state matches only an empty state).
bool isTaxed(const Invoice& invoice, const StoreConfig& config);

// The payment method: the first of Check (0x01), COD (0x02), Money Order
// (0x04) and Cash (0x08) that is set, and "Credit Card" whenever 0x10 is
// set. Empty when none of the five bits is set.
std::string paymentMethodText(const Invoice& invoice);

// True when the invoice was paid by card (bit 0x10): only then are the card
// fields shown and printed.
inline bool paidByCard(const Invoice& invoice) { return (invoice.paymentFlags & kPayCreditCard) != 0; }

// "%2u/%2u" of the expiration month and year (5 and 97 give " 5/97").
std::string cardExpirationText(const Invoice& invoice);

// cardNames[cardType] of the store, up to its NUL; empty for a cardType
// above 4, which names no card of the store.
std::string_view cardTypeName(const Invoice& invoice, const StoreConfig& config);

// "%lu" of the invoice number; "%u/%u/%u" of the date's month, day and year;
// "%s, %s  %s" of city, state and zip.
std::string invoiceNumberText(const Invoice& invoice);
std::string invoiceDateText(const Invoice& invoice);
std::string cityLineText(const Invoice& invoice);

// A label and an amount in "%9.2Lf", whole ("Subtotal:      17.50").
std::string summaryText(std::string_view label, Extended value);

// The item list's text of a line: " %s %3u   %9.2Lf" of the item's name, the
// quantity and the unit price. The name is cut to the room the line leaves
// it, so the text is at most kListLineWidth characters: beside a quantity of
// up to three digits and a 9-character price the name keeps kListNameWidth
// characters.
// When the quantity and the price alone are wider, the text is cut at the
// list's width.
std::string listLineText(const CatalogItem& item, std::uint16_t quantity);

// The printout's text of a line: " %s %3u %9.2Lf", with the whole name.
std::string printLineText(const CatalogItem& item, std::uint16_t quantity);

// `text` cut to at most `length` characters.
std::string cutText(std::string text, std::size_t length);

}  // namespace tesselink

#endif  // TESSELINK_INVOICE_INVOICE_SUMMARY_H_
