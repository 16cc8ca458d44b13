// The invoice screen and the item window, on store files written into a
// scratch directory and read by the viewer as it reads the real ones.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "invoice/invoice_summary.h"
#include "number/money_format.h"
#include "testing/store_code_page.h"
#include "testing/viewer_fixtures.h"
#include "viewer/screen_picture.h"
#include "viewer/viewer.h"

namespace tesselink {
namespace {

using testing::addLine;
using testing::cents;
using testing::customerInvoice;
using testing::expectScreen;
using testing::item;
using testing::listEntries;
using testing::RecordingLp;
using testing::ScratchDirectory;
using testing::ViewerRun;

// The text of `width` cells of the screen from the main window's interior
// position (row, column).
std::string shown(const ScreenBuffer& screen, int row, int column, int width) {
  // The border takes screen row 0 and column 0, hence the 1 added to both: interior (17, 57) is
  // screen cell (18, 58).
  return screenText(screen, row + 1, column + 1, width);
}

// The invoice that `index` names in the test store, on the screen with no
// list over it.
struct ShownInvoice {
  // The scratch directory is declared before the run, so it exists first and is removed last. The
  // store is written in the body, after the viewer is constructed but before showFirstInvoice
  // needs it. `keys` are the keys the run will hand out when the viewer waits for one.
  explicit ShownInvoice(int index, std::initializer_list<KeyCode> keys = {}) : run(keys) {
    testing::writeInvoiceStore();
    run.showFirstInvoice();
    // Invoice 0 is already on the screen after showFirstInvoice; another one has to be made
    // current and then drawn.
    if (index > 0) {
      run.viewer.goToInvoice(static_cast<std::uint16_t>(index));
      run.viewer.drawInvoice();
    }
  }
  const ScreenBuffer& screen() const { return run.toolkit.screen(); }
  ScratchDirectory directory;
  ViewerRun run;
};

TEST(InvoiceScreen, CardInvoiceFromTheHomeState) {
  ShownInvoice invoice(0);
  expectScreen(invoice.screen(), "card_invoice_home_state",
               "# A card invoice (0x11, Discover) from the home state PA: taxed, card fields shown,\n"
               "# the stored total 99.99 whatever the subtotal; a 64-character name cut to 58 in its\n"
               "# list entry, a missing category and an item beyond its category as the default item.",
               listEntries(invoice.run.viewer));
  // The lines of CAT.007, which is missing, and of item 9 of a category of
  // four hold the default item: empty texts and price 0.
  for (int line : {4, 5}) {
    // The comparison is of whole items by their bytes, so a text or price left behind by another
    // item in either slot would show.
    EXPECT_EQ(testing::bytesOf(invoice.run.viewer.lineItems()[line]), testing::bytesOf(CatalogItem{})) << line;
  }
}

TEST(InvoiceScreen, AClickOnAKeyHelpLabelIsItsKeyAndElsewhereNone) {
  const ShownInvoice invoice(0);
  // Each run of cells with one key, read off the drawn screen.
  std::vector<std::pair<KeyCode, std::string>> labels;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const KeyCode key = keyHelpLabelKey(row, column);
      if (key == 0) continue;
      const std::string cell = screenText(invoice.screen(), row, column, 1);
      if (column == 0 || keyHelpLabelKey(row, column - 1) != key) {
        labels.emplace_back(key, cell);
      } else {
        labels.back().second += cell;
      }
    }
  }
  const std::vector<std::pair<KeyCode, std::string>> expected = {
      {kKeyPgUp, "[PgUp] - Previous Record"},
      {kKeyPgDn, "[PgDn] - Next Record"},
      {kKeyF2, "[F2] - Print Record"},
      {kKeyEsc, "[ESC] - Quit"},
  };
  EXPECT_EQ(labels, expected);
}

TEST(InvoiceScreen, CheckInvoiceFromAnotherState) {
  ShownInvoice invoice(1);
  expectScreen(invoice.screen(), "check_invoice_other_state",
               "# A check invoice from NY: no tax, and no card fields although the record holds some.",
               listEntries(invoice.run.viewer));
}

