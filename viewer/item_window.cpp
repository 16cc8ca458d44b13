#include "viewer/item_window.h"

#include <string>

#include "number/money_format.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

constexpr int kTop = 9;
constexpr int kBottom = 18;
constexpr std::uint8_t kBorderAttr = 0x0F;  // bright white on black
constexpr std::uint8_t kLabelAttr = 0x1F;   // bright white on blue
constexpr std::uint8_t kValueAttr = 0x1E;   // yellow on blue
constexpr int kValueColumn = 15;
constexpr int kNotesRow = 3;

}  // namespace

void showItemDetail(WindowToolkit& toolkit, const InvoiceView& view, int index) {
  if (index < 0 || index >= view.lineCount) return;
  const CatalogItem& item = view.item(index);
  // The price text is formatted into an 80-byte buffer: at most 79 characters.
  const std::string price = cutText(formatMoney(item.price.toExtended(), 0), kTextBufferLength);

  if (toolkit.openWindow(kTop, 0, kBottom, kScreenColumns - 1, kBoxHalfBlocks, kBorderAttr, kLabelAttr) == 0) {
    return;  // no memory for the window: nothing to show or to close
  }
  toolkit.printText(0, 0, kLabelAttr, "Item name: ");
  toolkit.printText(0, kValueColumn, kValueAttr, fieldText(item.name));
  toolkit.printText(1, 0, kLabelAttr, "Cost: ");
  toolkit.printText(1, kValueColumn, kValueAttr, price);
  toolkit.printText(2, 0, kLabelAttr, "SysOp's Note:");
  for (int line = 0; line < kNoteLines; ++line) {
    toolkit.printText(kNotesRow + line, 0, kValueAttr, fieldText(item.notes[line]));
  }
  toolkit.waitForKey();
  toolkit.closeWindow();
}

}  // namespace tesselink
