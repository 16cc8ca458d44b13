// The item detail window: the catalogue entry of one invoice line in full
// (name, price, the four note lines), over the item list and the subtotal,
// until a key is pressed.
//
// Screen rows 9 to 18 over the whole width, in solid half blocks (border
// 0x0F, bright white on black; window 0x1F). Inside the border:
//   row 0  "Item name: " and the name from column 15
//   row 1  "Cost: " and the price ("%.2Lf", no leading blanks) from column 15
//   row 2  "SysOp's Note:"
//   rows 3-6  the note lines; row 7 stays empty
#ifndef TESSELINK_VIEWER_ITEM_WINDOW_H_
#define TESSELINK_VIEWER_ITEM_WINDOW_H_

#include "invoice/invoice_view.h"
#include "screen/toolkit.h"

namespace tesselink {

// Shows the item of line `index` of `view` until a key is pressed (keys
// typed before the window opened are dropped first), then closes the window,
// leaving the screen as it was. An index that names no line of the invoice
// (Enter on the empty list of an invoice without lines) opens no window; so
// does a window the toolkit has no memory for.
void showItemDetail(WindowToolkit& toolkit, const InvoiceView& view, int index);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_ITEM_WINDOW_H_
