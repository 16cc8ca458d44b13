// The invoice screen: one invoice drawn into the main window, and the
// entries of its item list.
//
// Positions are (row, column) inside the main window's border; labels in
// 0x1F (bright white on blue), values in 0x1E (yellow on blue):
//   row 0       INVOICE #: and the number, Date: and the date
//   rows 1-4    Name:, Address:, the city line, Phone:
//   rows 4-6    Credit Card:, Card #:, Expiration Date: (card invoices only)
//   row 5       Payment:
//   row 7       the column header over the item list (0x1C)
//   rows 8-16   the item list, which the pick list draws over the window
//   rows 17-19  Subtotal:, Tax: and Total:, the stored total
//   rows 21-22  the key help
#ifndef TESSELINK_VIEWER_INVOICE_SCREEN_H_
#define TESSELINK_VIEWER_INVOICE_SCREEN_H_

#include <array>
#include <string>

#include "invoice/invoice_view.h"
#include "screen/toolkit.h"

namespace tesselink {

// The pick list's entries: one per invoice line and the empty end slot.
inline constexpr int kLineTextSlots = kMaxInvoiceLines + 1;
using LineTexts = std::array<std::string, kLineTextSlots>;  // "" is an empty slot

// Activates `mainWindow`, clears it in its own attribute and draws `view`:
// the header, payment and card fields, the key help, the column header and
// the subtotal, tax and stored total. Every text goes through a buffer of
// 79 characters and is cut at the window's edge.
void drawInvoiceScreen(WindowToolkit& toolkit, WindowHandle mainWindow, const InvoiceView& view);

// What a store without invoices shows in the list's place.
inline constexpr char kEmptyStoreText[] = "No invoices in QZSALES.DAT.";

// The screen of a sales file that holds no invoice (its invoiceCount 0):
// activates `mainWindow`, clears it and draws every label of the invoice
// screen but the card's, with no value, and kEmptyStoreText in the list's
// place (row 8, from column 3, in 0x1E), where an invoice's first list
// line shows its text.
void drawEmptyStoreScreen(WindowToolkit& toolkit, WindowHandle mainWindow);

// The key that a click on screen cell (row, column) of the invoice screen,
// or of the empty store's, stands for: a key help label's key
// ("[PgUp] - Previous Record" PgUp, "[PgDn] - Next Record" PgDn,
// "[F2] - Print Record" F2, "[ESC] - Quit" Esc), anywhere on the label;
// 0 for every other cell. The main window lies over the whole screen, so
// its row r is screen row r + 1, on 24 rows as on 25.
KeyCode keyHelpLabelKey(int row, int column);

// Sets slot i of `lineTexts` to the list text of line i (listLineText) for
// every line of `view`, and empties every slot from its line count on, so
// slot lineCount ends the list.
void setListEntries(const InvoiceView& view, LineTexts& lineTexts);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_INVOICE_SCREEN_H_
