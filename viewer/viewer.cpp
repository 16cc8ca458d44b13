#include "viewer/viewer.h"

#include <unistd.h>

#include <variant>

#include "invoice/invoice_search.h"
#include "picklist/pick_list.h"
#include "picklist/pick_list_call.h"
#include "sales/sales_file.h"
#include "sales/store_pass.h"
#include "viewer/help_window.h"
#include "viewer/item_window.h"
#include "viewer/prompt_window.h"
#include "viewer/totals_window.h"
#include "viewer/unwritable_files.h"

namespace tesselink {

namespace {

// Where the browse loop shows the invoice's lines: screen rows 9 to 17 over
// the full 75 columns between the main window's borders, no border of its
// own, in blue on cyan with the bar in yellow on black.
constexpr PickListWindow kListWindow{9, 3, 17, 77, kBoxNone, 0x31, 0x31, kViewerBarAttr};

constexpr int kListRows = kListWindow.bottom - kListWindow.top + 1;

// The go-to window over the middle of the screen: the position, then the
// field, which holds a number or a '#' and a place, of eleven characters at
// most (a number past 4,294,967,295 is none an invoice has).
constexpr PromptPlace kGoToPlace{10, 23, 13, 56, "Go to"};
constexpr std::size_t kGoToLength = 11;
// The find window over the whole width, one row: "Find: " and a text of up
// to 63 characters, or "Not found: " and that text.
constexpr PromptPlace kFindPlace{11, 1, 13, 78, "Find"};
constexpr std::size_t kFindLength = 63;

constexpr std::uint8_t kMainAttr = 0x1F;   // bright white on blue
constexpr std::uint8_t kTitleAttr = 0x0C;  // light red on black
constexpr char kTitle[] = "Tesselink by Halvik";

}  // namespace

// The item list's rows as the screen showed them at the last key wait: the
// key that ended the list was read there, so they are what the operator
// saw when asking for a window. Each turn hands on to `next`.
class Viewer::ShownList final : public KeyWaitTask {
 public:
  explicit ShownList(KeyWaitTask& next) : next_(next) {}

  WakeUp takeTurn(WindowToolkit& toolkit) override {
    for (int row = 0; row < kListRows; ++row) rows_[row] = toolkit.screen()[kListWindow.top + row];
    return next_.takeTurn(toolkit);
  }

  const std::array<ScreenRow, kListRows>& rows() const { return rows_; }

 private:
  KeyWaitTask& next_;
  std::array<ScreenRow, kListRows> rows_{};
};

// A window without a border over the list's place holding the rows the
// list last showed, for as long as the object lives; closing it gives back
// the invoice screen beneath as it was. Nothing shows when it cannot open.
class Viewer::ListBackdrop {
 public:
  ListBackdrop(WindowToolkit& toolkit, const ShownList& shown) : toolkit_(toolkit) {
    opened_ = toolkit_.openWindow(kListWindow.top, kListWindow.left, kListWindow.bottom, kListWindow.right, kBoxNone,
                                  kListWindow.windowAttr, kListWindow.windowAttr) != 0;
    if (!opened_) return;
    for (int row = 0; row < kListRows; ++row) {
      for (int column = kListWindow.left; column <= kListWindow.right; ++column) {
        const Cell& cell = shown.rows()[row][column];
        toolkit_.printChar(row, column - kListWindow.left, cell.attribute, cell.character);
      }
    }
  }
  ~ListBackdrop() {
    if (opened_) toolkit_.closeWindow();
  }
  ListBackdrop(const ListBackdrop&) = delete;
  ListBackdrop& operator=(const ListBackdrop&) = delete;

