#include "app/viewer.h"

#include <cstdio>

#include "picklist/pick_list.h"

namespace tesselink {

namespace {

// Where the browse loop shows the invoice's lines: screen rows 9 to 17 over
// the full 75 columns between the main window's borders, no border of its own.
constexpr std::int16_t kListTop = 9;
constexpr std::int16_t kListLeft = 3;
constexpr std::int16_t kListBottom = 17;
constexpr std::int16_t kListRight = 77;
constexpr std::int16_t kListAttr = 0x31;  // blue on cyan
constexpr std::int16_t kBarAttr = 0x0E;   // yellow on black

constexpr std::uint8_t kMainAttr = 0x1F;   // bright white on blue
constexpr std::uint8_t kTitleAttr = 0x0C;  // light red on black
constexpr char kTitle[] = "Tesselink by Halvik";

// Tells the operator, in one line on standard error, why the viewer could
// not go on with its back end.
int endWithoutScreen(const std::string& why) {
  std::fprintf(stderr, "tesselink: %s\n", why.c_str());
  return kExitUsage;
}

}  // namespace

bool Viewer::listCouldNotOpen() const {
  // The list leaves 0 when it ended on F2, PgUp or PgDn and 1 on Esc; any
  // other code is the reason it could not be shown (an entry too wide, or
  // its window could not be opened).
  const std::uint16_t code = toolkit.toolkitError();
  return code != kToolkitOk && code != kToolkitEscPressed;
}

Viewer::Viewer(WindowToolkit& toolkit, StoreAccess access) : toolkit(toolkit), storeAccess(access) {}

int Viewer::run() {
  // Start-up touches no screen, so the message of a missing sales file
  // lands on the operator's own screen, with or without a terminal.
  if (!startUp()) return kExitSalesFileMissing;
  ScreenBackend& backend = toolkit.backend();
  std::string why;
  if (!backend.usable(&why)) return endWithoutScreen(why);
  const int status = browseAndShutDown();
  backend.shutdown();
  // A lost terminal (input ended, or it could not be taken) reads every key
  // as Esc, so the loop has left; say so rather than end as if asked.
  if (backend.failed()) return endWithoutScreen(backend.failure());
  return status;
}

bool Viewer::startUp() {
  for (std::string& text : lineTexts) text.clear();
  currentCategory = std::make_unique<Category>();
  currentInvoice = std::make_unique<Invoice>();  // zeroed: an empty invoice until a load fills it
  readConfig(storeConfig, storeAccess);
  if (!readInvoiceCount()) return false;
  loadInvoice(0);
  currentInvoiceIndex = 0;
  return true;
}

int Viewer::browseAndShutDown() {
  toolkit.clearScreen(0x00);
  browseInvoices();
  toolkit.closeAllWindows();
  toolkit.showTextCursor();
  toolkit.clearScreen(0x07);
  return 0;
}

void Viewer::browseInvoices() {
  mainWindow = toolkit.openWindow(0, 0, kScreenRows - 1, kScreenColumns - 1, kBoxDouble,
                                  kMainAttr, kMainAttr);
  toolkit.setWindowTitle(kTitle, kTitleCentred, kTitleAttr);

  bool redraw = true;
  for (;;) {
    if (redraw) drawInvoice();
    redraw = false;
    toolkit.hideTextCursor();

    // The list ends at the first empty slot; slot lineCount is always empty.
    std::array<const char*, kLineTextSlots> items{};
    for (int i = 0; i < kLineTextSlots && !lineTexts[i].empty(); ++i) items[i] = lineTexts[i].c_str();

    const std::int16_t choice = pickList(toolkit, lastKey, kListTop, kListLeft, kListBottom,
                                         kListRight, kBoxNone, kListAttr, kListAttr, kBarAttr,
                                         items.data(), 0);
    if (choice >= 0) {
      showItemDetail(choice);
      continue;
    }
    KeyCode key = lastKey;
    if (listCouldNotOpen()) {
      // lastKey then still holds the key of an earlier return, and acting on
      // it again would repeat that move forever. Take the operator's next key
      // instead; keys other than those that leave the list are ignored.
      key = toolkit.readKey();
      if (!isPickListLeavingKey(key)) continue;
    }
    switch (key) {
      case kKeyF2:
        printInvoice();
        break;
      case kKeyPgUp:
        if (currentInvoiceIndex > 0) {
          --currentInvoiceIndex;
          loadInvoice(currentInvoiceIndex);
          redraw = true;
        }
        break;
      case kKeyPgDn:
        if (currentInvoiceIndex + 1 < invoiceCount) {
          ++currentInvoiceIndex;
          loadInvoice(currentInvoiceIndex);
          redraw = true;
        }
        break;
      default:  // Esc, and any key the list ended on without naming it
        return;
    }
  }
}

}  // namespace tesselink