TEST(InvoiceScreen, InvoiceWithoutLines) {
  ShownInvoice invoice(2);
  expectScreen(invoice.screen(), "invoice_without_lines",
               "# An invoice without lines paid by money order and cash (0x0C): subtotal and tax 0.00,\n"
               "# and slot 0 of lineTexts empty.",
               listEntries(invoice.run.viewer));
  // An empty slot ends the list, so slot 0 must be empty for a list with nothing in it.
  EXPECT_TRUE(invoice.run.viewer.lineTexts()[0].empty());
}

TEST(InvoiceScreen, InvoiceOfFiftyLines) {
  ShownInvoice invoice(3);
  expectScreen(invoice.screen(), "invoice_of_fifty_lines",
               "# An invoice of 50 lines: slots 0 to 49 of lineTexts hold them and slot 50 ends the list.",
               listEntries(invoice.run.viewer));
  // The array has 51 slots, one more than the most lines an invoice can have, so a full invoice
  // still has its end slot.
  for (int i = 0; i < kMaxInvoiceLines; ++i) EXPECT_FALSE(invoice.run.viewer.lineTexts()[i].empty()) << i;
  EXPECT_TRUE(invoice.run.viewer.lineTexts()[kMaxInvoiceLines].empty());
}

TEST(ItemWindow, ShowsTheWholeEntryOverTheInvoiceUntilAKey) {
  // A key typed before the window opens does not close it.
  ShownInvoice invoice(0, {'x'});
  // Enter is waiting before the window opens, while 'x' comes only when the window asks for a key.
  // The two counts below tell them apart: one key read and none pending means that Enter was
  // dropped and 'x' closed the window.
  invoice.run.backend.typeAhead({kKeyEnter});
  const ScreenBuffer before = invoice.screen();
  const int windows = invoice.run.toolkit.windowCount();
  invoice.run.viewer.showItemDetail(2);
  // The backend keeps a screen for a key that is waited for, so screens[0] is what stood there
  // while the item window was open, although that window is closed by now.
  ASSERT_EQ(invoice.run.backend.screens.size(), 1u);
  expectScreen(invoice.run.backend.screens[0], "item_window_over_invoice",
               "# The item window of line 2 over the card invoice: the 64-character name shows 63\n"
               "# characters from column 15, the price with no leading blanks, the four note lines.");
  EXPECT_EQ(invoice.run.backend.keysRead(), 1);
  EXPECT_EQ(invoice.run.backend.pendingKeys(), 0u);
  // After the window, the invoice screen exactly as before, the main window active.
  EXPECT_EQ(invoice.run.toolkit.windowCount(), windows);
  EXPECT_EQ(invoice.run.toolkit.activeWindow(), invoice.run.viewer.mainWindow());
  expectScreen(invoice.screen(), "card_invoice_home_state", "", listEntries(invoice.run.viewer));
  // The named screen has been compared already; this compares the buffer with the one copied
  // before the window opened, so nothing may differ between the two.
  EXPECT_EQ(invoice.screen(), before);
}

