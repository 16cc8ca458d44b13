// The invoice screen: resolving the invoice's lines against the catalogue,
// and drawing the invoice into mainWindow.
#include <cstdio>
#include <string>

#include "app/viewer.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

constexpr std::uint8_t kLabelAttr = 0x1F;  // bright white on blue
constexpr std::uint8_t kValueAttr = 0x1E;  // yellow on blue

std::string fieldString(std::string_view text) { return std::string(text); }

}  // namespace

void Viewer::resolveInvoiceLines() {
  const int lines = usedLineCount(*currentInvoice);
  for (int i = 0; i < lines; ++i) {
    const InvoiceLine line = currentInvoice->lines[i];
    loadCategory(categoryStream, storeConfig, *currentCategory, line.category);
    lineItems[i] = itemAt(*currentCategory, line.item);
  }
}

// The header of the invoice: number, date, customer and address. The
// payment, the item lines and the totals join it as the invoice screen grows.
void Viewer::drawInvoice() {
  toolkit.activateWindow(mainWindow);
  toolkit.clearWindow(toolkit.windowAttr());

  const Invoice& invoice = *currentInvoice;
  char text[80];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(invoice.invoiceNumber));
  toolkit.printText(0, 3, kLabelAttr, "INVOICE #:");
  toolkit.printText(0, 17, kValueAttr, text);

  const StoredDate date = invoice.date;
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned{date.month}, unsigned{date.day},
                static_cast<unsigned>(int{date.year}));
  toolkit.printText(0, 40, kLabelAttr, "Date:");
  toolkit.printText(0, 57, kValueAttr, text);

  toolkit.printText(1, 3, kLabelAttr, "Name:");
  toolkit.printText(1, 17, kValueAttr, fieldText(invoice.customerName));
  toolkit.printText(2, 3, kLabelAttr, "Address:");
  toolkit.printText(2, 17, kValueAttr, fieldText(invoice.address));
  const std::string cityLine = fieldString(fieldText(invoice.city)) + ", " +
                               fieldString(fieldText(invoice.state)) + "  " +
                               fieldString(fieldText(invoice.zip));
  toolkit.printText(3, 17, kValueAttr, std::string_view(cityLine).substr(0, 79));
  toolkit.printText(4, 3, kLabelAttr, "Phone:");
  toolkit.printText(4, 17, kValueAttr, fieldText(invoice.phone));

  toolkit.printText(21, 3, kLabelAttr,
                    "[PgUp] - Previous Record  [PgDn] - Next Record  [F2] - Print Record");
  toolkit.printText(22, 3, kLabelAttr, "[ESC] - Quit");

  for (std::string& slot : lineTexts) slot.clear();
}

}  // namespace tesselink
