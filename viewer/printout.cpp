#include "viewer/printout.h"

#include <string_view>

#include "base/code_page.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed = '\x0C';
// "Qty" from column 60, "Cost" in columns 69 to 72, over the item lines.
constexpr std::string_view kColumnHeader = " Item                                                       Qty      Cost";
static_assert(kColumnHeader.find("Qty") == 60 && kColumnHeader.find("Cost") == 69);
constexpr std::size_t kRuleWidth = 78;
// The summary values stand in columns 64 to 72, under the prices.
constexpr std::size_t kSummaryIndent = 53;

// One field line: the label padded to 18 characters, the value, CR LF.
void addField(std::string& page, std::string_view label, std::string_view value) {
  std::string line(label);
  line.resize(18, ' ');
  page += line;
  page += value;
  page += kLineEnd;
}

void addSummary(std::string& page, std::string_view label, Extended value) {
  page += kLineEnd;
  page.append(kSummaryIndent, ' ');
  page += summaryText(label, value);
}

}  // namespace

std::string printedStoreText(std::string_view text, PrintEncoding encoding) {
  if (encoding == PrintEncoding::kUtf8) return storeCodePage().toUtf8(text);
  std::string bytes(text);
  for (char& byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) byte = '?';
  }
  return bytes;
}

std::string invoicePage(const InvoiceView& view, PrintEncoding encoding, CardNumbers cardNumbers) {
  const Invoice& invoice = view.invoice;
  const InvoiceTotals& totals = view.totals;
  const auto stored = [encoding](std::string_view text) { return printedStoreText(text, encoding); };
  std::string page;
  addField(page, "INVOICE #:", view.numberText);
  addField(page, "Date:", view.dateText);
  addField(page, "Name:", stored(fieldText(invoice.customerName)));
  addField(page, "Address:", stored(fieldText(invoice.address)));
  // The city line and the item lines join store texts with the page's own
  // ASCII blanks, punctuation and figures, which both encodings leave as
  // they are; so the whole line goes through.
  addField(page, "", stored(view.cityLine));
  addField(page, "Phone:", stored(fieldText(invoice.phone)));
  addField(page, "Payment:", totals.paymentText);
  if (view.paidByCard) {
    addField(page, "Credit Card:", stored(view.cardTypeText));
    const std::string_view cardNumber = fieldText(invoice.cardNumber);
    addField(page, "Card #:",
             stored(cardNumbers == CardNumbers::kFull ? std::string(cardNumber) : maskedCardNumber(cardNumber)));
    addField(page, "Expiration Date:", totals.expirationText);
  }
  page += "\r\n\n";
  page += kColumnHeader;
  page += kLineEnd;
  page.append(kRuleWidth, '-');
  page += kLineEnd;
  for (int i = 0; i < view.lineCount; ++i) {
    page += stored(printLineText(view.item(i), view.line(i).quantity));
    page += kLineEnd;
  }
  addSummary(page, kSubtotalLabel, totals.subtotalValue);
  addSummary(page, kTaxLabel, totals.taxValue);
  addSummary(page, kTotalLabel, totals.totalValue);
  page += kLineEnd;
  page += kFormFeed;
  return page;
}

std::string invoicePage(StorePass& pass, PrintEncoding encoding, CardNumbers cardNumbers) {
  // The lines first: resolving them may read category files, after which
  // the record the pass holds is still the one it gave.
  const LineItems& lineItems = pass.lineItems();
  return invoicePage(makeInvoiceView(*pass.lastRecord(), lineItems, pass.config()), encoding, cardNumbers);
}

bool printEveryInvoice(StorePass& pass, PrintEncoding encoding, CardNumbers cardNumbers,
                       const std::function<bool(const std::string&)>& take) {
  while (pass.next() != nullptr) {
    if (!take(invoicePage(pass, encoding, cardNumbers))) return false;
  }
  return true;
}

}  // namespace tesselink
