// The sales browser: the viewer's long-lived state, its start-up, the browse
// loop that turns the operator's keys into moves between invoices, item
// details and printouts, and the shutdown that hands back a clean screen.
//
// One Viewer is the whole program state of the viewer; the program makes
// one, and every test makes its own over a headless toolkit. The viewer only
// ever reads the store's files: QZ.CNF, QZSALES.DAT and the CAT.nnn category
// files in the current directory.
//
// What the screen shows of an invoice is its InvoiceView, made at every
// draw; the invoice screen, the item window and the printout are views over
// it (viewer/invoice_screen.h, viewer/item_window.h, viewer/printout.h).
#ifndef TESSELINK_VIEWER_VIEWER_H_
#define TESSELINK_VIEWER_VIEWER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "invoice/invoice_view.h"
#include "sales/invoice.h"
#include "sales/invoice_lines.h"
#include "screen/toolkit.h"
#include "store/category.h"
#include "store/file_stream.h"
#include "store/store_config.h"
#include "viewer/invoice_screen.h"
#include "viewer/print_queue.h"
#include "viewer/printout.h"

namespace tesselink {

// The attribute of the item list's bar, yellow on black: the one line that a
// terminal without colours shows in reverse video.
inline constexpr std::uint8_t kViewerBarAttr = 0x0E;

class Viewer {
 public:
  // How the viewer's run ended.
  enum class Ending {
    kLeft,              // the operator left with Esc
    kSalesFileMissing,  // the sales file could not be opened; its message is written
    kNoScreen,          // the back end cannot be used: no screen was shown
    kScreenLost,        // the back end failed while browsing; the display is handed back
  };

  // `toolkit` must outlive the viewer. Builds the long-lived objects in
  // their order; touches no file and no screen. `access` is what every read
  // of a store file asks of it: by default a file that cannot be opened for
  // writing counts as missing; kReadable (--read-only) reads what can be read.
  // The viewer's printouts become the toolkit's key wait task
  // (viewer/print_queue.h) for the viewer's life.
  explicit Viewer(WindowToolkit& toolkit, StoreAccess access = StoreAccess::kWritableRequired);
  // Lets the printouts still under way go (PrintQueue::letGo).
  ~Viewer();

  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // The whole viewer, as the program and the tests run it: startUp();
  // then, unless the sales file could not be opened, asks the toolkit's
  // back end whether it can be used; then browseAndShutDown(), hands the
  // back end's display back and asks whether it failed meanwhile. For
  // kNoScreen and kScreenLost, `*why` (when not null) is the back end's
  // one-line reason.
  Ending run(std::string* why = nullptr);

  // Start-up up to the first screen: empties lineTexts, creates the current
  // Category and currentInvoice, reads QZ.CNF, the invoice count and invoice
  // 0. Returns false when the sales file cannot be opened; the message has
  // then been written and the program must end with exit code 1. The only
  // thing shown is the message's screen, cleared to 0x1F; no window has been
  // opened either way.
  bool startUp();

  // Clears the screen to black, runs the browse loop until Esc, then closes
  // every window, shows the cursor and clears the screen to light grey with
  // the cursor in the top-left corner. Returns the exit code, 0.
  int browseAndShutDown();

  // Opens mainWindow, draws the invoice and hands its lines to the pick list
  // until the operator leaves.
  void browseInvoices();

  // The first two steps of the browse loop: mainWindow over the whole
  // screen with its title.
  void openMainWindow();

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

  // Makes record `index` the current invoice: sets currentInvoiceIndex and
  // loads it. The next drawInvoice shows it.
  void goToInvoice(std::uint16_t index);

  // Copies the catalogue item of each invoice line into lineItems, loading
  // the line's category file afresh for every line.
  void resolveInvoiceLines();

  // Makes the view of currentInvoice (its totals and texts, kept for the
  // printout), draws it into mainWindow (drawInvoiceScreen) and sets the
  // list's entries (setListEntries). Touches no file.
  void drawInvoice();

  // The item window of invoice line `index` (showItemDetail).
  void showItemDetail(int index);

  // Hands the invoice last drawn to the print spooler as one page
  // (invoicePage in the print encoding) and returns at once: the page is
  // fed to lp, and lp reaped, in the key waits that follow. The screen is
  // not touched; a print that fails is told in a window at the key wait
  // where it is noticed (viewer/print_queue.h).
  void printInvoice();

  // How the printouts write the store's texts: UTF-8 unless set otherwise.
  void setPrintEncoding(PrintEncoding encoding) { printEncoding_ = encoding; }
  PrintEncoding printEncoding() const { return printEncoding_; }
  // The printouts under way.
  const PrintQueue& printing() const { return printing_; }

  // What the viewer holds, for the program and the tests to look at.
  const InvoiceView& shownInvoice() const { return shown_; }  // as last drawn
  const Invoice& currentInvoice() const { return *currentInvoice_; }
  const LineItems& lineItems() const { return lineItems_; }
  const LineTexts& lineTexts() const { return lineTexts_; }
  const StoreConfig& storeConfig() const { return storeConfig_; }
  std::uint16_t invoiceCount() const { return invoiceCount_; }
  std::uint16_t currentInvoiceIndex() const { return currentInvoiceIndex_; }
  WindowHandle mainWindow() const { return mainWindow_; }

 private:
  // The long-lived objects, in their construction order.
  WindowToolkit& toolkit_;
  const StoreAccess storeAccess_;
  FileStream salesStream_;
  FileStream categoryStream_;
  StoreConfig storeConfig_;
  LineItems lineItems_{};
  std::unique_ptr<Category> currentCategory_;
  std::unique_ptr<Invoice> currentInvoice_;
  std::uint16_t invoiceCount_ = 0;
  std::uint16_t currentInvoiceIndex_ = 0;
  LineTexts lineTexts_;
  WindowHandle mainWindow_ = 0;
  KeyCode lastKey_ = 0;

  // What the last drawInvoice showed, kept for the printout.
  InvoiceView shown_;

  PrintEncoding printEncoding_ = PrintEncoding::kUtf8;
  PrintQueue printing_;
};

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_VIEWER_H_
