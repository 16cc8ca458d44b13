// The printed invoice, and F2's hand-over of it to the printer.
#include "app/printout.h"

#include <string_view>

#include "app/printer.h"
#include "app/viewer.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed = '\x0C';
// "Qty" from column 60, "Cost" in columns 69 to 72, over the item lines.
constexpr std::string_view kColumnHeader =
    " Item                                                       Qty      Cost";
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

std::string invoicePage(const Invoice& invoice, const LineItems& lineItems, const StoreConfig& config,
                        const InvoiceTotals& totals) {
  std::string page;
  addField(page, "INVOICE #:", invoiceNumberText(invoice));
  addField(page, "Date:", invoiceDateText(invoice));
  addField(page, "Name:", fieldText(invoice.customerName));
  addField(page, "Address:", fieldText(invoice.address));
  addField(page, "", cityLineText(invoice));
  addField(page, "Phone:", fieldText(invoice.phone));
  addField(page, "Payment:", totals.paymentText);
  if (paidByCard(invoice)) {
    addField(page, "Credit Card:", cardTypeName(invoice, config));
    addField(page, "Card #:", fieldText(invoice.cardNumber));
    addField(page, "Expiration Date:", totals.expirationText);
  }
  page += "\r\n\n";
  page += kColumnHeader;
  page += kLineEnd;
  page.append(kRuleWidth, '-');
  page += kLineEnd;
  for (int i = 0; i < usedLineCount(invoice); ++i) {
    page += printLineText(lineItems[i], invoice.lines[i].quantity);
    page += kLineEnd;
  }
  addSummary(page, kSubtotalLabel, totals.subtotalValue);
  addSummary(page, kTaxLabel, totals.taxValue);
  addSummary(page, kTotalLabel, totals.totalValue);
  page += kLineEnd;
  page += kFormFeed;
  return page;
}

void Viewer::printInvoice() {
  sendToPrinter(invoicePage(*currentInvoice, lineItems, storeConfig, keptTotals()));
}

}  // namespace tesselink