 private:
  WindowToolkit& toolkit_;
  bool opened_ = false;
};

Viewer::Viewer(WindowToolkit& toolkit, StoreAccess access)
    : toolkit_(toolkit), storeAccess_(access), shownList_(std::make_unique<ShownList>(printing_)) {
  toolkit_.setKeyWaitTask(shownList_.get());
}

Viewer::~Viewer() {
  if (toolkit_.keyWaitTask() == shownList_.get()) toolkit_.setKeyWaitTask(nullptr);
  printing_.letGo();
}

Result<Viewer::Ending> Viewer::run() {
  // Start-up draws nothing that is shown before the first key wait, so the
  // message of a missing sales file lands on the operator's own screen, with
  // or without a terminal.
  if (!startUp()) return Ending::kSalesFileMissing;
  return showAndBrowse();
}

Result<Viewer::Ending> Viewer::showAndBrowse() {
  ScreenBackend& backend = toolkit_.backend();
  if (Status usable = backend.usable(); !usable) return usable;
  browseAndShutDown();
  // Nothing waits for a printout on the way out: lp goes on by itself.
  printing_.letGo();
  backend.shutdown();
  // A lost terminal (input ended, or it could not be taken) reads every key
  // as Esc, so the loop has left; say so rather than end as if asked.
  if (Status lost = backend.failure(); !lost) return lost;
  return Ending::kLeft;
}

bool Viewer::startUp() {
  for (std::string& text : lineTexts_) text.clear();
  currentCategory_ = std::make_unique<Category>();
  currentInvoice_ = std::make_unique<Invoice>();  // zeroed: an empty invoice until a load fills it
  readConfig(storeConfig_, storeAccess_);
  if (!readInvoiceCount()) return false;
  if (storeAccess_ == StoreAccess::kWritableRequired) {
    unwritableFiles_ = unwritableStoreFiles(storeFiles_ ? *storeFiles_ : listStoreFiles("."));
  }
  loadInvoice(0);
  currentInvoiceIndex_ = 0;
  return true;
}

int Viewer::browseAndShutDown() {
  toolkit_.clearScreen(0x00);
  browseInvoices();
  toolkit_.closeAllWindows();
  toolkit_.showTextCursor();
  toolkit_.clearScreen(0x07);
  return 0;
}

void Viewer::openMainWindow() {
  mainWindow_ = toolkit_.openWindow(0, 0, kScreenRows - 1, kScreenColumns - 1, kBoxDouble, kMainAttr, kMainAttr);
  toolkit_.setWindowTitle(kTitle, kTitleCentred, kTitleAttr);
}

void Viewer::browseInvoices() {
  openMainWindow();
  if (invoiceCount_ == 0) return browseEmptyStore();

  bool redraw = true;
  for (;;) {
    if (redraw) drawInvoice();
    redraw = false;
    tellUnwritableFiles();
    toolkit_.hideTextCursor();

    // The list ends at the first empty slot; slot lineCount is always empty.
    // A click on a key help label acts as its key.
    const PickResult result =
        pickEntry(toolkit_, lastKey_, kListWindow, lineTexts_, 0, {}, kBrowseKeys, keyHelpLabelKey);
    if (const auto* chosen = std::get_if<PickChosen>(&result)) {
      showItemDetail(chosen->index);
      continue;
    }
    KeyCode key = 0;
    if (const auto* left = std::get_if<PickLeft>(&result)) {
      key = left->key;
    } else {
      // The list could not be shown, so it read no key and lastKey still
      // holds that of an earlier return; acting on it again would repeat
      // that move forever. Take the operator's next key instead; keys other
      // than those that leave the list are ignored.
      key = toolkit_.readKey();
      if (!isPickListLeavingKey(key, kBrowseKeys)) continue;
    }
    switch (key) {
      case kKeyF2: printInvoice(); break;
      case kKeyPgUp:
        if (currentInvoiceIndex_ > 0) {
          goToInvoice(static_cast<std::uint16_t>(currentInvoiceIndex_ - 1));
          redraw = true;
        }
        break;
      case kKeyPgDn:
        if (currentInvoiceIndex_ + 1 < invoiceCount_) {
          goToInvoice(static_cast<std::uint16_t>(currentInvoiceIndex_ + 1));
          redraw = true;
        }
        break;
      case kKeyEsc:
      case kKeyF10: return;
      default:
        if (!isPickListLeavingKey(key, kBrowseKeys)) return;  // any key the list ended on without naming it
        redraw = actOnBrowseKey(key);
        break;
    }
  }
}

bool Viewer::actOnBrowseKey(KeyCode key) {
  switch (key) {
    case kKeyF1: showHelp(toolkit_, whereText()); return false;
    case kKeyF5:
    case kKeyCtrlG: return goToPrompt();
    case kKeyF3:
    case kKeyCtrlF: return findPrompt();
    case kKeyShiftF3: return lastSearch_.empty() ? findPrompt() : findAgain();
    case kKeyF4: showTotals(toolkit_, storeAccess_); return false;
    case kKeyCtrlHome:
    case kKeyCtrlPgUp: return moveTo(0);
    case kKeyCtrlEnd:
    case kKeyCtrlPgDn: return moveTo(static_cast<std::uint16_t>(invoiceCount_ - 1));
    case kKeyCtrlL: toolkit_.backend().repaintAll(); return false;
    default: return false;
  }
}

bool Viewer::moveTo(std::uint16_t index) {
  if (index == currentInvoiceIndex_) return false;
  goToInvoice(index);
  return true;
}

bool Viewer::goToPrompt() {
  const ListBackdrop list(toolkit_, *shownList_);
  PromptWindow window(toolkit_, kGoToPlace, positionText());
  const std::optional<std::string> typed =
      window.readLine("Invoice #:", lastGoTo_, kGoToLength, FieldCharacters::kInvoiceChoice);
  if (!typed || typed->empty() || *typed == "#") return false;
  lastGoTo_ = *typed;
  // The field holds digits alone, after a '#' for a place: at most eleven,
  // so the value fits 64 bits; one above what a record holds names none.
  const bool place = typed->front() == '#';
  std::uint64_t value = 0;
  for (const char digit : std::string_view(*typed).substr(place ? 1 : 0)) value = value * 10 + (digit - '0');
  std::optional<std::uint16_t> found;
  if (place) {
    // A place behind the end of a sales file shorter than its count holds
    // no invoice either.
    salesStream_.openExisting(kSalesFileName, storeAccess_);
    const std::uint16_t held = countedRecordsHeld(salesStream_, invoiceCount_);
    salesStream_.close();
    if (value <= held) found = recordAtPlace(static_cast<std::uint32_t>(value), held);
  } else if (value <= UINT32_MAX) {
    found = findNumber(static_cast<std::uint32_t>(value), currentInvoiceIndex_);
  }
  if (!found) {
    window.tell("No invoice " + *typed + ".");
    return false;
  }
  window.close();
  return moveTo(*found);
}

bool Viewer::findPrompt() {
  const ListBackdrop list(toolkit_, *shownList_);
  PromptWindow window(toolkit_, kFindPlace);
  const std::optional<std::string> typed =
      window.readLine("Find:", lastSearch_, kFindLength, FieldCharacters::kAnyText);
  if (!typed || typed->empty()) return false;
  lastSearch_ = *typed;
  const std::optional<std::uint16_t> found = findText(lastSearch_);
  if (!found) {
    window.tell("Not found: " + lastSearch_);
    return false;
  }
  window.close();
  return moveTo(*found);
}

bool Viewer::findAgain() {
  const std::optional<std::uint16_t> found = findText(lastSearch_);
  if (!found) {
    const ListBackdrop list(toolkit_, *shownList_);
    PromptWindow window(toolkit_, kFindPlace);
    window.tell("Not found: " + lastSearch_);
    return false;
  }
  return moveTo(*found);
}

void Viewer::tellUnwritableFiles() {
  if (unwritableFiles_.empty()) return;
  showUnwritableFiles(toolkit_, unwritableFiles_);
  unwritableFiles_.clear();
}

void Viewer::browseEmptyStore() {
  // Nothing to list, move to, print or find: the keys that act are those
  // of the help, the totals (which say there is nothing to count), the
  // repaint, Esc and F10.
  drawEmptyStoreScreen(toolkit_, mainWindow_);
  toolkit_.hideTextCursor();
  tellUnwritableFiles();
  for (;;) {
    KeyCode key = toolkit_.readKey();
    if (const std::optional<MouseEvent> mouse = mouseEventOf(key)) {
      key = isMouseClick(key) ? keyHelpLabelKey(mouse->row, mouse->column) : 0;
    }
    if (key == kKeyEsc || key == kKeyF10) return;
    if (key == kKeyF1) showHelp(toolkit_, whereText());
    if (key == kKeyF4) showTotals(toolkit_, storeAccess_);
    if (key == kKeyCtrlL) toolkit_.backend().repaintAll();
  }
}

std::optional<std::uint16_t> Viewer::findNumber(std::uint32_t number, std::uint16_t start) {
  StorePass pass(".", storeAccess_, StorePass::SalesFileOnly{});
  if (!pass.salesOpened()) return std::nullopt;
  return findInvoiceNumber(pass, number, start);
}

std::optional<std::uint16_t> Viewer::findText(std::string_view text) {
  if (invoiceCount_ == 0) return std::nullopt;
  StorePass pass(".", storeAccess_);
  if (!pass.salesOpened()) return std::nullopt;
  const auto next = static_cast<std::uint16_t>((currentInvoiceIndex_ + 1) % invoiceCount_);
  return findInvoiceText(pass, InvoiceTextSearch(text), next);
}

std::string Viewer::positionText() const { return invoicePositionText(currentInvoiceIndex_, invoiceCount_); }

std::string Viewer::whereText() const {
  if (invoiceCount_ == 0) return kEmptyStoreText;
  return positionText() + ": " + lineCountText(shown_.lineCount, kListRows);
}

std::string Viewer::salesFileMissingText() const {
  std::string text = kSalesFileMissingMessage;
  // The rule that reads a file it may not write as missing would hide why
  // the store does not show; the message stands, and a line of its own
  // tells why and what views the store.
  const bool writeRefused = storeAccess_ == StoreAccess::kWritableRequired && readableButNotWritable(kSalesFileName);
  // A terminal's shell writes its prompt where the message ends; elsewhere
  // (a file, a pipe) the message is its own bytes.
  if (writeRefused || ::isatty(STDERR_FILENO) == 1) text += '\n';
  if (writeRefused) {
    text += "tesselink: ";
    text += kSalesFileName;
    text += " is there but cannot be written; -r (--read-only) views it.\n";
  }
  return text;
}

bool Viewer::readInvoiceCount() {
  if (!salesStream_.openExisting(kSalesFileName, storeAccess_)) {
    // Written past the toolkit, straight to standard error, so it lands on
    // whatever the terminal shows and stays readable after the program ends.
    toolkit_.clearScreen(0x1F);
    const std::string message = salesFileMissingText();
    const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
    (void)written;  // nothing more can be told when standard error fails
    return false;
  }
  invoiceCount_ = tesselink::readInvoiceCount(salesStream_);
  salesStream_.close();
  return true;
}

void Viewer::loadInvoice(std::uint16_t n) {
  // A failed open leaves the stream reading nothing.
  salesStream_.openExisting(kSalesFileName, storeAccess_);
  readInvoiceRecord(salesStream_, n, *currentInvoice_);
  salesStream_.close();
  resolveInvoiceLines();
}

void Viewer::goToInvoice(std::uint16_t index) {
  currentInvoiceIndex_ = index;
  loadInvoice(index);
}

void Viewer::resolveInvoiceLines() {
  tesselink::resolveInvoiceLines(*currentInvoice_, categoryStream_, storeConfig_, *currentCategory_, lineItems_,
                                 storeAccess_);
}

void Viewer::drawInvoice() {
  shown_ = makeInvoiceView(*currentInvoice_, lineItems_, storeConfig_);
  drawInvoiceScreen(toolkit_, mainWindow_, shown_);
  setListEntries(shown_, lineTexts_);
}

void Viewer::showItemDetail(int index) { tesselink::showItemDetail(toolkit_, shown_, index); }

void Viewer::printInvoice() { printing_.print(invoicePage(shown_, printEncoding_, cardNumbers_)); }

}  // namespace tesselink