// The check invoice (its customer "James Schr" 0x94 "der") and the item
// window of the card invoice, whose border is half blocks, in another code
// page: the same cells as in 437, the texts read in the code page and the
// program's drawing in 437.
TEST(InvoiceScreen, StoreTextsAreReadInTheStoresCodePageAndTheDrawingIsNot) {
  const auto screens = [] {
    ShownInvoice check(1);
    ShownInvoice card(0, {kKeyEnter});
    card.run.viewer.showItemDetail(2);
    return std::pair<ScreenBuffer, ScreenBuffer>(check.screen(), card.run.backend.screens.at(0));
  };
  const auto [check437, item437] = screens();
  EXPECT_NE(screenCharacters(check437).find("James Schröder"), std::string::npos);
  const struct {
    int codePage;
    std::string_view name;
  } cases[] = {{850, "James Schröder"}, {852, "James Schröder"}, {866, "James SchrФder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    const testing::ScopedStoreCodePage codePage(c.codePage);
    const auto [check, item] = screens();
    EXPECT_EQ(check, check437);
    EXPECT_EQ(item, item437);
    const std::string characters = screenCharacters(check);
    EXPECT_NE(characters.find(c.name), std::string::npos) << characters;
    // The frame and the item window's half blocks, as in 437.
    const std::string itemCharacters = screenCharacters(item);
    const std::string characters437 = screenCharacters(check437);
    EXPECT_EQ(characters.substr(0, characters.find('\n')), characters437.substr(0, characters437.find('\n')));
    EXPECT_NE(itemCharacters.find("▌"), std::string::npos);
    EXPECT_NE(itemCharacters.find("▐"), std::string::npos);
    for (const ScreenRow& row : item) {
      for (const Cell& cell : row) {
        if (!cell.inCodePage) continue;
        EXPECT_GE(cell.character, 0x80);
      }
    }
  }
}

TEST(ItemWindow, PricesAndEmptyNotes) {
  struct Case {
    std::int64_t priceCents;
    const char* shown;
  } cases[] = {{0, "0.00"}, {123450, "1234.50"}, {-250, "-2.50"}};
  // Each price gets its own directory, store and run, so no case can see the files or the screen
  // of another.
  for (const Case& c : cases) {
    ScratchDirectory directory;
    testing::writeSettings(testing::storeSettings());
    testing::writeCategory(0, {item("Plain", c.priceCents)});
    Invoice invoice = customerInvoice(1, "A", "PA");
    addLine(invoice, 0, 0, 1);
    testing::writeSales({invoice});
    ViewerRun run({'q'});
    run.showFirstInvoice();
    run.viewer.showItemDetail(0);
    ASSERT_EQ(run.backend.screens.size(), 1u);
    const ScreenBuffer& screen = run.backend.screens[0];
    // Interior row r of the window is screen row 10 + r, column c is 1 + c.
    EXPECT_EQ(screenText(screen, 11, 1, 22),
              std::string("Cost:          ") + c.shown + std::string(7 - std::strlen(c.shown), ' '));
    EXPECT_EQ(screenText(screen, 12, 1, 13), "SysOp's Note:");
    // The item has no note, so the rows below the heading must be blank over the full inner width,
    // with nothing of the invoice beneath showing through.
    for (int row = 13; row <= 17; ++row) EXPECT_EQ(screenText(screen, row, 1, 78), std::string(78, ' ')) << row;
  }
}

TEST(ItemWindow, EnterOnAnInvoiceWithoutLinesOpensNoWindow) {
  ScratchDirectory directory;
  testing::writeSettings(testing::storeSettings());
  // Slot 0 of lineItems still holds the line of the invoice before.
  testing::writeCategory(0, {item("Left over", 100)});
  Invoice before = customerInvoice(1, "A", "PA");
  addLine(before, 0, 0, 1);
  testing::writeSales({before, customerInvoice(2, "B", "PA")});
  // PgDn goes to the invoice without lines, and then Enter is tried twice. If the first opened a
  // window, 'x' would close it; if the second did, Esc would close that window instead of leaving
  // the viewer, and the loop would ask for a key beyond the script. That is why exhaustedReads
  // must be 0.
  ViewerRun run({kKeyPgDn, kKeyEnter, 'x', kKeyEnter, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  EXPECT_EQ(run.viewer.currentInvoiceIndex(), 1);
  EXPECT_EQ(run.backend.exhaustedReads(), 0);
  for (const ScreenBuffer& screen : run.backend.screens) {
    // Screen cell (9, 0) is where the item window would have its top left corner, since its
    // interior starts at row 10 and column 1.
    EXPECT_EQ(screen[9][0].character, 0xBA) << "the main window's border, never the item window's";
  }
}

// The money path, each case a store of its own read by the viewer.
TEST(InvoiceScreen, LineAmountsSubtotalTaxAndStoredTotal) {
  struct Line {
    std::int64_t priceCents;
    std::uint16_t quantity;
  };
  // clang-format off
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* homeState;
    const char* state;
    // The tax is a whole percentage: 6 stands for a rate of 0.06. It is charged only if the two
    // states match exactly, so "pa" is not "PA", while two empty states do match.
    std::int64_t taxPercent;
    // The stored total is shown as it is and not worked out again: the first case has 17.50 and
    // 1.05, which add up to 18.55, yet shows 99.99. An amount exactly halfway between two cents
    // goes to the even one, so 1.365 gives 1.36.
    std::int64_t totalCents;
    const char* subtotal;
    const char* tax;
    const char* total;
  } cases[] = {
      {"1 x 10.00 and 3 x 2.50", {{1000, 1}, {250, 3}}, "PA", "PA", 6, 9999, "17.50", "1.05", "99.99"},
      {"19.50 at 0.07: 1.365 goes to the even cent", {{1950, 1}}, "PA", "PA", 7, 2087, "19.50", "1.36", "20.87"},
      {"0.50 at 0.05: 0.025 goes to the even cent", {{50, 1}}, "PA", "PA", 5, 53, "0.50", "0.02", "0.53"},
      {"another state", {{1950, 1}}, "PA", "NY", 7, 1950, "19.50", "0.00", "19.50"},
      {"the same letters in the other case", {{1950, 1}}, "PA", "pa", 7, 1950, "19.50", "0.00", "19.50"},
      {"an empty home state taxes an empty state", {{1000, 1}}, "", "", 6, 0, "10.00", "0.60", "0.00"},
      {"an empty home state only", {{1000, 1}}, "", "PA", 6, 0, "10.00", "0.00", "0.00"},
      {"no lines", {}, "PA", "PA", 6, 9999, "0.00", "0.00", "99.99"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ScratchDirectory directory;
    testing::writeSettings(testing::storeSettings(c.homeState, c.taxPercent));
    std::vector<CatalogItem> items;
    Invoice invoice = customerInvoice(1, "A", c.state);
    for (const Line& line : c.lines) {
      addLine(invoice, 0, static_cast<std::uint16_t>(items.size()), line.quantity);
      items.push_back(item("Item " + std::to_string(items.size()), line.priceCents));
    }
    testing::writeCategory(0, items);
    invoice.total = cents(c.totalCents);
    testing::writeSales({invoice});
    ViewerRun run({});
    run.showFirstInvoice();
    const ScreenBuffer& screen = run.toolkit.screen();
    // The label has 11 characters and the value is set to the right in 9: "17.50" gets four blanks
    // before it. A value of more than 9 characters must not be passed, as the unsigned subtraction
    // would wrap to a huge count.
    const auto summary = [](const char* label, const char* value) {
      return std::string(label) + std::string(9 - std::strlen(value), ' ') + value;
    };
    EXPECT_EQ(shown(screen, 17, 57, 20), summary("Subtotal:  ", c.subtotal)) << c.what;
    EXPECT_EQ(shown(screen, 18, 57, 20), summary("Tax:       ", c.tax)) << c.what;
    EXPECT_EQ(shown(screen, 19, 57, 20), summary("Total:     ", c.total)) << c.what;
    // The lines show the unit price, not the line amount.
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(run.viewer.lineTexts()[i], listLineText(items[i], c.lines[i].quantity)) << c.what;
      // The last 9 characters of an entry are its price field. For 3 x 2.50 they must read 2.50
      // and not 7.50; only the subtotal multiplies by the quantity.
      EXPECT_EQ(run.viewer.lineTexts()[i].substr(run.viewer.lineTexts()[i].size() - 9),
                formatMoney(cents(c.lines[i].priceCents).toExtended(), kMoneyFieldWidth))
          << c.what;
    }
  }
}

TEST(InvoiceScreen, PaymentTextsAndCardFields) {
  struct Case {
    std::uint8_t flags;
    std::uint16_t cardType;
    const char* payment;
    // An empty name and nullptr differ: with "" the card labels, number and date are still drawn
    // and just the name is blank, as for card type 5; with nullptr the whole card block must be
    // absent.
    const char* cardName;  // nullptr: no card fields
  } cases[] = {
      {0x11, 0, "Credit Card", "Visa"},
      {0x10, 4, "Credit Card", "Diners Club"},
      {0x10, 5, "Credit Card", ""},  // no such card: an empty name
      {0x10, 0xFFFF, "Credit Card", ""},
      {0x06, 0, "COD", nullptr},
      {0x0C, 0, "Money Order", nullptr},
      {0x08, 0, "Cash", nullptr},
      {0x01, 0, "Check", nullptr},
      {0x00, 0, "", nullptr},  // none of the five bits
      {0xE0, 0, "", nullptr},
  };
  for (const Case& c : cases) {
    ScratchDirectory directory;
    testing::writeSettings(testing::storeSettings());
    // Each invoice follows a card invoice, whose texts it must not keep.
    Invoice card = customerInvoice(1, "A", "PA");
    card.paymentFlags = kPayCreditCard;
    card.cardType = 1;
    setFieldText(card.cardNumber, "5100 1111");
    card.expirationMonth = 11;
    card.expirationYear = 95;
    Invoice invoice = customerInvoice(2, "B", "PA");
    invoice.paymentFlags = c.flags;
    invoice.cardType = c.cardType;
    // The card number and date are filled in for the other payments too, so the blank cells
    // checked below prove that the flags decide, not whether the fields are empty.
    setFieldText(invoice.cardNumber, "4000 1234");
    invoice.expirationMonth = 5;
    invoice.expirationYear = 7;
    testing::writeSales({card, invoice});
    ViewerRun run({kKeyPgDn, kKeyEsc});
    EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
    ASSERT_EQ(run.backend.screens.size(), 2u);
    // screens[0] is the card invoice, waiting for PgDn; screens[1] is the invoice under test,
    // waiting for Esc.
    const ScreenBuffer& screen = run.backend.screens[1];
    const std::string what = "flags " + std::to_string(c.flags) + ", card type " + std::to_string(c.cardType);
    // The 75 cells run from column 3 to 77: 14 for the label, 23 for the payment text up to column
    // 40, and 38 for the card number part or its blanks.
    EXPECT_EQ(shown(screen, 5, 3, 75),
              "Payment:      " + std::string(c.payment) + std::string(23 - std::strlen(c.payment), ' ') +
                  (c.cardName ? "Card #:             4000 1234         " : std::string(38, ' ')))
        << what;
    EXPECT_EQ(run.viewer.shownInvoice().totals.paymentText, c.payment) << what;
    if (c.cardName) {
      EXPECT_EQ(shown(screen, 4, 40, 38),
                "Credit Card:        " + std::string(c.cardName) + std::string(18 - std::strlen(c.cardName), ' '))
          << what;
      // Month and year each take two places with a blank in front, so 5 and 7 give " 5/ 7",
      // starting in column 60.
      EXPECT_EQ(shown(screen, 6, 40, 25), "Expiration Date:     5/ 7") << what;
      EXPECT_EQ(run.viewer.shownInvoice().totals.expirationText, " 5/ 7") << what;
    } else {
      // Row 4 also holds the phone number on its left, so only the part from column 40 must be
      // blank. Row 6 has nothing but the card's date and is checked over its full width.
      EXPECT_EQ(shown(screen, 4, 40, 38), std::string(38, ' ')) << what;
      EXPECT_EQ(shown(screen, 6, 0, 78), std::string(78, ' ')) << what;
      EXPECT_EQ(run.viewer.shownInvoice().totals.expirationText, "") << what;
    }
  }
}

TEST(InvoiceScreen, ListLinesFitTheListAndKeepQuantityAndPriceUnderTheirHeaders) {
  DecimalNumber infinite;
  infinite.mantissa = 1;
  infinite.exponentCode = kCodeInfinity;
  DecimalNumber notANumber;
  notANumber.exponentCode = kCodeNotANumber;
  DecimalNumber huge;
  huge.mantissa = 1;
  // The exponent code is the power of ten plus 147: 247 gives 100, and the 255 used for a stored
  // total further down gives 108.
  huge.exponentCode = 247;  // 10^100
  struct Case {
    const char* what;
    CatalogItem item;
    std::uint16_t quantity;
    std::string expected;
  } cases[] = {
      {"a short name", item("Hammer", 1000), 1, " Hammer   1       10.00"},
      {"58 characters fill the list", item(testing::kFittingName, 123450), 120,
       " Outdoor motion-sensor floodlight, twin heads, 150 W lamps. 120     1234.50"},
      {"64 characters keep 58", item(testing::kLongestName, 6950), 2,
       " Deluxe 40-piece socket and ratchet set, metric and SAE, in   2       69.50"},
      {"a five-digit quantity takes two from the name", item(testing::kLongestName, 6950), 65535,
       " Deluxe 40-piece socket and ratchet set, metric and SAE,  65535       69.50"},
      {"a price of 10 characters takes one", item(testing::kLongestName, 123456789), 1,
       " Deluxe 40-piece socket and ratchet set, metric and SAE, i   1   1234567.89"},
      {"an infinite price", makeCatalogItem(testing::kLongestName, {}, infinite), 1,
       " Deluxe 40-piece socket and ratchet set, metric and SAE, in   1         inf"},
      {"a price that is not a number", makeCatalogItem("Lamp", {}, notANumber), 1, " Lamp   1         nan"},
      {"a price wider than the list", makeCatalogItem(testing::kLongestName, {}, huge), 1,
       "    1   1" + std::string(66, '0')},
      {"the default item", CatalogItem{}, 1, "    1        0.00"},
  };
  for (const Case& c : cases) {
    const std::string text = listLineText(c.item, c.quantity);
    EXPECT_EQ(text, c.expected) << c.what;
    EXPECT_LE(text.size(), kListLineWidth) << c.what;
  }
}

TEST(InvoiceScreen, AmountsTooLongForTheirBuffersAreCutNotOverrun) {
  // A unit price of 10^100 and a stored total of 10^108: texts of over a
  // hundred characters for the 80-byte buffers of the screen and the item
  // window. They are cut where the window ends; the printout keeps them whole.
  ScratchDirectory directory;
  testing::writeSettings(testing::storeSettings());
  DecimalNumber huge;
  huge.mantissa = 1;
  huge.exponentCode = 247;
  testing::writeCategory(0, {makeCatalogItem("Gold", {}, huge)});
  Invoice invoice = customerInvoice(1, "A", "NY");
  addLine(invoice, 0, 0, 1);
  invoice.total.mantissa = 1;
  invoice.total.exponentCode = 255;
  testing::writeSales({invoice});
  RecordingLp printer;
  ViewerRun run({'x'});
  run.showFirstInvoice();
  const ScreenBuffer& screen = run.toolkit.screen();
  // From column 57 there are 21 cells to the border: 11 for the label and 10 for the amount, so
  // the 1 and nine zeros are all that fits.
  EXPECT_EQ(shown(screen, 17, 57, 21), "Subtotal:  1" + std::string(9, '0'));
  EXPECT_EQ(shown(screen, 19, 57, 21), "Total:     1" + std::string(9, '0'));
  // Screen row 20 is the row of the total, the longest amount here, and column 79 is the cell just
  // behind its last digit.
  EXPECT_EQ(screen[20][79].character, 0xBA) << "the border stays";
  run.viewer.showItemDetail(0);
  ASSERT_EQ(run.backend.screens.size(), 1u);
  // The price starts in interior column 15 and has 63 cells before the border, the same room as a
  // name in this window.
  EXPECT_EQ(screenText(run.backend.screens[0], 11, 16, 63), "1" + std::string(62, '0'));
  run.viewer.printInvoice();
  run.toolkit.readKey();  // the page goes to lp while the viewer waits for a key
  ASSERT_EQ(printer.pages().size(), 1u);
  // The printout must have the 1, all 108 zeros and the cents, followed by the line end and the
  // form feed that closes the page.
  EXPECT_NE(printer.pages()[0].find("Total:     1" + std::string(108, '0') + ".00\r\n\x0C"), std::string::npos);
}

// Makes every store file look old, so that any write would show in its time.
void ageFiles(const std::vector<std::string>& names) {
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  // ASSERT_EQ returns from the function it stands in, which has to be void; a failure here ends
  // this helper and is recorded against the test.
  for (const std::string& name : names) ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), old, 0), 0) << name;
}

