#include "viewer/invoice_screen.h"

#include <string_view>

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

// The key help: two rows of labels, each the key it names in brackets and
// what it does.
constexpr int kKeyHelpRow = 21;
constexpr int kKeyHelpColumn = 3;
constexpr std::string_view kKeyHelpLines[] = {
    "[PgUp] - Previous Record  [PgDn] - Next Record  [F2] - Print Record",
    "[ESC] - Quit",
};
struct KeyHelpLabel {
  int line;  // of kKeyHelpLines
  std::string_view text;
  KeyCode key;
};
constexpr KeyHelpLabel kKeyHelpLabels[] = {
    {0, "[PgUp] - Previous Record", kKeyPgUp},
    {0, "[PgDn] - Next Record", kKeyPgDn},
    {0, "[F2] - Print Record", kKeyF2},
    {1, "[ESC] - Quit", kKeyEsc},
};
static_assert(
    [] {
      for (const KeyHelpLabel& label : kKeyHelpLabels) {
        if (kKeyHelpLines[label.line].find(label.text) == std::string_view::npos) return false;
      }
      return true;
    }(),
    "every label stands in its line");

constexpr int kValueColumn = 17;
// Where the first list line's text begins, behind its leading blank.
constexpr int kListRow = 8;
constexpr int kListTextColumn = 3;
constexpr int kCardValueColumn = 60;
constexpr int kSummaryColumn = 57;

}  // namespace

namespace {

// Every text goes through a buffer of 79 characters, as the screen's are.
void print(WindowToolkit& toolkit, int row, int column, std::uint8_t attr, std::string_view text) {
  toolkit.printText(row, column, attr, text.substr(0, kTextBufferLength));
}

// The labels that every invoice shows, with the key help and the column
// header; the card's labels are a card invoice's alone.
void printLabels(WindowToolkit& toolkit) {
  print(toolkit, 0, 3, kLabelAttr, "INVOICE #:");
  print(toolkit, 0, 40, kLabelAttr, "Date:");
  print(toolkit, 1, 3, kLabelAttr, "Name:");
  print(toolkit, 2, 3, kLabelAttr, "Address:");
  print(toolkit, 4, 3, kLabelAttr, "Phone:");
  print(toolkit, 5, 3, kLabelAttr, "Payment:");
  for (int line = 0; line < 2; ++line)
    print(toolkit, kKeyHelpRow + line, kKeyHelpColumn, kLabelAttr, kKeyHelpLines[line]);
  print(toolkit, 7, 2, kHeaderAttr, kColumnHeader);
}

}  // namespace

void drawInvoiceScreen(WindowToolkit& toolkit, WindowHandle mainWindow, const InvoiceView& view) {
  toolkit.activateWindow(mainWindow);
  toolkit.clearWindow(toolkit.windowAttr());
  const Invoice& invoice = view.invoice;

  printLabels(toolkit);
  print(toolkit, 0, kValueColumn, kValueAttr, view.numberText);
  print(toolkit, 0, 57, kValueAttr, view.dateText);
  print(toolkit, 1, kValueColumn, kValueAttr, fieldText(invoice.customerName));
  print(toolkit, 2, kValueColumn, kValueAttr, fieldText(invoice.address));
  print(toolkit, 3, kValueColumn, kValueAttr, view.cityLine);
  print(toolkit, 4, kValueColumn, kValueAttr, fieldText(invoice.phone));
  if (view.paidByCard) {
    print(toolkit, 4, 40, kLabelAttr, "Credit Card:");
    print(toolkit, 4, kCardValueColumn, kValueAttr, view.cardTypeText);
    print(toolkit, 5, 40, kLabelAttr, "Card #:");
    print(toolkit, 5, kCardValueColumn, kValueAttr, fieldText(invoice.cardNumber));
    print(toolkit, 6, 40, kLabelAttr, "Expiration Date:");
    print(toolkit, 6, kCardValueColumn, kValueAttr, view.totals.expirationText);
  }
  print(toolkit, 5, kValueColumn, kValueAttr, view.totals.paymentText);
  print(toolkit, 17, kSummaryColumn, kLabelAttr, summaryText(kSubtotalLabel, view.totals.subtotalValue));
  print(toolkit, 18, kSummaryColumn, kLabelAttr, summaryText(kTaxLabel, view.totals.taxValue));
  print(toolkit, 19, kSummaryColumn, kLabelAttr, summaryText(kTotalLabel, view.totals.totalValue));
}

void drawEmptyStoreScreen(WindowToolkit& toolkit, WindowHandle mainWindow) {
  toolkit.activateWindow(mainWindow);
  toolkit.clearWindow(toolkit.windowAttr());
  printLabels(toolkit);
  print(toolkit, 17, kSummaryColumn, kLabelAttr, kSubtotalLabel);
  print(toolkit, 18, kSummaryColumn, kLabelAttr, kTaxLabel);
  print(toolkit, 19, kSummaryColumn, kLabelAttr, kTotalLabel);
  print(toolkit, kListRow, kListTextColumn, kValueAttr, kEmptyStoreText);
}

KeyCode keyHelpLabelKey(int row, int column) {
  // Screen cells from the main window's interior cells: one border cell.
  for (const KeyHelpLabel& label : kKeyHelpLabels) {
    const int first = 1 + kKeyHelpColumn + static_cast<int>(kKeyHelpLines[label.line].find(label.text));
    if (row == 1 + kKeyHelpRow + label.line && column >= first &&
        column < first + static_cast<int>(label.text.size())) {
      return label.key;
    }
  }
  return 0;
}

void setListEntries(const InvoiceView& view, LineTexts& lineTexts) {
  for (int i = 0; i < kLineTextSlots; ++i) {
    lineTexts[static_cast<std::size_t>(i)] =
        i < view.lineCount ? listLineText(view.item(i), view.line(i).quantity) : std::string();
  }
}

}  // namespace tesselink
