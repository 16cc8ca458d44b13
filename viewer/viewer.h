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
//
// Beside the keys of the specified screen, the browse loop takes keys that
// the list would ignore, each acting through a window over the invoice
// screen that is closed before the invoice is drawn again, so the screen's
// own cells never change (kBrowseKeys):
//   F1               the help window (viewer/help_window.h)
//   F5, Ctrl-G       go to: "Invoice #:", a number (the first invoice from
//                    the current one on, wrapping, whose number it is) or
//                    "#" and a place counted from 1; "No invoice N." when
//                    there is none, and the invoice shown stays; the window
//                    opens with the last text asked for, selected
//   F3, Ctrl-F       find: "Find:", a text (the next invoice after the
//                    current one, wrapping, in which it occurs, as
//                    invoice/invoice_search.h says); the window opens with
//                    the last text searched, selected; "Not found: TEXT"
//   Shift-F3         the last search again without the window, or the find
//                    window when there was none
//   F4               the store's totals per month (viewer/totals_window.h)
//   Ctrl-Home, Ctrl-PgUp  the first invoice; Ctrl-End, Ctrl-PgDn  the last
//   Ctrl-L           the whole screen sent to the terminal again
//   F10              leave, as Esc does (as in mc and htop)
// The mouse, where the terminal reports it: the wheel moves the list's bar
// as Up and Down do, a click on a list line moves the bar there, and a
// click on the line under the bar or a double click opens the line's item
// window (the pick list's mouse); a click on a key help label acts as its
// key (keyHelpLabelKey). A click closes every window that a key closes,
// the find and go-to windows as Esc does.
// A sales file without invoices shows the empty screen
// (drawEmptyStoreScreen) and takes only Esc, F10, F1, F4 and Ctrl-L, and a
// click on "[ESC] - Quit".
#ifndef TESSELINK_VIEWER_VIEWER_H_
#define TESSELINK_VIEWER_VIEWER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "invoice/invoice_view.h"
#include "sales/invoice.h"
#include "sales/invoice_lines.h"
#include "screen/toolkit.h"
#include "store/category.h"
#include "store/file_stream.h"
#include "store/store_config.h"
#include "store/store_files.h"
#include "viewer/invoice_screen.h"
#include "viewer/print_queue.h"
#include "viewer/printout.h"

namespace tesselink {

// The attribute of the item list's bar, yellow on black: the one line that a
// terminal without colours shows in reverse video.
inline constexpr std::uint8_t kViewerBarAttr = 0x0E;

// The keys that leave the item list for the browse loop beside the list's
// own (Esc, F2, PgUp, PgDn).
inline constexpr std::array<KeyCode, 13> kBrowseKeys = {
    kKeyF1,       kKeyF5,      kKeyCtrlG,    kKeyF3,       kKeyCtrlF, kKeyShiftF3, kKeyF4,
    kKeyCtrlHome, kKeyCtrlEnd, kKeyCtrlPgUp, kKeyCtrlPgDn, kKeyCtrlL, kKeyF10,
};

class Viewer {
 public:
  // How the viewer's run ended, when its screen served to the end.
  enum class Ending {
    kLeft,              // the operator left with Esc or F10
    kSalesFileMissing,  // the sales file could not be opened; its message is written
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
  // back end's display back and asks whether it failed meanwhile. A failure,
  // with the back end's one-line reason, when the back end cannot be used
  // (no screen was shown) or failed while browsing (the display is handed
  // back).
  Result<Ending> run();

  // run() after startUp(), for a program that moves to another invoice in
  // between (goToInvoice): asks the back end whether it can be used, then
  // browseAndShutDown(), hands the display back and asks whether it failed.
  // REQUIRES: startUp() returned true.
  Result<Ending> showAndBrowse();

