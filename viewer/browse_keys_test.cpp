// The browse loop's keys beyond the specified screen's: help, go to, find,
// find again, first and last, and the repaint, on the headless back end.
// Each case checks the invoice shown after its keys and the screen, cell
// for cell, once its windows have closed.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "screen/headless_backend.h"
#include "store/text_field.h"
#include "testing/viewer_fixtures.h"
#include "viewer/help_window.h"
#include "viewer/viewer.h"

namespace tesselink {
namespace {

using testing::addLine;
using testing::customerInvoice;
using testing::expectScreen;
using testing::item;
using testing::ScratchDirectory;
using testing::screenPicture;
using testing::ViewerRun;

// The store of these tests: CAT.000 and CAT.001, and six invoices
//   0  1000   Ana Lima, a claw hammer
//   1  1001   Ren\x82e Dubois, a card invoice, card 4929 1234 5678 9012
//   2  1002   Bo Berg, a garden hose (its item's name, nowhere else)
//   3  1001   \x8FSA NYSTR\x99M (capitals), the number of invoice 1 again
//   4  1004   Cy Dahl, 50 lines
//   5  99999  Ana Lima again
void writeBrowseStore() {
  // The files go into the current directory, so a test enters its scratch directory before calling
  // this.
  testing::writeSettings(testing::storeSettings());
  testing::writeCategory(0, {item("Claw hammer, 16 oz", 1000), item("Paint brush, 2 in", 250)});
  testing::writeCategory(1, {item("Garden hose, 50 ft", 2299)});
  // The accented name is split into two literals because e is a hexadecimal digit: written
  // together, \x82e would be read as a single escape. The S and M after the other escapes are not
  // hexadecimal digits, so those need no split.
  std::vector<Invoice> invoices = {
      customerInvoice(1000, "Ana Lima", "PA"),
      customerInvoice(1001,
                      "Ren\x82"
                      "e Dubois",
                      "NY"),
      customerInvoice(1002, "Bo Berg", "PA"),
      customerInvoice(1001, "\x8FSA NYSTR\x99M", "PA"),
      customerInvoice(1004, "Cy Dahl", "PA"),
      customerInvoice(99999, "Ana Lima", "PA"),
  };
  addLine(invoices[0], 0, 0, 1);
  invoices[1].paymentFlags = kPayCreditCard;
  setFieldText(invoices[1].cardNumber, "4929 1234 5678 9012");
  addLine(invoices[1], 0, 1, 2);
  // Category 1, item 0 is the garden hose. No other invoice has a line from category 1, so a
  // search for the hose can end only here.
  addLine(invoices[2], 1, 0, 1);
  // The lines alternate between the two items of category 0, so neighbouring rows of the long list
  // differ.
  for (int i = 0; i < kMaxInvoiceLines; ++i) addLine(invoices[4], 0, static_cast<std::uint16_t>(i % 2), 1);
  testing::writeSales(invoices);
}

// Typed text as the key decoder gives it: each byte its own key.
std::vector<KeyCode> typed(std::string_view text) {
  // Going through uint8_t keeps the code page 437 bytes positive: where char is signed, 0x82 would
  // otherwise be extended to -126 instead of giving key 130.
  std::vector<KeyCode> keys;
  for (const char byte : text) keys.push_back(static_cast<KeyCode>(static_cast<std::uint8_t>(byte)));
  return keys;
}

// Lets a case put special keys around typed text: F5, the four digits of "1002" and Enter become
// one list of six keys.
std::vector<KeyCode> join(std::initializer_list<std::vector<KeyCode>> parts) {
  std::vector<KeyCode> keys;
  for (const std::vector<KeyCode>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// A viewer run on the browse store: from invoice `start`, reached with
// PgDn, the keys, then Esc.
struct BrowseRun {
  BrowseRun(int start, const std::vector<KeyCode>& keys) : run({}) {
    for (int i = 0; i < start; ++i) run.backend.pushKeys({kKeyPgDn});
    firstWait = static_cast<std::size_t>(start);
    run.backend.pushKeys(keys);
    run.backend.pushKeys({kKeyEsc});
    ending = run.viewer.run();
  }
  // The screen shown at the last key wait, before the closing Esc.
  const ScreenBuffer& last() const { return run.backend.screens.back(); }
  // The screen and the cursor shown at the wait for the key after the
  // first `keys` keys from the start invoice on.
  const ScreenBuffer& after(std::size_t keys) const { return run.backend.screens.at(firstWait + keys); }
  const CursorState& cursorAfter(std::size_t keys) const { return run.backend.cursors.at(firstWait + keys); }
  // Whether a screen from the start invoice on showed `text`.
  bool showed(std::string_view text) const {
    for (std::size_t i = firstWait; i < run.backend.screens.size(); ++i) {
      for (int row = 0; row < kScreenRows; ++row) {
        if (screenText(run.backend.screens[i], row).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
  ViewerRun run;
  std::size_t firstWait = 0;
  Result<Viewer::Ending> ending = Viewer::Ending::kLeft;
};

// The screen of invoice `index` with its list, as PgDn brings it.
ScreenBuffer screenOf(int index) {
  // With no keys of its own the run ends on the start invoice, so the last screen is that invoice
  // as plain PgDn browsing draws it. The current directory must already hold the store.
  BrowseRun reference(index, {});
  return reference.last();
}

// The field shown is an index from 0, not an invoice number, and it also picks the reference
// screen, so it must lie between 0 and 5. An empty message means that no window text is looked
// for.
struct KeyCase {
  const char* what;
  int start;
  std::vector<KeyCode> keys;
  int shown;                 // the invoice shown after the keys
  const char* message = "";  // a text a window showed on the way
};

// The cases share one store on disk, but each gets a viewer of its own, so a case about the last
// search text has to make the earlier search itself.
void expectCases(const std::vector<KeyCase>& cases) {
  ScratchDirectory directory;
  writeBrowseStore();
  std::vector<ScreenBuffer> references;
  // One reference for each of the six invoices of writeBrowseStore(); a change in the number of
  // invoices there has to be made here too.
  for (int index = 0; index < 6; ++index) references.push_back(screenOf(index));
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const BrowseRun browse(c.start, c.keys);
    EXPECT_EQ(browse.ending, Viewer::Ending::kLeft);
    // A window left open would take the final Esc for itself, and the viewer would then ask for a
    // key that is not there. Zero exhausted reads show that Esc reached the browse loop.
    EXPECT_EQ(browse.run.backend.exhaustedReads(), 0) << "the keys ran out before Esc";
    EXPECT_EQ(browse.run.viewer.currentInvoiceIndex(), c.shown);
    // Every window is closed: the screen is the invoice's own, cell for cell.
    EXPECT_EQ(screenPicture(browse.last()), screenPicture(references[static_cast<std::size_t>(c.shown)]));
    if (*c.message != '\0') {
      EXPECT_TRUE(browse.showed(c.message)) << c.message;
    }
    // The entry fields of go to and find show a cursor; it must be hidden again once the browse
    // loop is back.
    EXPECT_FALSE(browse.run.backend.presentedCursor().visible);
  }
}

// The cases that start at an end add one more key: from the last invoice PgUp must lead to 4, and
// from the first PgDn must lead to 1, so browsing goes on correctly from there.
TEST(BrowseKeys, FirstAndLastInvoice) {
  expectCases({
      {"Ctrl-End", 0, {kKeyCtrlEnd}, 5},
      {"Ctrl-PgDn", 2, {kKeyCtrlPgDn}, 5},
      {"Ctrl-Home", 3, {kKeyCtrlHome}, 0},
      {"Ctrl-PgUp", 5, {kKeyCtrlPgUp}, 0},
      {"Ctrl-End on the last", 5, {kKeyCtrlEnd, kKeyPgUp}, 4},
      {"Ctrl-Home on the first", 0, {kKeyCtrlHome, kKeyPgDn}, 1},
  });
}

TEST(BrowseKeys, GoToANumberFromTheCurrentInvoiceOnOrAPlace) {
  expectCases({
      {"F5 and a number", 0, join({{kKeyF5}, typed("1002"), {kKeyEnter}}), 2},
      {"Ctrl-G, the current invoice's own number", 1, join({{kKeyCtrlG}, typed("1001"), {kKeyEnter}}), 1},
      {"the next invoice of the number", 2, join({{kKeyF5}, typed("1001"), {kKeyEnter}}), 3},
      {"wrapping round", 4, join({{kKeyF5}, typed("1001"), {kKeyEnter}}), 1},
      {"a place", 0, join({{kKeyF5}, typed("#5"), {kKeyEnter}}), 4},
      {"the last place", 0, join({{kKeyCtrlG}, typed("#6"), {kKeyEnter}}), 5},
      {"letters are not taken", 0, join({{kKeyF5}, typed("1a0b02"), {kKeyLeft, kKeyEnter}}), 2},
      {"Backspace", 0, join({{kKeyF5}, typed("10029"), {kKeyBackspace, kKeyEnter}}), 2},
      {"Esc", 3, join({{kKeyF5}, typed("1002"), {kKeyEsc}}), 3},
      {"Enter on nothing", 3, {kKeyF5, kKeyEnter}, 3},
      {"Enter on a lone #", 3, join({{kKeyF5}, typed("#"), {kKeyEnter}}), 3},
      {"a number not in the store", 3, join({{kKeyF5}, typed("12345"), {kKeyEnter, 'x'}}), 3, "No invoice 12345."},
      {"a place past the last", 3, join({{kKeyF5}, typed("#7"), {kKeyEnter, kKeyEnter}}), 3, "No invoice #7."},
      {"place 0", 3, join({{kKeyF5}, typed("#0"), {kKeyEnter, kKeyEsc}}), 3, "No invoice #0."},
      {"a # after the first character is not taken", 3, join({{kKeyF5}, typed("#1#2"), {kKeyEnter, 'x'}}), 3,
       "No invoice #12."},
      {"eleven digits at most, above any number", 3, join({{kKeyF5}, typed("999999999999"), {kKeyEnter, 'x'}}), 3,
       "No invoice 99999999999."},
      {"the position shows", 4, join({{kKeyF5, kKeyEsc}}), 4, "Invoice 5 of 6"},
      {"the window opens with the last number, which Enter takes again", 0,
       join({{kKeyF5}, typed("1002"), {kKeyEnter, kKeyPgDn, kKeyF5, kKeyEnter}}), 2},
      {"a number typed replaces the last", 0,
       join({{kKeyF5}, typed("1002"), {kKeyEnter, kKeyF5}, typed("#5"), {kKeyEnter}}), 4},
  });
}

// F10 leaves as Esc does, as it does in mc and htop: on an invoice, in a
// store without invoices, and with nothing left unread behind it.
TEST(BrowseKeys, F10LeavesAsEscDoes) {
  ScratchDirectory directory;
  writeBrowseStore();
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "a store without invoices" : "on an invoice");
    if (empty) testing::writeFile(kSalesFileName, testing::salesFile(0, {}));
    ViewerRun run({kKeyF10, kKeyPgDn});
    EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
    EXPECT_EQ(run.backend.exhaustedReads(), 0) << "F10 ended the viewer, not the end of the keys";
    EXPECT_EQ(run.viewer.currentInvoiceIndex(), 0) << "the key after F10 was not acted on";
    EXPECT_EQ(run.toolkit.windowCount(), 0);
  }
}

TEST(BrowseKeys, FindTheNextInvoiceAfterTheCurrentOneThatShowsTheText) {
  expectCases({
      {"a name", 0, join({{kKeyF3}, typed("berg"), {kKeyEnter}}), 2},
      {"Ctrl-F, the next after the current one", 0, join({{kKeyCtrlF}, typed("ana"), {kKeyEnter}}), 5},
      {"wrapping round", 5, join({{kKeyF3}, typed("ANA"), {kKeyEnter}}), 0},
      {"the current one comes last", 2, join({{kKeyF3}, typed("bo b"), {kKeyEnter}}), 2},
      {"case ignored, code page 437: \x90 finds \x82", 0,
       join({{kKeyF3},
             typed("REN\x90"
                   "E"),
             {kKeyEnter}}),
       1},
      {"\x86 finds \x8F, \x94 finds \x99", 0, join({{kKeyF3}, typed("\x86sa nystr\x94m"), {kKeyEnter}}), 3},
      {"the card's digits without blanks", 0, join({{kKeyF3}, typed("12345678"), {kKeyEnter}}), 1},
      {"an item's name", 0, join({{kKeyF3}, typed("garden HOSE"), {kKeyEnter}}), 2},
      {"the number as shown", 0, join({{kKeyF3}, typed("9999"), {kKeyEnter}}), 5},
      {"the date as shown", 2, join({{kKeyF3}, typed("12/5/1993"), {kKeyEnter}}), 3},
      {"Backspace", 0, join({{kKeyF3}, typed("bergx"), {kKeyBackspace, kKeyEnter}}), 2},
      {"function keys are not text", 0, join({{kKeyF3}, typed("be"), {kKeyF1, kKeyUp}, typed("rg"), {kKeyEnter}}), 2},
      {"editing in place", 0, join({{kKeyF3}, typed("brg"), {kKeyHome, kKeyRight}, typed("e"), {kKeyEnter}}), 2},
      {"Esc", 0, join({{kKeyF3}, typed("berg"), {kKeyEsc}}), 0},
      {"Enter on nothing", 4, {kKeyF3, kKeyEnter}, 4},
      {"not found", 4, join({{kKeyF3}, typed("Kowalski"), {kKeyEnter, 'x'}}), 4, "Not found: Kowalski"},
  });
}

// With --read-only the viewer reads a store it may not write, and its go to
// and find read it the same way: the sales file and the item names alike.
TEST(BrowseKeys, GoToAndFindReadAReadOnlyStoreAsTheViewerDoes) {
  // File modes do not hold back a superuser, so 0444 makes the store read-only only for an
  // unprivileged user. The body reports by its return value, and a failed chmod counts as failure
  // rather than letting the check run on writable files.
  TESSELINK_EXPECT_UNPRIVILEGED([] {
    writeBrowseStore();
    for (const char* name : {kSalesFileName, kConfigFileName, "CAT.000", "CAT.001"}) {
      if (::chmod(name, 0444) != 0) return false;
    }
    // Gives the index of the invoice shown, or -1 when the run did not end by Esc with all reads
    // served; -1 equals no index, so the comparison below then fails.
    const auto shownAfter = [](const std::vector<KeyCode>& keys) {
      ViewerRun run({}, StoreAccess::kReadable);
      run.backend.pushKeys(keys);
      run.backend.pushKeys({kKeyEsc});
      if (run.viewer.run() != Viewer::Ending::kLeft || run.backend.exhaustedReads() != 0) return -1;
      return int{run.viewer.currentInvoiceIndex()};
    };
    return shownAfter(join({{kKeyF5}, typed("1002"), {kKeyEnter}})) == 2 &&
           shownAfter(join({{kKeyF3}, typed("garden HOSE"), {kKeyEnter}})) == 2;
  });
}

// From 0, "ana" leads to 5. Repeating the search, by F3 and Enter or by Shift-F3, wraps to 0, and
// a second Shift-F3 leads to 5 again. Three Backspaces are needed to clear "ana" before "berg" can
// be typed. In the case of "zz", x and y each close a message, and the PgDn after them moves from
// 3 to 4, which shows that the browse loop has the keys again.
TEST(BrowseKeys, FindAgainAndTheLastText) {
  // clang-format off
  expectCases({
      {"the window opens with the last text", 0,
       join({{kKeyF3}, typed("ana"), {kKeyEnter}, {kKeyF3, kKeyEnter}}), 0, "Find: ana"},
      {"the last text can be changed", 0,
       join({{kKeyF3}, typed("ana"), {kKeyEnter}, {kKeyF3, kKeyBackspace, kKeyBackspace, kKeyBackspace}, typed("berg"),
             {kKeyEnter}}),
       2},
      {"Shift-F3 finds the next", 0, join({{kKeyF3}, typed("ana"), {kKeyEnter}, {kKeyShiftF3}}), 0},
      {"and the next", 0, join({{kKeyF3}, typed("ana"), {kKeyEnter}, {kKeyShiftF3, kKeyShiftF3}}), 5},
      {"Shift-F3 before any search opens the window", 0, join({{kKeyShiftF3}, typed("berg"), {kKeyEnter}}), 2},
      {"Shift-F3 that finds nothing", 3,
       join({{kKeyF3}, typed("zz"), {kKeyEnter, 'x'}, {kKeyShiftF3, 'y', kKeyPgDn}}), 4, "Not found: zz"},
      {"a text found nowhere is kept for the next window", 3,
       join({{kKeyF3}, typed("zz"), {kKeyEnter, 'x'}, {kKeyF3, kKeyEsc}}), 3, "Find: zz"},
  });
  // clang-format on
}

// The PgDn after Esc is what proves that Esc closed the help and not the viewer: the run has to
// reach invoice 2.
TEST(BrowseKeys, HelpAndRepaintLeaveTheScreenAsItWas) {
  expectCases({
      {"F1 and any key", 4, {kKeyF1, 'q'}, 4, "Invoice 5 of 6: 50 lines; the list shows 9 at a time"},
      {"F1 and Esc, which only closes the help", 1, {kKeyF1, kKeyEsc, kKeyPgDn}, 2, "Invoice 2 of 6: 1 line"},
      {"Ctrl-L", 2, {kKeyCtrlL}, 2},
  });
  ScratchDirectory directory;
  writeBrowseStore();
  const BrowseRun browse(2, {kKeyCtrlL, kKeyDown, kKeyCtrlL});
  // Two Ctrl-L keys give two repaints; the Down between them and the two PgDn keys that led to the
  // invoice add none.
  EXPECT_EQ(browse.run.backend.repaintCount(), 2);
}

// F4 counts the store's invoices in steps, saying so, and shows the totals
// per month until any key; Esc while it counts cancels, so the totals never
// show; a store without invoices has nothing to count.
TEST(BrowseKeys, TotalsPerMonthUntilAnyKeyOrEscWhileCounting) {
  expectCases({
      {"F4 and any key", 2, {kKeyF4, 'q'}, 2, "Counting: 0 of 6 invoices (Esc cancels)"},
      {"F4 and any key, which only closes the totals", 1, {kKeyF4, kKeyPgDn, kKeyPgDn}, 2, "All"},
  });
  ScratchDirectory directory;
  writeBrowseStore();
  const BrowseRun counted(0, {kKeyF4, 'q'});
  EXPECT_TRUE(counted.showed("Invoices"));
  // Esc typed while the count says so.
  ViewerRun cancelled({kKeyF4, kKeyPgDn, kKeyEsc});
  bool counting = false;
  cancelled.backend.onPresent = [&](std::size_t index) {
    if (screenText(cancelled.backend.screens[index], 2).find("Counting: 0 of 6 invoices") == std::string::npos) return;
    counting = true;
    cancelled.backend.typeAhead({kKeyEsc});
  };
  EXPECT_EQ(cancelled.viewer.run(), Viewer::Ending::kLeft);
  EXPECT_TRUE(counting);
  bool totalsShown = false;
  for (const ScreenBuffer& screen : cancelled.backend.screens) {
    totalsShown = totalsShown || screenText(screen, 2).find("Invoices") != std::string::npos;
  }
  EXPECT_FALSE(totalsShown) << "the count went on after Esc";
  EXPECT_EQ(cancelled.viewer.currentInvoiceIndex(), 1) << "the key after Esc went to the browse loop";
  EXPECT_EQ(cancelled.backend.exhaustedReads(), 0);
  testing::writeFile(kSalesFileName, testing::salesFile(0, {}));
  ViewerRun empty({kKeyF4, 'q', kKeyEsc});
  EXPECT_EQ(empty.viewer.run(), Viewer::Ending::kLeft);
  bool told = false;
  for (const ScreenBuffer& screen : empty.backend.screens) {
    for (int row = 0; row < kScreenRows; ++row) {
      told = told || screenText(screen, row).find("Nothing to count: the store holds no invoice.") != std::string::npos;
    }
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(empty.backend.exhaustedReads(), 0);
}

// The windows themselves, as the operator sees them over the invoice.
TEST(BrowseKeys, WindowsOverTheInvoiceScreen) {
  ScratchDirectory directory;
  writeBrowseStore();
  {
    const std::vector<KeyCode> keys = join({{kKeyF5}, typed("#12")});
    const BrowseRun browse(4, keys);
    expectScreen(browse.after(keys.size()), "go_to_window",
                 "# F5 over invoice 5 of 6 with \"#12\" typed: the position, the field in the bar's\n"
                 "# colours and the cursor behind it, over the item list as it was.");
    EXPECT_EQ(browse.cursorAfter(keys.size()), (CursorState{12, 39, true}));
  }
  {
    const std::vector<KeyCode> keys = join({{kKeyF5}, typed("12345"), {kKeyEnter}});
    const BrowseRun browse(4, keys);
    expectScreen(browse.after(keys.size()), "go_to_not_found",
                 "# F5, 12345 and Enter: no invoice has that number; the item list stays in sight.");
    EXPECT_FALSE(browse.cursorAfter(keys.size()).visible);
  }
  {
    const std::vector<KeyCode> keys = join({{kKeyF3}, typed("Ren\x82")});
    const BrowseRun browse(0, keys);
    expectScreen(browse.after(keys.size()), "find_window",
                 "# F3 over invoice 1 with \"Ren\u00e9\" typed, over the item list as it was.");
  }
  {
    // The bar on the second line, a search made, and the window again.
    const std::vector<KeyCode> keys = join({{kKeyDown, kKeyF3}, typed("dahl"), {kKeyEnter, kKeyDown, kKeyF3}});
    const BrowseRun browse(0, keys);
    expectScreen(browse.after(keys.size()), "find_window_with_last_text",
                 "# F3 again on invoice 5 of 6 with the bar on its second line: the last text shown\n"
                 "# selected (blue on cyan), the cursor behind it, the list and its bar around.");
    EXPECT_EQ(browse.cursorAfter(keys.size()), (CursorState{12, 13, true}));
  }
  {
    const BrowseRun browse(4, {kKeyF1});
    expectScreen(browse.after(1), "help_window", "# F1 over the invoice of 50 lines, 5 of 6.");
    EXPECT_FALSE(browse.cursorAfter(1).visible);
  }
  {
    const BrowseRun browse(4, {kKeyF4});
    const ScreenBuffer* totals = nullptr;  // the screen the totals showed on
    for (const ScreenBuffer& screen : browse.run.backend.screens) {
      if (screenText(screen, 2).find("Invoices") != std::string::npos) totals = &screen;
    }
    ASSERT_NE(totals, nullptr);
    expectScreen(*totals, "totals_window",
                 "# F4 over invoice 5 of 6: the months' invoices, tax and total with their bars, and all.");
  }
}

TEST(BrowseKeys, StoreOfOneInvoice) {
  ScratchDirectory directory;
  writeBrowseStore();
  // Replaces only the sales file; the settings and categories of the browse store stay in use.
  testing::writeSales({customerInvoice(777, "Ana Lima", "PA")});
  const ScreenBuffer reference = screenOf(0);
  // With a single invoice each key set must come back to index 0. Find and find again succeed
  // because the search wraps round to the current invoice.
  const std::vector<std::vector<KeyCode>> keySets = {
      {kKeyCtrlEnd},
      {kKeyCtrlHome},
      join({{kKeyF5}, typed("777"), {kKeyEnter}}),
      join({{kKeyF5}, typed("#1"), {kKeyEnter}}),
      join({{kKeyF3}, typed("lima"), {kKeyEnter}}),
      join({{kKeyF3}, typed("lima"), {kKeyEnter, kKeyShiftF3}}),
      {kKeyF1, ' '},
  };
  for (const std::vector<KeyCode>& keys : keySets) {
    const BrowseRun browse(0, keys);
    EXPECT_EQ(browse.run.viewer.currentInvoiceIndex(), 0);
    EXPECT_EQ(screenPicture(browse.last()), screenPicture(reference));
    EXPECT_EQ(browse.run.backend.exhaustedReads(), 0);
  }
  // Place 2 is one past the only invoice, the nearest number that must be refused; x closes the
  // message before the screen is compared.
  const BrowseRun notThere(0, join({{kKeyF5}, typed("#2"), {kKeyEnter, 'x'}}));
  EXPECT_TRUE(notThere.showed("No invoice #2."));
  EXPECT_EQ(screenPicture(notThere.last()), screenPicture(reference));
}

// A header that counts more invoices than the file holds: a place behind the
// file's end is no invoice, and the invoice shown stays; the record the file
// ends in is one, completed with zeros.
TEST(BrowseKeys, APlaceBehindTheEndOfAShortSalesFileIsNoInvoice) {
  ScratchDirectory directory;
  writeBrowseStore();
  std::filesystem::resize_file(kSalesFileName, kSalesHeaderSize + 3 * sizeof(Invoice) + 20);
  const ScreenBuffer reference = screenOf(1);
  for (const char* place : {"#5", "#6"}) {
    const BrowseRun notThere(1, join({{kKeyF5}, typed(place), {kKeyEnter, 'x'}}));
    EXPECT_TRUE(notThere.showed("No invoice " + std::string(place) + ".")) << place;
    EXPECT_EQ(notThere.run.viewer.currentInvoiceIndex(), 1) << place;
    EXPECT_EQ(screenPicture(notThere.last()), screenPicture(reference)) << place;
    EXPECT_EQ(notThere.run.backend.exhaustedReads(), 0) << place;
  }
  const BrowseRun cut(1, join({{kKeyF5}, typed("#4"), {kKeyEnter}}));
  EXPECT_EQ(cut.run.viewer.currentInvoiceIndex(), 3);
}

// The key help's labels as their keys, and the list's clicks, on the
// screen's own cells: screen row 22 holds [PgUp] in columns 4 to 27, [PgDn]
// in 30 to 49 and [F2] in 52 to 70; row 23 [ESC] in 4 to 15. The list's
// lines are short here, so its one column stands in the screen's middle.
// A click closes every window, the find and go-to windows as Esc does, and
// no mouse code is typed into their fields.
TEST(BrowseKeys, ClicksOnTheKeyHelpActAsItsKeysAndOtherClicksDoNothing) {
  const auto click = [](int row, int column) { return mouseClickKey(row, column); };
  testing::RecordingLp printer;
  expectCases({
      {"[PgDn]", 0, {click(22, 30)}, 1},
      {"[PgUp]", 2, {click(22, 27)}, 1},
      {"a double click on [PgDn] moves once", 0, {click(22, 49), mouseClickKey(22, 49, true)}, 1},
      {"the cells beside the labels", 1, {click(22, 28), click(22, 50), click(23, 16), click(24, 40)}, 1},
      {"the title and the values", 1, {click(0, 35), click(1, 20), click(19, 70)}, 1},
      {"[F2] prints and stays", 3, {click(22, 52)}, 3},
      {"the item window opens on a click on the bar and closes on a click",
       4,
       {click(9, 30), click(3, 3)},
       4,
       "SysOp's Note:"},
      {"the wheel", 4, {kMouseWheelDown, kMouseWheelDown, kMouseWheelUp, kKeyEnter, click(0, 0)}, 4, "SysOp's Note:"},
      {"the help window", 1, {kKeyF1, click(12, 40)}, 1, "any key closes"},
      {"the find window", 1, {kKeyF3, 'B', 'o', click(12, 40)}, 1, "Find:"},
      {"the go-to window", 1, {kKeyF5, '#', '3', click(0, 0)}, 1, "Invoice #:"},
      // Its low byte is '3', which the field would take.
      {"no mouse code typed", 0, {kKeyF5, '#', mouseClickKey(0, 0x33, true), kMouseWheelUp, kKeyEnter}, 0},
      {"a click closes a message", 0, {kKeyF5, '9', kKeyEnter, click(0, 0)}, 0, "No invoice 9."},
  });
  EXPECT_EQ(printer.pages().size(), 1u);

  ScratchDirectory directory;
  writeBrowseStore();
  const BrowseRun quit(1, {click(23, 4), kKeyPgDn});
  EXPECT_EQ(quit.run.viewer.currentInvoiceIndex(), 1) << "[ESC] left before PgDn";
  EXPECT_EQ(quit.run.backend.pendingKeys(), 2u);
}

// A sales file without invoices: the screen's labels with no value, the
// message in the list's place, and only Esc, F1 and Ctrl-L act.
TEST(BrowseKeys, EmptyStoreShowsItsScreenAndTakesOnlyEscHelpAndRepaint) {
  // An empty file, a header of 0, and a header of 0 over a record.
  const std::vector<std::string> salesFiles = {std::string(), testing::salesFile(0, {}),
                                               testing::salesFile(0, {customerInvoice(5, "Ana", "PA")})};
  for (const std::string& bytes : salesFiles) {
    ScratchDirectory directory;
    writeBrowseStore();
    testing::writeFile(kSalesFileName, bytes);
    testing::RecordingLp printer;
    const std::vector<KeyCode> keys = {kKeyPgDn, kKeyPgUp, kKeyEnter, kKeyF2, kKeyCtrlEnd, kKeyF5, '1', kKeyEnter,
                                       kKeyF3, 'a', kKeyEnter, kKeyShiftF3, kKeyDown, 'q', kKeyCtrlL,
                                       // [PgDn] and [F2], the list's place, the wheel
                                       mouseClickKey(22, 30), mouseClickKey(22, 52), mouseClickKey(9, 5),
                                       kMouseWheelDown, mouseClickKey(23, 4, true)};
    const BrowseRun browse(0, keys);
    EXPECT_EQ(browse.ending, Viewer::Ending::kLeft);
    EXPECT_EQ(browse.run.backend.exhaustedReads(), 0) << "Esc ended the viewer, not the end of the keys";
    ASSERT_EQ(browse.run.backend.screens.size(), keys.size() + 1);
    expectScreen(browse.run.backend.screens.front(), "empty_store",
                 "# A sales file that holds no invoice: every label, no value, and the message where the\n"
                 "# list would be.");
    for (const ScreenBuffer& screen : browse.run.backend.screens) {
      EXPECT_EQ(screenPicture(screen), screenPicture(browse.run.backend.screens.front())) << "a key changed the screen";
    }
    EXPECT_TRUE(printer.pages().empty()) << "F2 printed";
    EXPECT_EQ(browse.run.backend.repaintCount(), 1);
    EXPECT_EQ(browse.run.viewer.currentInvoiceIndex(), 0);
    EXPECT_EQ(browse.run.toolkit.windowCount(), 0);

    const BrowseRun help(0, {kKeyF1, 'x'});
    ASSERT_EQ(help.run.backend.screens.size(), 3u);
    EXPECT_EQ(screenText(help.run.backend.screens[1], 2, 4, 28), "No invoices in QZSALES.DAT. ")
        << "the help's first line";
    EXPECT_TRUE(help.showed("Ctrl-Home, Ctrl-End"));
    EXPECT_EQ(screenPicture(help.last()), screenPicture(browse.run.backend.screens.front()));

    const BrowseRun quit(0, {mouseClickKey(23, 15), kKeyF1});
    EXPECT_EQ(quit.run.backend.pendingKeys(), 2u) << "[ESC] - Quit left at once";
  }
}

TEST(WhereTexts, PositionsAndLineCounts) {
  EXPECT_EQ(groupedNumber(0), "0");
  EXPECT_EQ(groupedNumber(999), "999");
  EXPECT_EQ(groupedNumber(1000), "1,000");
  EXPECT_EQ(groupedNumber(65535), "65,535");
  EXPECT_EQ(groupedNumber(4294967295u), "4,294,967,295");
  // The index counts from 0 and the text from 1, so 1233 reads as 1,234 and the last of 65535
  // invoices has index 65534.
  EXPECT_EQ(invoicePositionText(1233, 65535), "Invoice 1,234 of 65,535");
  EXPECT_EQ(invoicePositionText(65534, 65535), "Invoice 65,535 of 65,535");
  EXPECT_EQ(lineCountText(50, 9), "50 lines; the list shows 9 at a time");
  // The remark about the list appears only when the lines do not all fit: 10 lines over 9 rows
  // have it, 9 lines do not.
  EXPECT_EQ(lineCountText(10, 9), "10 lines; the list shows 9 at a time");
  EXPECT_EQ(lineCountText(9, 9), "9 lines");
  EXPECT_EQ(lineCountText(1, 9), "1 line");
  EXPECT_EQ(lineCountText(0, 9), "no lines");
}

}  // namespace
}  // namespace tesselink
