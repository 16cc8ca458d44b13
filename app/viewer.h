// The sales browser: the viewer's long-lived state, its start-up, the browse
// loop that turns the operator's keys into moves between invoices, item
// details and printouts, and the shutdown that hands back a clean screen.
//
// One Viewer is the whole program state; main() makes one, and every test
// makes its own over a headless toolkit. The viewer only ever reads the
// store's files: QZ.CNF, QZSALES.DAT and the CAT.nnn category files in the
// current directory.
#ifndef TESSELINK_APP_VIEWER_H_
#define TESSELINK_APP_VIEWER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/exit_status.h"
#include "app/invoice.h"
#include "app/invoice_summary.h"
#include "screen/toolkit.h"
#include "store/category.h"
#include "store/decimal_number.h"
#include "store/extended.h"
#include "store/file_stream.h"
#include "store/store_config.h"

namespace tesselink {

// The pick list's entries: one per invoice line and the empty end slot.
inline constexpr int kLineTextSlots = kMaxInvoiceLines + 1;

// Written to standard error, with no line end, when the sales file cannot be
// opened at start-up.
inline constexpr char kSalesFileMissingMessage[] = "QZSALES.DAT file not found.";

class Viewer {
 public:
  // `toolkit` must outlive the viewer. Builds the long-lived objects in
  // their order; touches no file and no screen. `access` is what every read
  // of a store file asks of it: by default a file that cannot be opened for
  // writing counts as missing; kReadable (--read-only) reads what can be read.
  explicit Viewer(WindowToolkit& toolkit, StoreAccess access = StoreAccess::kWritableRequired);

  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // The whole program, as main() and the tests run it. startUp(); then,
  // unless the sales file could not be opened, asks the toolkit's back end
  // whether it can be used; then browseAndShutDown(), hands the back end's
  // display back and asks whether it failed meanwhile. Returns the exit
  // status: kExitSalesFileMissing (its message written at start-up, before
  // the back end is asked); kExitUsage, with "tesselink: " and the back
  // end's one-line reason on standard error, when it cannot be used (no
  // screen shown) or failed (after the display is handed back); else kExitOk.
  int run();

  // Start-up up to the first screen: empties lineTexts, creates the current
  // Category and currentInvoice, reads QZ.CNF, the invoice count and invoice
  // 0. Returns false when the sales file cannot be opened; the message has
  // then been written and the program must end with exit code 1. No window
  // has been opened either way.
  bool startUp();

  // Clears the screen to black, runs the browse loop until Esc, then closes
  // every window, shows the cursor and clears the screen to light grey with
  // the cursor in the top-left corner. Returns the exit code, 0.
  int browseAndShutDown();

  // Opens mainWindow, draws the invoice and hands its lines to the pick list
  // until the operator leaves.
  void browseInvoices();

  // Sets invoiceCount from the first two bytes of QZSALES.DAT (a shorter file
  // gives what it has over 0). False, after clearing the screen to 0x1F and
  // writing the message to standard error, when the file cannot be opened
  // (with storeAccess: by default a file that cannot be opened for writing
  // cannot be opened).
  bool readInvoiceCount();

  // Reads record n into currentInvoice, then resolves its lines. The file is
  // opened and closed around the read. When it cannot be opened, or the
  // record lies wholly behind the end of the file, currentInvoice keeps the
  // invoice it held. A record cut short by the end of the file is completed
  // with zero bytes, so no screen mixes two invoices.
  void loadInvoice(std::uint16_t n);

  // Copies the catalogue item of each invoice line into lineItems, loading
  // the line's category file afresh for every line.
  void resolveInvoiceLines();

  // Fills mainWindow with currentInvoice: header, payment and card fields,
  // key help, column header and the subtotal, tax and stored total. Sets
  // one lineTexts entry per line (listLineText) and empties the slots from
  // lineCount on, so slot lineCount ends the list; keeps the invoice's
  // totals and payment texts for the printout. Touches no file.
  void drawInvoice();

  // Shows the catalogue entry of invoice line `index` (name, price, the
  // four note lines) in a window over screen rows 9 to 18 until a key is
  // pressed, then closes it, leaving the screen as it was. An index that
  // names no line of the invoice (Enter on the empty list of an invoice
  // without lines) opens no window.
  void showItemDetail(int index);

  // Hands currentInvoice to the print spooler as one page (invoicePage)
  // with the values of the last drawInvoice; the screen is not touched and
  // the page is dropped quietly when no printer can be reached.
  void printInvoice();

  // The long-lived objects, in their construction order. Public so that
  // tests can look at the state; only the operations above change it.
  WindowToolkit& toolkit;
  const StoreAccess storeAccess;
  FileStream salesStream;
  FileStream categoryStream;
  StoreConfig storeConfig;
  std::array<CatalogItem, kMaxInvoiceLines> lineItems{};
  std::unique_ptr<Category> currentCategory;
  std::unique_ptr<Invoice> currentInvoice;
  std::uint16_t invoiceCount = 0;
  std::uint16_t currentInvoiceIndex = 0;
  std::array<std::string, kLineTextSlots> lineTexts;  // "" is an empty slot
  WindowHandle mainWindow = 0;
  KeyCode lastKey = 0;

  // What the last drawInvoice computed, kept for the printout.
  DecimalNumber subtotalAmount;
  DecimalNumber taxAmount;
  Extended subtotalValue = 0;
  Extended taxValue = 0;
  Extended totalValue = 0;
  std::string paymentText;     // at most 79 characters
  std::string expirationText;  // set only for a card invoice

 private:
  // True when the pick list just returned without ever showing its window.
  bool listCouldNotOpen() const;
  // The kept values of the last drawInvoice, and their keeping.
  InvoiceTotals keptTotals() const;
  void keepTotals(const InvoiceTotals& totals);
};

}  // namespace tesselink

#endif  // TESSELINK_APP_VIEWER_H_