  // Start-up up to the first screen: empties lineTexts, creates the current
  // Category and currentInvoice, reads QZ.CNF, the invoice count and invoice
  // 0. With kWritableRequired it also notes the settings and category files
  // that are there but read as missing because they cannot be written
  // (unwritableStoreFiles), which the browse loop names once, in a window
  // over its first screen (viewer/unwritable_files.h). Returns false when the sales file cannot be opened; the message
  // has then been written and the program must end with exit code 1. The only thing shown is the message's screen,
  // cleared to 0x1F; no window has been opened either way.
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
  // writing salesFileMissingText() to standard error, when the file cannot
  // be opened (with storeAccess: by default a file that cannot be opened for
  // writing cannot be opened).
  bool readInvoiceCount();

  // What the viewer writes when the sales file cannot be opened: "QZSALES.DAT
  // file not found.", ended by a newline when standard error is a terminal;
  // when the default rule refused a file that is there and can be read, a
  // newline and "tesselink: QZSALES.DAT is there but cannot be written; -r
  // (--read-only) views it." and its newline.
  std::string salesFileMissingText() const;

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
  // How the printouts write card numbers: masked unless set otherwise.
  void setCardNumbers(CardNumbers cardNumbers) { cardNumbers_ = cardNumbers; }
  // The listing of the store's directory that the program made at start,
  // from which startUp names the files that cannot be written; without
  // one, startUp lists the directory itself.
  void setStoreFiles(StoreFiles files) { storeFiles_ = std::move(files); }
  // The printouts under way.
  const PrintQueue& printing() const { return printing_; }

  // The first record from `start` on, wrapping round, whose stored number
  // is `number`; the first after the current one, wrapping round (the
  // current one last), in which `text` occurs. The sales file is opened on
  // salesStream and closed around the pass. Nothing when there is none or
  // the file cannot be opened.
  std::optional<std::uint16_t> findNumber(std::uint32_t number, std::uint16_t start);
  std::optional<std::uint16_t> findText(std::string_view text);

  // The texts of where the operator is: "Invoice 1,234 of 65,535", and for
  // the help window's first line that with the invoice's line count.
  std::string positionText() const;
  std::string whereText() const;

  // What the viewer holds, for the program and the tests to look at.
  const InvoiceView& shownInvoice() const { return shown_; }  // as last drawn
  const Invoice& currentInvoice() const { return *currentInvoice_; }
  const LineItems& lineItems() const { return lineItems_; }
  const LineTexts& lineTexts() const { return lineTexts_; }
  const StoreConfig& storeConfig() const { return storeConfig_; }
  std::uint16_t invoiceCount() const { return invoiceCount_; }
  std::uint16_t currentInvoiceIndex() const { return currentInvoiceIndex_; }
  WindowHandle mainWindow() const { return mainWindow_; }
  StoreAccess storeAccess() const { return storeAccess_; }
  const std::string& lastSearch() const { return lastSearch_; }

 private:
  // The browse loop's own keys (kBrowseKeys); each returns whether the
  // current invoice changed, so that it is drawn again.
  bool actOnBrowseKey(KeyCode key);
  bool goToPrompt();
  bool findPrompt();
  bool findAgain();
  bool moveTo(std::uint16_t index);
  // The go-to and find windows open over the item list's rows as the
  // operator last saw them (ShownList), so the list stays in sight around
  // them, though the list itself has ended to let the browse loop act.
  class ShownList;
  class ListBackdrop;
  // The browse loop of a sales file without invoices.
  void browseEmptyStore();
  // The window naming the files read as missing, the first time only.
  void tellUnwritableFiles();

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
  CardNumbers cardNumbers_ = CardNumbers::kLastFour;
  PrintQueue printing_;
  // The toolkit's key wait task: keeps the list's rows, then hands the turn
  // to printing_.
  std::unique_ptr<ShownList> shownList_;

  // The text of the last find, which the find window opens with and
  // Shift-F3 looks for again; empty before the first.
  std::string lastSearch_;
  // The text last given to the go-to window, which it opens with.
  std::string lastGoTo_;
  // The store files read as missing though they are there, until the
  // first screen has named them.
  std::vector<std::string> unwritableFiles_;
  std::optional<StoreFiles> storeFiles_;
};

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_VIEWER_H_
