// The invoice screen: resolving the invoice's lines against the catalogue,
// and drawing the invoice into mainWindow. Positions are (row, column)
// inside the main window's border.
#include <string>

#include "app/invoice_summary.h"
#include "app/viewer.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

constexpr std::uint8_t kLabelAttr = 0x1F;   // bright white on blue
constexpr std::uint8_t kValueAttr = 0x1E;   // yellow on blue
constexpr std::uint8_t kHeaderAttr = 0x1C;  // light red on blue

// "Item" from column 1, "Qty" from 60 and "Cost" in 71 to 74: over a list
// line of a 58-character name the quantity and the price stand under them.
constexpr std::string_view kColumnHeader =
    " Item                                                       Qty        Cost";
static_assert(kColumnHeader.size() == kListLineWidth);
static_assert(kColumnHeader.find("Qty") == 60 && kColumnHeader.find("Cost") == 71);

constexpr int kValueColumn = 17;
constexpr int kCardValueColumn = 60;
constexpr int kSummaryColumn = 57;

}  // namespace

void Viewer::resolveInvoiceLines() {
  const int lines = usedLineCount(*currentInvoice);
  for (int i = 0; i < lines; ++i) {
    const InvoiceLine line = currentInvoice->lines[i];
    loadCategory(categoryStream, storeConfig, *currentCategory, line.category, storeAccess);
    lineItems[i] = itemAt(*currentCategory, line.item);
  }
}

InvoiceTotals Viewer::keptTotals() const {
  return {subtotalAmount, taxAmount, subtotalValue, taxValue, totalValue, paymentText, expirationText};
}

void Viewer::keepTotals(const InvoiceTotals& totals) {
  subtotalAmount = totals.subtotalAmount;
  taxAmount = totals.taxAmount;
  subtotalValue = totals.subtotalValue;
  taxValue = totals.taxValue;
  totalValue = totals.totalValue;
  paymentText = totals.paymentText;
  expirationText = totals.expirationText;
}

void Viewer::drawInvoice() {
  toolkit.activateWindow(mainWindow);
  toolkit.clearWindow(toolkit.windowAttr());
  const Invoice& invoice = *currentInvoice;
  keepTotals(computeInvoiceTotals(invoice, lineItems, storeConfig));

  // Every text goes through a buffer of 79 characters, as the screen's are.
  const auto print = [this](int row, int column, std::uint8_t attr, std::string_view text) {
    toolkit.printText(row, column, attr, text.substr(0, kTextBufferLength));
  };
  print(0, 3, kLabelAttr, "INVOICE #:");
  print(0, kValueColumn, kValueAttr, invoiceNumberText(invoice));
  print(0, 40, kLabelAttr, "Date:");
  print(0, 57, kValueAttr, invoiceDateText(invoice));
  print(1, 3, kLabelAttr, "Name:");
  print(1, kValueColumn, kValueAttr, fieldText(invoice.customerName));
  print(2, 3, kLabelAttr, "Address:");
  print(2, kValueColumn, kValueAttr, fieldText(invoice.address));
  print(3, kValueColumn, kValueAttr, cityLineText(invoice));
  print(4, 3, kLabelAttr, "Phone:");
  print(4, kValueColumn, kValueAttr, fieldText(invoice.phone));

  if (paidByCard(invoice)) {
    print(4, 40, kLabelAttr, "Credit Card:");
    print(4, kCardValueColumn, kValueAttr, cardTypeName(invoice, storeConfig));
    print(5, 40, kLabelAttr, "Card #:");
    print(5, kCardValueColumn, kValueAttr, fieldText(invoice.cardNumber));
    print(6, 40, kLabelAttr, "Expiration Date:");
    print(6, kCardValueColumn, kValueAttr, expirationText);
  }
  print(5, 3, kLabelAttr, "Payment:");
  print(5, kValueColumn, kValueAttr, paymentText);
  print(21, 3, kLabelAttr, "[PgUp] - Previous Record  [PgDn] - Next Record  [F2] - Print Record");
  print(22, 3, kLabelAttr, "[ESC] - Quit");
  print(7, 2, kHeaderAttr, kColumnHeader);

  const int lines = usedLineCount(invoice);
  for (int i = 0; i < kLineTextSlots; ++i) {
    lineTexts[i] = i < lines ? listLineText(lineItems[i], invoice.lines[i].quantity) : std::string();
  }

  print(17, kSummaryColumn, kLabelAttr, summaryText(kSubtotalLabel, subtotalValue));
  print(18, kSummaryColumn, kLabelAttr, summaryText(kTaxLabel, taxValue));
  print(19, kSummaryColumn, kLabelAttr, summaryText(kTotalLabel, totalValue));
}

}  // namespace tesselink