TEST(InvoiceScreen, ViewerNeverWritesTheStoreThroughMovesItemWindowsAndPrintouts) {
  ScratchDirectory directory;
  RecordingLp printer;
  testing::writeInvoiceStore();
  const std::vector<std::string> names = {kConfigFileName, kSalesFileName, categoryFileName(0), categoryFileName(1)};
  ageFiles(names);
  std::map<std::string, std::string> bytes;
  std::map<std::string, struct timespec> times;
  for (const std::string& name : names) {
    bytes[name] = testing::readFile(name).value();
    struct stat status {};
    // Bytes and time are both kept because each catches what the other may miss: a file written
    // again with the same content differs only in its time.
    ASSERT_EQ(::stat(name.c_str(), &status), 0);
    times[name] = status.st_mtim;
  }
  // The keys go through four invoices. On the first, Enter opens an item window, 'a' closes it and
  // F2 prints. On the second, Esc closes the item window, not the viewer. The third has no lines,
  // so Enter opens nothing and F2 prints. On the fourth, 'b' closes the window; three PgUp lead
  // back to the first, which is printed again before Esc leaves. That makes three pages.
  ViewerRun run({kKeyEnter, 'a', kKeyF2, kKeyPgDn, kKeyEnter, kKeyEsc, kKeyPgDn, kKeyEnter, kKeyF2, kKeyPgDn, kKeyEnter,
                 'b', kKeyPgUp, kKeyPgUp, kKeyPgUp, kKeyF2, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  EXPECT_EQ(run.backend.exhaustedReads(), 0);
  EXPECT_EQ(printer.pages().size(), 3u);
  for (const std::string& name : names) {
    EXPECT_EQ(testing::readFile(name), bytes[name]) << name;
    struct stat status {};
    ASSERT_EQ(::stat(name.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, times[name].tv_sec) << name;
    EXPECT_EQ(status.st_mtim.tv_nsec, times[name].tv_nsec) << name;
  }
  // Nor is any file made: the missing CAT.007 stays missing.
  std::size_t files = 0;
  // The scratch directory is the current one, so "." lists just the store; a fifth entry would be
  // a file that the viewer had made.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++files;
  EXPECT_EQ(files, names.size());
}

TEST(InvoiceScreen, ListEntriesStandInTheListRows) {
  // Through the browse loop: entry i in screen row 9 + i, within columns 3
  // to 77, blue on cyan or in the bar. The names are long enough that the
  // list lays them out in one column.
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  ViewerRun run({kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  ASSERT_EQ(run.backend.screens.size(), 1u);
  const ScreenBuffer& screen = run.backend.screens[0];
  for (int i = 0; i < 4; ++i) {
    const std::string row = screenText(screen, 9 + i, 3, 75);
    // The entry is looked for anywhere in the row, because the list may put blanks around it,
    // while the colours are checked cell by cell over the whole width of the list.
    EXPECT_NE(row.find(run.viewer.lineTexts()[i]), std::string::npos) << i << ": " << row;
    for (int column = 3; column <= 77; ++column) {
      const std::uint8_t attr = screen[9 + i][column].attribute;
      EXPECT_TRUE(attr == 0x31 || attr == 0x0E) << i << ", column " << column;
    }
  }
  // The summary lines stay below the list, printed into the main window.
  EXPECT_EQ(screenText(screen, 18, 58, 20), "Subtotal:  148296.50");
}

}  // namespace
}  // namespace tesselink
