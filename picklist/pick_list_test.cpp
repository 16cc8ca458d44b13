#include "picklist/pick_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "picklist/pick_list_state.h"
#include "screen/headless_backend.h"
#include "testing/recording_backend.h"
#include "testing/toolkit_test_access.h"

namespace tesselink {
namespace {

using picklist::PickList;

constexpr std::uint8_t kNormal = 0x31;  // blue on cyan, as the invoice list
constexpr std::uint8_t kBar = 0x0E;     // yellow on black
constexpr std::uint8_t kBorder = 0x3F;
constexpr KeyCode kKeyF1 = 0x3B00;

// Keys with a character: the PC scan code does not take part in the search.
constexpr KeyCode charKey(unsigned char ch, std::uint8_t scanCode = 0) {
  // The character goes into the low byte and the scan code into the high one: charKey('a', 0x1E)
  // is 0x1E61. ch is unsigned so that a byte such as 0x82 gives 0x0082; a signed char would spread
  // its sign over the scan code.
  return static_cast<KeyCode>(scanCode << 8 | ch);
}
// The low byte, 0x20, is the blank that the search compares with the first character of a text.
constexpr KeyCode kKeySpace = 0x3920;

// The parentheses matter: they ask for `times` copies of key, where braces would name a list of
// two elements. Zero times gives an empty script.
std::vector<KeyCode> repeat(KeyCode key, int times) { return std::vector<KeyCode>(times, key); }

// Keeps the parts in order, so a script reads from left to right. A few single keys can stand
// between repeats as a braced part of their own.
std::vector<KeyCode> join(std::initializer_list<std::vector<KeyCode>> parts) {
  std::vector<KeyCode> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// The caller's texts and the null-terminated pointer array over them.
class Items {
 public:
  // The pointers are taken from texts_ after the move, not from the parameter, so they point at
  // the strings this object keeps. A copied Items would still point into the strings of its
  // source, so tests hand Items on by reference.
  explicit Items(std::vector<std::string> texts) : texts_(std::move(texts)) {
    for (const std::string& text : texts_) pointers_.push_back(text.c_str());
    // The null pointer alone ends the list. With no texts the array is just this pointer, which is
    // an empty list, while an empty string among the texts is an entry like the others.
    pointers_.push_back(nullptr);
  }
  // count texts "E07", padded with '-' to width characters.
  static Items numbered(int count, int width) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "E%02d", i);
      std::string text(name);
      // Padding with '-' instead of blanks makes each cell of an entry differ from the empty
      // window, so an entry cut short or shifted shows. All texts come out equally long, so the
      // longest is exactly `width`: numbered(30, 8) gives "E07-----" as entry 7.
      text.resize(static_cast<std::size_t>(width), '-');
      texts.push_back(text);
    }
    return Items(std::move(texts));
  }

  const char* const* data() const { return pointers_.data(); }
  int count() const { return static_cast<int>(texts_.size()); }
  const std::string& operator[](int i) const { return texts_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<std::string> texts_;
  // One pointer into texts_ for each text, then the null pointer. texts_ must not change once
  // these are taken.
  std::vector<const char*> pointers_;
};

// Where a list is opened and where its entries must appear.
struct Layout {
  // These five go to pickList as they stand. The fields after them are never passed on; they are
  // the expected outcome worked out by hand, and expectPage compares the screen with them.
  std::int16_t top, left, bottom, right, boxType;
  int innerWidth;  // as the window comes out (right = -1 sized)
  int rows;
  int entryWidth;
  // Its size is the number of columns expectPage assumes. Left empty, it says that no entry may
  // appear anywhere in the interior.
  std::vector<int> slots;  // first interior column of each slot
};

// The invoice list: 75 columns, 9 rows, no border; texts of 20 give three
// columns starting in columns 4, 27 and 50.
const Layout kInvoiceList{9, 3, 17, 77, kBoxNone, 75, 9, 20, {4, 27, 50}};
// The same in three rows, so a list of 20 entries has rows hidden.
const Layout kThreeColumns{9, 3, 11, 77, kBoxNone, 75, 3, 20, {4, 27, 50}};
// Nine rows sized to texts of 8 by right = -1: one column, no gap.
const Layout kOneColumn{9, 3, 17, -1, kBoxNone, 8, 9, 8, {0}};
// One row of three columns.
const Layout kOneRow{9, 3, 9, 77, kBoxNone, 75, 1, 20, {4, 27, 50}};

// The result alone does not tell the endings apart: Esc, F2 and a window that could not open all
// return -1. toolkitError and lastKey are kept beside it for that reason.
struct Outcome {
  std::int16_t result;
  std::uint16_t toolkitError;
  KeyCode lastKey;
};

// The first cell at which two screens differ, or "" when they are alike.
std::string firstDifference(const ScreenBuffer& expected, const ScreenBuffer& actual) {
  // Returning the place as text lets a caller compare with "" and have the failure message name
  // the first wrong cell, instead of printing two whole screens.
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const auto r = static_cast<std::size_t>(row);
      const auto c = static_cast<std::size_t>(column);
      if (expected[r][c] != actual[r][c]) {
        return "cell (" + std::to_string(row) + ", " + std::to_string(column) + ")";
      }
    }
  }
  return "";
}

// Each test gets a fresh fixture, but the cases inside one test share its toolkit, backend and
// lastKey. A case that checks lastKey sets it first, and whatever one call failed to restore would
// be there for the next.
class PickListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The toolkit takes the backend when it is built, so the pointer back can only be set once
    // both exist. It has to be in place before the first window is opened.
    backend.toolkit = &toolkit;
    // The invoice screen beneath: a framed window full of text, so that a
    // cell the list fails to give back shows.
    toolkit.openWindow(0, 0, 24, 79, kBoxDouble, 0x1F, 0x1F);
    for (int row = 0; row < 23; ++row) {
      for (int column = 0; column < 78; ++column) {
        // The characters run from '!' (33) to 'z' (122), never a blank, and the attributes from
        // 0x10 to 0x16, never the list's own. A cell the list leaves behind therefore cannot pass
        // for one of these. Each row is shifted by 7 against the one above, so a row put back in
        // the wrong place shows too.
        toolkit.printChar(row, column, static_cast<std::uint8_t>(0x10 + row % 7),
                          static_cast<std::uint8_t>('!' + (row * 7 + column) % 90));
      }
    }
  }

  // Calls the pick list with `keys` to come and checks what every return
  // promises: the window closed, the screen exactly as before.
  Outcome run(const Items& items, const Layout& layout, std::int16_t initial, const std::vector<KeyCode>& keys,
              const std::function<void()>& onOpen = {}) {
    // The call is wrapped in a lambda because the screen must be saved and the keys pushed before
    // it starts.
    return givesTheScreenBack(keys, [&] {
      return pickList(toolkit, lastKey, layout.top, layout.left, layout.bottom, layout.right, layout.boxType, kBorder,
                      kNormal, kBar, items.data(), initial, onOpen);
    });
  }

  // The same with further leaving keys named by the caller.
  Outcome runNaming(const Items& items, const Layout& layout, std::int16_t initial, const std::vector<KeyCode>& keys,
                    std::span<const KeyCode> named) {
    return givesTheScreenBack(keys, [&] {
      return pickList(toolkit, lastKey, layout.top, layout.left, layout.bottom, layout.right, layout.boxType, kBorder,
                      kNormal, kBar, items.data(), initial, {}, named);
    });
  }

  // Saves the state, makes the call, then compares. It uses EXPECT and not ASSERT because
  // GoogleTest's ASSERT macros work only in functions that return void, and this one has an
  // Outcome to return.
  Outcome givesTheScreenBack(const std::vector<KeyCode>& keys, const std::function<std::int16_t()>& call) {
    const ScreenBuffer before = toolkit.screen();
    const int windows = toolkit.windowCount();
    const WindowHandle active = toolkit.activeWindow();
    // Clearing the record first makes index 0 of screens and cellWrites belong to the first key of
    // this call, whatever earlier calls recorded.
    backend.clearRecord();
    backend.pushKeys(keys);
    const std::int16_t result = call();
    EXPECT_EQ(firstDifference(before, toolkit.screen()), "");
    EXPECT_EQ(toolkit.windowCount(), windows);
    // The right number of windows is not enough, since another window could have become the active
    // one.
    EXPECT_EQ(toolkit.activeWindow(), active);
    return {result, toolkit.toolkitError(), lastKey};
  }

  // Checks every interior cell of a screen: the entries first..first +
  // pageSize - 1 in their slots (blank once the list has ended), the bar on
  // `current`, blanks in the window attribute everywhere else.
  static void expectPage(const ScreenBuffer& screen, const Layout& layout, const Items& items, int first, int current) {
    // A frame takes one cell on each side, so the interior starts one row down and one column in.
    // For a framed window at 2, 10 the first interior cell is 3, 11.
    const int border = layout.boxType == kBoxNone ? 0 : 1;
    const int columns = static_cast<int>(layout.slots.size());
    for (int row = 0; row < layout.rows; ++row) {
      // The expected row starts out all blank in the window attribute and the entries are written
      // over it. Gaps, margins and the cells right of the last slot are thus checked along with
      // the entries.
      std::string chars(static_cast<std::size_t>(layout.innerWidth), ' ');
      std::string attrs(static_cast<std::size_t>(layout.innerWidth), static_cast<char>(kNormal));
      for (int slot = 0; slot < columns; ++slot) {
        // Entries run row by row. With first 12 in three columns, row 2 slot 1 is 12 + 2 * 3 + 1 =
        // 19, and slot 2 is 20, which a list of 20 entries no longer has.
        const int i = first + row * columns + slot;
        // Past the end of the list the text is empty and gets padded to blanks, so an unused slot
        // must be blank as well.
        std::string text = i < items.count() ? items[i] : "";
        text.resize(static_cast<std::size_t>(layout.entryWidth), ' ');
        const auto at = static_cast<std::size_t>(layout.slots[static_cast<std::size_t>(slot)]);
        chars.replace(at, text.size(), text);
        // The bar covers the whole slot, including the blanks after a short text. A current of -1
        // equals no index and so expects no bar at all.
        attrs.replace(at, text.size(), text.size(), static_cast<char>(i == current ? kBar : kNormal));
      }
      const int screenRow = layout.top + border + row;
      const int screenColumn = layout.left + border;
      EXPECT_EQ(screenText(screen, screenRow, screenColumn, layout.innerWidth), chars) << "window row " << row;
      EXPECT_EQ(screenAttributes(screen, screenRow, screenColumn, layout.innerWidth), attrs) << "window row " << row;
    }
  }

  // Members are built in this order and destroyed in reverse, so the backend exists for as long as
  // the toolkit that was built on it.
  testing::RecordingBackend backend;
  WindowToolkit toolkit{backend};
  KeyCode lastKey = 0;
};

// The layout division and its remainder, as the opening works them out.
TEST(PickListLayout, ColumnsGapAndMarginFollowTheTruncatingDivision) {
  struct Case {
    int innerWidth, entryWidth, rows;
    int columns, spare, gap, margin, pageSize;
  };
  // The first case traced: (75 - 2) / (20 + 2) = 3 columns; spare 75 - 60 = 15; gap 15 / 4 = 3;
  // margin 15 % 4 / 2 = 1; page 3 * 9 = 27. The first slot is at 1 + 3 = 4 and each next one 20 +
  // 3 = 23 further on.
  const Case cases[] = {
      {75, 20, 9, 3, 15, 3, 1, 27},                              // the invoice list: entries at 4, 27, 50
      {75, 60, 9, 1, 15, 7, 0, 9},    {8, 8, 9, 1, 0, 0, 0, 9},  // right = -1 sizing: no gap
      {6, 1, 2, 1, 5, 2, 0, 2},                                  // the division gives 1: the gap is at least 2
      {80, 0, 25, 39, 80, 2, 0, 975},                            // the most columns and the largest page
      {1, 0, 3, 1, 1, 0, 0, 3},                                  // (1 - 2) / 2 truncates to 0: one column
      {0, 0, 3, 1, 0, 0, 0, 3},                                  // (0 - 2) / 2 = -1 counts as 1 too
      {0, 0, 0, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Only the three widths and heights that arrangeColumns reads are set; the other fields keep
    // their defaults, so what is compared below is what it wrote. Each case keeps entryWidth
    // within innerWidth, as arrangeColumns requires.
    PickList list;
    list.innerWidth = static_cast<std::int16_t>(c.innerWidth);
    list.entryWidth = static_cast<std::int16_t>(c.entryWidth);
    list.rows = static_cast<std::int16_t>(c.rows);
    picklist::arrangeColumns(list);
    const std::string where = std::to_string(c.innerWidth) + " wide, longest " + std::to_string(c.entryWidth);
    EXPECT_EQ(list.columns, c.columns) << where;
    EXPECT_EQ(list.spare, c.spare) << where;
    EXPECT_EQ(list.gap, c.gap) << where;
    EXPECT_EQ(list.margin, c.margin) << where;
    EXPECT_EQ(list.pageSize, c.pageSize) << where;
  }
}

TEST(PickListLayout, IndexOperationsCutAtTheListEnd) {
  PickList list;  // 20 entries in three columns, three rows shown
  // The record is filled by hand, without arrangeColumns. The four operations read last, columns
  // and pageSize; count only keeps the record consistent.
  list.count = 20;
  list.last = 19;
  list.columns = 3;
  list.pageSize = 9;
  EXPECT_EQ(picklist::rowStart(list, 10), 9);
  EXPECT_EQ(picklist::rowStart(list, -1), 0);  // -1 / 3 truncates to 0
  EXPECT_EQ(picklist::rowEnd(list, 10), 11);
  // The full row would end at (18 / 3 + 1) * 3 - 1 = 20, one past the last entry, so the result is
  // cut to 19.
  EXPECT_EQ(picklist::rowEnd(list, 18), 19);  // the last row holds two entries
  EXPECT_EQ(picklist::pageBottomFrom(list, 0), 8);
  // 15 + 9 - 1 = 23 lies past the end and is cut to 19.
  EXPECT_EQ(picklist::pageBottomFrom(list, 15), 19);
  // The row of 19 starts at 18, and 18 + 3 - 9 = 12 puts two full rows above it.
  EXPECT_EQ(picklist::pageTopFor(list, 19), 12);  // the row of 19 in the last window row
  // 3 + 3 - 9 = -3: too few rows lie before entry 5 to fill the window, so it starts at 0.
  EXPECT_EQ(picklist::pageTopFor(list, 5), 0);
  list.columns = 1;
  EXPECT_EQ(picklist::rowStart(list, -1), -1);
}

TEST_F(PickListTest, InvoiceListLaysThreeColumnsOutAtFourTwentySevenAndFifty) {
  // Eleven entries fill three rows and two slots of the fourth. That leaves a free slot and five
  // empty rows, so expectPage checks the blanks after the end of the list as well.
  const Items items = Items::numbered(11, 20);
  EXPECT_EQ(run(items, kInvoiceList, 0, {kKeyEnter}).result, 0);
  // ASSERT stops the test here if no screen was recorded, since the next line reads the first one.
  ASSERT_EQ(backend.screens.size(), 1u);
  expectPage(backend.screens[0], kInvoiceList, items, 0, 0);
  // Five cells stay free on the right of the last slot.
  EXPECT_EQ(screenText(backend.screens[0], 9, 3 + 70, 5), "     ");
}

TEST_F(PickListTest, LongTextsGiveOneColumnAfterTheirGap) {
  std::vector<std::string> texts = {std::string(60, 'x'), "short"};
  const Items items(texts);
  // (75 - 2) / (60 + 2) gives one column, and the 15 spare cells split into 15 / 2 = 7 before the
  // entry with no margin, hence slot 7. The bar on "short" must still be 60 cells wide.
  const Layout layout{9, 3, 17, 77, kBoxNone, 75, 9, 60, {7}};
  EXPECT_EQ(run(items, layout, 1, {kKeyEnter}).result, 1);
  expectPage(backend.screens[0], layout, items, 0, 1);
}

TEST_F(PickListTest, RightMinusOneSizesTheWindowToTheLongestText) {
  // The empty last text counts as an entry and does not widen the window; the six characters of
  // "abcdef" do.
  const Items items({"ab", "abcdef", ""});
  // A single-line border from column 10: 10 + 2 + 6 - 1 = 17.
  const Layout layout{2, 10, 8, -1, kBoxSingle, 6, 5, 6, {0}};
  EXPECT_EQ(run(items, layout, 0, {kKeyEnter}).result, 0);
  const ScreenBuffer& screen = backend.screens[0];
  // Eight characters are read because the frame adds one cell on either side of the six interior
  // columns.
  EXPECT_EQ(screenText(screen, 2, 10, 8), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(screenText(screen, 8, 10, 8), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  expectPage(backend.screens[0], layout, items, 0, 0);
}

// Every key of the input loop, in one column and in three, followed by the
// window's whole interior before the closing Enter and the index Enter
// returns.
TEST_F(PickListTest, KeysMoveTheBarAndScrollByRows) {
  struct Case {
    const char* what;
    const Layout* layout;
    int count;
    std::int16_t initial;
    // These come before the closing Enter, which the loop below appends.
    std::vector<KeyCode> keys;
    int current;
    int first;  // the entry in the window's first cell
  };
  // One case traced, three columns by three rows over 20 entries: five Downs take the bar to 3, 6,
  // 9, 12 and 15 while the window's first entry becomes 3, 6 and 9, and two Rights reach 17. The
  // next Down finds no entry 20, but the row of 18 and 19 is still hidden, so the window moves on
  // to 12 and the bar stays on 17.
  const Case cases[] = {
      // One column of 9 rows, 30 entries.
      {"Down moves the bar", &kOneColumn, 30, 0, {kKeyDown}, 1, 0},
      {"Down to the last shown row", &kOneColumn, 30, 0, repeat(kKeyDown, 8), 8, 0},
      {"Down past the shown rows scrolls, the bar follows", &kOneColumn, 30, 0, repeat(kKeyDown, 9), 9, 1},
      {"Down on the last entry", &kOneColumn, 30, 29, {kKeyDown}, 29, 21},
      {"Up moves the bar", &kOneColumn, 30, 5, {kKeyUp}, 4, 0},
      {"Up on the first entry", &kOneColumn, 30, 0, {kKeyUp}, 0, 0},
      {"Up past the shown rows scrolls, the bar follows", &kOneColumn, 30, 25, repeat(kKeyUp, 5), 20, 20},
      {"down a page and a half and back up", &kOneColumn, 30, 0, join({repeat(kKeyDown, 12), repeat(kKeyUp, 12)}), 0,
       0},
      {"Home on the first page moves the bar", &kOneColumn, 30, 5, {kKeyHome}, 0, 0},
      {"Home from the last page jumps", &kOneColumn, 30, 25, {kKeyHome}, 0, 0},
      {"Home on the first entry", &kOneColumn, 30, 0, {kKeyHome}, 0, 0},
      {"End from the first page jumps", &kOneColumn, 30, 0, {kKeyEnd}, 29, 21},
      {"End on the last page moves the bar", &kOneColumn, 30, 25, {kKeyEnd}, 29, 21},
      {"End on the last entry", &kOneColumn, 30, 29, {kKeyEnd}, 29, 21},
      {"Left moves the bar", &kOneColumn, 30, 3, {kKeyLeft}, 2, 0},
      {"Left on the first entry", &kOneColumn, 30, 0, {kKeyLeft}, 0, 0},
      {"Left on the first shown entry scrolls back", &kOneColumn, 30, 25, join({repeat(kKeyUp, 4), {kKeyLeft}}), 20,
       20},
      {"Right moves the bar", &kOneColumn, 30, 0, {kKeyRight}, 1, 0},
      {"Right on the last shown entry scrolls on", &kOneColumn, 30, 0, join({repeat(kKeyDown, 8), {kKeyRight}}), 9, 1},
      {"Right on the last entry", &kOneColumn, 30, 29, {kKeyRight}, 29, 21},
      {"a key without a character", &kOneColumn, 30, 3, {kKeyF1, 0x0000}, 3, 0},
      {"initial past the first page starts with its row", &kOneColumn, 30, 12, {}, 12, 12},
      {"initial near the end shows the last page", &kOneColumn, 30, 25, {}, 25, 21},
      {"initial -1 selects 0", &kOneColumn, 30, -1, {}, 0, 0},
      {"initial count selects 0", &kOneColumn, 30, 30, {}, 0, 0},
      {"initial 32767 selects 0", &kOneColumn, 30, 32767, {}, 0, 0},
      {"a short list: Down in its last row", &kOneColumn, 5, 4, {kKeyDown}, 4, 0},
      {"a short list: Up in its first row", &kOneColumn, 5, 0, {kKeyUp}, 0, 0},
      {"a short list: End moves the bar", &kOneColumn, 5, 0, {kKeyEnd}, 4, 0},

      // Three columns of 3 rows, 20 entries: rows 0-2, ..., 15-17, 18-19.
      {"Down moves a row", &kThreeColumns, 20, 0, {kKeyDown}, 3, 0},
      {"Down from the last shown row scrolls, the bar follows", &kThreeColumns, 20, 6, {kKeyDown}, 9, 3},
      {"Down without an entry below scrolls, the selection stays", &kThreeColumns, 20, 0,
       join({repeat(kKeyDown, 5), {kKeyRight, kKeyRight, kKeyDown}}), 17, 12},
      {"Down with the list's end shown", &kThreeColumns, 20, 17, {kKeyDown}, 17, 12},
      {"Down on the last entry", &kThreeColumns, 20, 19, {kKeyDown}, 19, 12},
      {"Down onto the short last row, then again", &kThreeColumns, 20, 0, repeat(kKeyDown, 8), 18, 12},
      {"Up moves a row", &kThreeColumns, 20, 5, {kKeyUp}, 2, 0},
      {"Up from the first shown row scrolls, the bar follows", &kThreeColumns, 20, 19, repeat(kKeyUp, 3), 10, 9},
      {"Up in the list's first row", &kThreeColumns, 20, 2, {kKeyUp}, 2, 0},
      {"down to the end and back up", &kThreeColumns, 20, 0, join({repeat(kKeyDown, 6), repeat(kKeyUp, 6)}), 0, 0},
      {"Left walks back over a row's start", &kThreeColumns, 20, 3, {kKeyLeft}, 2, 0},
      {"Left on the first shown entry scrolls back to the row's last", &kThreeColumns, 20, 19, repeat(kKeyLeft, 8), 11,
       9},
      {"Left on the first entry", &kThreeColumns, 20, 0, {kKeyLeft}, 0, 0},
      {"Right walks on over a row's end", &kThreeColumns, 20, 2, {kKeyRight}, 3, 0},
      {"Right on the last shown entry scrolls on to the row's first", &kThreeColumns, 20, 8, {kKeyRight}, 9, 3},
      {"Right on the last entry", &kThreeColumns, 20, 19, {kKeyRight}, 19, 12},
      {"Home on the first page moves the bar", &kThreeColumns, 20, 5, {kKeyHome}, 0, 0},
      {"Home from the last page jumps", &kThreeColumns, 20, 19, {kKeyHome}, 0, 0},
      {"End from the first page jumps", &kThreeColumns, 20, 0, {kKeyEnd}, 19, 12},
      {"End on the last page moves the bar", &kThreeColumns, 20, 12, {kKeyEnd}, 19, 12},
      {"initial in the middle starts with its row", &kThreeColumns, 20, 10, {}, 10, 9},

      // Entries 0 to 10 all shown in three columns.
      {"Down from 7 to the short last row", &kInvoiceList, 11, 7, {kKeyDown}, 10, 0},
      {"Down from 8 with nothing below", &kInvoiceList, 11, 8, {kKeyDown}, 8, 0},
      {"Up from 10", &kInvoiceList, 11, 10, {kKeyUp}, 7, 0},
      {"End moves the bar only", &kInvoiceList, 11, 0, {kKeyEnd}, 10, 0},

      // One row of three columns, entries 0 to 4.
      {"one row: Down to the next row", &kOneRow, 5, 1, {kKeyDown}, 4, 3},
      {"one row: Down without an entry below keeps the bar shown", &kOneRow, 5, 2, {kKeyDown}, 2, 0},
      {"one row: Right on the row's end", &kOneRow, 5, 2, {kKeyRight}, 3, 3},
      {"one row: Left on the row's start", &kOneRow, 5, 3, {kKeyLeft}, 2, 0},
      {"one row: Up", &kOneRow, 5, 4, {kKeyUp}, 1, 0},
      {"one row: End", &kOneRow, 5, 0, {kKeyEnd}, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The texts get the width the layout was worked out for; with another width the columns would
    // fall elsewhere than in slots.
    const Items items = Items::numbered(c.count, c.layout->entryWidth);
    std::vector<KeyCode> keys = c.keys;
    // Enter changes no selection, so it reports where the keys led, and the screen recorded for it
    // is the final state of the list.
    keys.push_back(kKeyEnter);
    const Outcome outcome = run(items, *c.layout, c.initial, keys);
    EXPECT_EQ(outcome.result, c.current);
    EXPECT_EQ(outcome.toolkitError, kToolkitOk);
    // One screen per key means that no key before Enter ended the call.
    ASSERT_EQ(backend.screens.size(), keys.size());
    expectPage(backend.screens.back(), *c.layout, items, c.first, c.current);
  }
}

// A bar move writes two entries, a one-row scroll moves the interior
// (scrollWindow writes every interior cell) and writes one row, and only a
// jump writes a whole page.
TEST_F(PickListTest, CellWritesOfBarMovesScrollsAndJumps) {
  struct Case {
    const char* what;
    const Layout* layout;
    int count;
    std::int16_t initial;
    std::vector<KeyCode> before;  // keys that bring the list to where it is measured
    KeyCode key;
    std::uint64_t cells;
  };
  // The sums stay unreduced so that each term names a write. In 20 + 75 * 3 + 3 * 20 = 305 the bar
  // comes off one entry, the interior of 75 by 3 is moved and the new row is drawn with the bar
  // already on it. Right has 20 more because it puts the bar on as a step of its own. A jump has
  // no term for taking the bar off, as the new page covers it.
  const Case cases[] = {
      {"a bar move in three columns", &kThreeColumns, 20, 0, {}, kKeyDown, 2 * 20},
      {"a bar move in one column", &kOneColumn, 30, 0, {}, kKeyDown, 2 * 8},
      {"a scroll that follows: the bar off, the interior, one row",
       &kThreeColumns,
       20,
       6,
       {},
       kKeyDown,
       20 + 75 * 3 + 3 * 20},
      {"a scroll that follows in one column", &kOneColumn, 30, 8, {}, kKeyDown, 8 + 8 * 9 + 8},
      {"a scroll that leaves the selection: the interior, one row", &kThreeColumns, 20, 0,
       join({repeat(kKeyDown, 5), {kKeyRight, kKeyRight}}), kKeyDown, 75 * 3 + 3 * 20},
      {"Right into a hidden row: bar off, scroll, bar on",
       &kThreeColumns,
       20,
       8,
       {},
       kKeyRight,
       20 + 75 * 3 + 3 * 20 + 20},
      {"a one-row window draws its row over", &kOneRow, 5, 1, {}, kKeyDown, 20 + 3 * 20},
      {"Home across pages draws a page", &kThreeColumns, 20, 19, {}, kKeyHome, 9 * 20},
      {"End across pages draws a page", &kOneColumn, 30, 0, {}, kKeyEnd, 9 * 8},
      {"a key that changes nothing", &kThreeColumns, 20, 0, {}, kKeyUp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Items items = Items::numbered(c.count, c.layout->entryWidth);
    std::vector<KeyCode> keys = c.before;
    keys.push_back(c.key);
    // Enter supplies the second sample: what the measured key wrote only shows in the count taken
    // at the key after it.
    keys.push_back(kKeyEnter);
    run(items, *c.layout, c.initial, keys);
    ASSERT_EQ(backend.screens.size(), keys.size());
    // Counts are taken before a key acts, so the measured key's writes lie between its own index
    // and the next. With seven keys in `before` they are cellWrites[8] - cellWrites[7].
    const std::size_t measured = c.before.size();
    EXPECT_EQ(backend.cellWrites[measured + 1] - backend.cellWrites[measured], c.cells);
  }
}

// The texts with a high first byte are written as two literals because a hex escape takes in all
// hex digits that follow: in one literal the c of "clair" would become part of the escape.
TEST_F(PickListTest, FirstLetterSearchWrapsAndComparesOtherBytesExactly) {
  // 0x82 is e acute and 0x90 E acute in code page 437.
  const Items items({"apple", "Banana", "cherry", "avocado", "Blueberry",
                     "\x82"
                     "clair",
                     "\x90"
                     "CLAIR",
                     "1st", "",
                     "\xFF"
                     "end",
                     "`tick"});
  // Bottom 13 gives twelve rows for eleven entries, so no search here has to scroll and each page
  // starts at entry 0.
  const Layout layout{2, 3, 13, -1, kBoxNone, 9, 12, 9, {0}};  // all 11 shown
  struct Case {
    const char* what;
    std::int16_t initial;
    std::vector<KeyCode> keys;
    int current;
  };
  // The search starts after the current entry and wraps, so b, B, b from entry 0 stop at 1, 4 and
  // 1 again. The text beginning with a backquote (96) is there for the 0x80 case: 128 - 32 = 96,
  // so a fold that reached beyond z would find it.
  const Case cases[] = {
      {"a lower-case letter finds the next entry", 0, {charKey('a')}, 3},
      {"an upper-case letter wraps to the first", 3, {charKey('A')}, 0},
      {"the scan code takes no part", 0, {charKey('a', 0x1E)}, 3},
      {"every press takes the next match, round and round", 0, {charKey('b'), charKey('B'), charKey('b')}, 1},
      {"the current entry alone matching changes nothing", 2, {charKey('c')}, 2},
      {"no match changes nothing", 4, {charKey('z')}, 4},
      {"a byte above 127 matches itself", 0, {charKey(0x82)}, 5},
      {"only a to z are upper-cased", 0, {charKey(0x90)}, 6},
      {"255 matches 255", 0, {charKey(0xFF)}, 9},
      {"254 matches nothing", 0, {charKey(0xFE)}, 0},
      {"128 is not folded onto 96", 0, {charKey(0x80)}, 0},
      {"digits match themselves", 0, {charKey('1')}, 7},
      {"an empty text is never found, but can be selected", 7, {kKeyRight}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KeyCode> keys = c.keys;
    keys.push_back(kKeyEnter);
    EXPECT_EQ(run(items, layout, c.initial, keys).result, c.current);
    expectPage(backend.screens.back(), layout, items, 0, c.current);
    // A key that finds nothing new draws nothing, not even the bar again.
    if (c.current == c.initial) {
      // Comparing the last count with the first works because each case that ends where it began
      // has a single key. A script that moved away and came back would also end there, but with
      // cells written.
      EXPECT_EQ(backend.cellWrites.back(), backend.cellWrites.front());
    }
  }
}

TEST_F(PickListTest, SearchOutsideTheShownPartDrawsTheEntrysPage) {
  std::vector<std::string> texts(30, "plain");
  texts[25] = "target";
  const Items items(texts);
  const Layout layout{9, 3, 17, -1, kBoxNone, 6, 9, 6, {0}};
  EXPECT_EQ(run(items, layout, 0, {charKey('t'), kKeyEnter}).result, 25);
  // A window starting at 25 would have rows left over below entry 29, so the last full page is
  // expected instead: 29 - 8 = 21.
  expectPage(backend.screens.back(), layout, items, 21, 25);
  // Exactly one page of cells: the bar is not taken off the old entry first, since the page is
  // drawn over it.
  EXPECT_EQ(backend.cellWrites[1] - backend.cellWrites[0], 9u * 6u);
}

TEST_F(PickListTest, SpaceBarWalksAndWrapsThroughTextsThatBeginWithABlank) {
  const Items items({" 2 Widget", " 1 Gadget", " 5 Gizmo"});
  for (int spaces = 0; spaces <= 4; ++spaces) {
    std::vector<KeyCode> keys = repeat(kKeySpace, spaces);
    keys.push_back(kKeyEnter);
    // Four blanks go 1, 2, 0, 1, which is 4 % 3. Only the result is checked, because texts of at
    // most nine characters give more columns than this layout's slots describe.
    EXPECT_EQ(run(items, kInvoiceList, 0, keys).result, spaces % 3) << spaces << " spaces";
  }
}

// Each way a call ends, on a list and on an empty one.
TEST_F(PickListTest, EveryEndingKeyClosesTheWindowAndReportsItself) {
  struct Case {
    KeyCode key;
    std::int16_t result;
    std::uint16_t toolkitError;
    KeyCode lastKey;
  };
  constexpr KeyCode kEarlier = 0x5100;  // lastKey of an earlier call
  const Case cases[] = {
      {kKeyEnter, 5, kToolkitOk, kEarlier}, {kKeyEsc, -1, kToolkitEscPressed, kKeyEsc},
      {kKeyF2, -1, kToolkitOk, kKeyF2},     {kKeyPgUp, -1, kToolkitOk, kKeyPgUp},
      {kKeyPgDn, -1, kToolkitOk, kKeyPgDn},
  };
  const Items list = Items::numbered(20, 20);
  const Items empty({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    lastKey = kEarlier;
    // A code left over from earlier is planted here, so that an ending which reports 0 must have
    // cleared it.
    toolkit.setToolkitError(kToolkitNoSuchWindow);
    // From entry 1, Down goes to 4 and Right to 5, the index Enter must return.
    const Outcome outcome = run(list, kThreeColumns, 1, {kKeyDown, kKeyRight, c.key});
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.toolkitError, c.toolkitError);
    EXPECT_EQ(outcome.lastKey, c.lastKey);

    lastKey = kEarlier;
    // An initial entry of 3 does not exist in an empty list. Enter then returns 0, so 0 alone does
    // not prove that there was an entry to choose.
    const Outcome onEmpty = run(empty, kThreeColumns, 3, {c.key});
    EXPECT_EQ(onEmpty.result, c.result == -1 ? -1 : 0);
    EXPECT_EQ(onEmpty.toolkitError, c.toolkitError);
    EXPECT_EQ(onEmpty.lastKey, c.lastKey);
  }
}

// Keys a caller may name as further leaving keys: function and cursor keys
// without a character, and keys whose character byte is a control byte.
constexpr KeyCode kKeyF5 = 0x3F00;
constexpr KeyCode kKeyCtrlHome = 0x7700;
constexpr KeyCode kKeyCtrlEnd = 0x7500;
// The low byte is what a search would compare. 0x06 here begins entry 3 of controlByteTexts, and
// 0x07 and 0x0C below begin entries 2 and 4.
constexpr KeyCode kKeyCtrlF = 0x2106;
constexpr KeyCode kKeyCtrlG = 0x2207;
constexpr KeyCode kKeyCtrlL = 0x260C;

// Texts after entry 1 that Ctrl-G, Ctrl-F, Ctrl-L and b would find by their
// first character, were those keys searched for.
Items controlByteTexts() {
  // The order matters: the tests below expect Ctrl-F to find entry 3 and b to find entry 5.
  return Items({"apple", "cherry",
                "\x07"
                "bell",
                "\x06"
                "ack",
                "\x0C"
                "feed",
                "Banana", "plum"});
}
const Layout kControlByteList{2, 3, 10, -1, kBoxNone, 6, 9, 6, {0}};  // all 7 shown

// A named key ends the call as F2 does, on a list and on an empty one, even
// where it would have moved the bar or found an entry.
TEST(PickListLayout, EntryAtTellsTheEntryUnderACellAndNoneBetween) {
  PickList list;  // 20 entries of 20 in three columns at 4, 27 and 50, rows from entry 3 shown
  list.count = 20;
  list.last = 19;
  list.innerWidth = 75;
  list.entryWidth = 20;
  list.rows = 3;
  picklist::arrangeColumns(list);
  list.firstShown = 3;
  list.lastShown = 11;
  const struct {
    int row, column, entry;
  } cases[] = {
      {0, 4, 3},  {0, 23, 3}, {0, 24, -1}, {0, 26, -1}, {0, 27, 4}, {0, 50, 5},  {0, 69, 5},  {0, 70, -1}, {0, 74, -1},
      {0, 3, -1}, {0, 0, -1}, {2, 4, 9},   {2, 69, 11}, {3, 4, -1}, {-1, 4, -1}, {0, 75, -1}, {0, -1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(picklist::entryAt(list, c.row, c.column), c.entry) << c.row << ", " << c.column;
  list.lastShown = 4;  // the list ends within the row
  EXPECT_EQ(picklist::entryAt(list, 0, 50), -1);
  list.entryWidth = 0;  // empty texts: nothing to click
  picklist::arrangeColumns(list);
  EXPECT_EQ(picklist::entryAt(list, 0, 1), -1);
}

TEST_F(PickListTest, TheMouseMovesTheBarChoosesAndGivesTheCallersKeys) {
  // kThreeColumns on the screen: interior from row 9, column 3, so entry 0
  // lies in row 9 at columns 7 to 26, entry 1 at 30 to 49, entry 4 in row 10
  // at 30 to 49. The caller's key: PgDn for the cell (22, 30).
  const auto click = [](int row, int column) { return mouseClickKey(row, column); };
  const auto twice = [](int row, int column) { return mouseClickKey(row, column, true); };
  const auto callersKey = [](int row, int column) -> KeyCode { return row == 22 && column == 30 ? kKeyPgDn : 0; };
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;
    bool withCallersKeys;
    std::int16_t result;
    KeyCode lastKey;
    int screensBeforeTheEnd;  // screens shown before the last key was read
    int barShownLast;         // the entry under the bar on the last of them
  };
  constexpr KeyCode kEarlier = 0x1E61;
  const Case cases[] = {
      {"a click moves the bar, a second click chooses", {click(10, 30), click(10, 49)}, false, 4, kEarlier, 2, 4},
      {"a click on the bar chooses", {click(9, 7)}, false, 0, kEarlier, 1, 0},
      {"a double click chooses", {click(10, 31), twice(10, 31)}, false, 4, kEarlier, 2, 4},
      {"a double click's second press alone", {twice(11, 60)}, false, 8, kEarlier, 1, 0},
      {"the wheel is Down and Up",
       {kMouseWheelDown, kMouseWheelDown, kMouseWheelUp, kKeyEnter},
       false,
       3,
       kEarlier,
       4,
       3},
      {"blanks between entries do nothing",
       {click(9, 27), click(9, 5), click(9, 3), kKeyEnter},
       false,
       0,
       kEarlier,
       4,
       0},
      {"outside without the caller's keys", {click(22, 30), kKeyEnter}, false, 0, kEarlier, 2, 0},
      {"the caller's key leaves", {kKeyDown, click(22, 30)}, true, -1, kKeyPgDn, 2, 3},
      {"a cell the caller gives no key", {click(22, 29), kKeyEnter}, true, 0, kEarlier, 2, 0},
      {"a double click outside does nothing", {twice(22, 30), kKeyEnter}, true, 0, kEarlier, 2, 0},
      // The low byte of this click is 'E', which every entry begins with.
      {"no first-letter search", {click(0, 0x45), kKeyEnter}, false, 0, kEarlier, 2, 0},
  };
  const Items items = Items::numbered(20, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lastKey = kEarlier;
    const Outcome outcome = givesTheScreenBack(c.keys, [&] {
      const Layout& layout = kThreeColumns;
      return pickList(toolkit, lastKey, layout.top, layout.left, layout.bottom, layout.right, layout.boxType, kBorder,
                      kNormal, kBar, items.data(), 0, {}, {},
                      c.withCallersKeys ? std::function<KeyCode(int, int)>(callersKey) : nullptr);
    });
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.lastKey, c.lastKey);
    EXPECT_EQ(static_cast<int>(backend.screens.size()), c.screensBeforeTheEnd) << "a key was left unread";
    expectPage(backend.screens.back(), kThreeColumns, items, 0, c.barShownLast);
  }
  // An empty list: a click in it does nothing.
  const Items empty({});
  const Outcome onEmpty = run(empty, kThreeColumns, 0, {click(9, 7), kKeyEnter});
  EXPECT_EQ(onEmpty.result, 0);
  EXPECT_EQ(backend.screens.size(), 2u);
}

// A named key ends the call as F2 does, on a list and on an empty one, even
// where it would have moved the bar or found an entry.
TEST_F(PickListTest, NamedKeysLeaveTheListAsF2Does) {
  struct Case {
    const char* what;
    std::vector<KeyCode> named;
    KeyCode key;
    std::int16_t result;
    std::uint16_t toolkitError;
    KeyCode lastKey;
  };
  constexpr KeyCode kEarlier = 0x5100;
  // The last three cases settle what wins when a name meets a built-in meaning: Esc keeps its own
  // toolkitError, PgDn behaves as it would anyway, and Enter still chooses and leaves lastKey
  // alone.
  const Case cases[] = {
      {"a function key", {kKeyF5}, kKeyF5, -1, kToolkitOk, kKeyF5},
      {"one of several names", {kKeyCtrlEnd, kKeyCtrlHome, kKeyF5}, kKeyCtrlHome, -1, kToolkitOk, kKeyCtrlHome},
      {"Ctrl-G, though an entry begins with its byte", {kKeyCtrlG}, kKeyCtrlG, -1, kToolkitOk, kKeyCtrlG},
      {"Ctrl-F", {kKeyCtrlG, kKeyCtrlF}, kKeyCtrlF, -1, kToolkitOk, kKeyCtrlF},
      {"Ctrl-L", {kKeyCtrlL}, kKeyCtrlL, -1, kToolkitOk, kKeyCtrlL},
      {"a letter an entry begins with", {charKey('b', 0x30)}, charKey('b', 0x30), -1, kToolkitOk, charKey('b', 0x30)},
      {"a cursor key, which then does not move", {kKeyHome}, kKeyHome, -1, kToolkitOk, kKeyHome},
      {"a named Esc still reports Esc", {kKeyEsc}, kKeyEsc, -1, kToolkitEscPressed, kKeyEsc},
      {"a named PgDn as without the name", {kKeyPgDn}, kKeyPgDn, -1, kToolkitOk, kKeyPgDn},
      {"a named Enter still chooses", {kKeyEnter}, kKeyEnter, 1, kToolkitOk, kEarlier},
  };
  const Items items = controlByteTexts();
  const Items empty({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lastKey = kEarlier;
    toolkit.setToolkitError(kToolkitNoSuchWindow);
    // Down first moves the bar to entry 1, away from where the list opened. The check of the last
    // screen then shows that the bar was still there when the named key arrived.
    const Outcome outcome = runNaming(items, kControlByteList, 0, {kKeyDown, c.key}, c.named);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.toolkitError, c.toolkitError);
    EXPECT_EQ(outcome.lastKey, c.lastKey);
    // The call ended on the key: it read no other.
    EXPECT_EQ(backend.screens.size(), 2u);
    expectPage(backend.screens.back(), kControlByteList, items, 0, 1);

    lastKey = kEarlier;
    const Outcome onEmpty = runNaming(empty, kThreeColumns, 0, {c.key}, c.named);
    EXPECT_EQ(onEmpty.result, c.result == -1 ? -1 : 0);
    EXPECT_EQ(onEmpty.toolkitError, c.toolkitError);
    EXPECT_EQ(onEmpty.lastKey, c.lastKey);
    EXPECT_EQ(backend.screens.size(), 1u);

    // The predicate must agree with what the call did: true for each key that left the list, and
    // false for Enter even when it is named, because Enter chooses.
    EXPECT_EQ(isPickListLeavingKey(c.key, c.named), c.key != kKeyEnter);
  }
}

// Naming some keys changes nothing for the others: keys without a
// character are ignored and keys with one search, screen for screen and
// cell for cell as in a call without names.
TEST_F(PickListTest, KeysTheCallerDoesNotNameActAsWithoutNames) {
  struct Case {
    const char* what;
    std::vector<KeyCode> keys;  // before the closing Enter
    std::int16_t result;
  };
  // The last case traced from entry 1: Ctrl-End is ignored, Down goes to 2, b finds "Banana" at 5,
  // End goes to 6 and Up back to 5.
  const Case cases[] = {
      {"F1, F5 and Ctrl-Home are ignored", {kKeyF1, kKeyF5, kKeyCtrlHome, 0x0000}, 1},
      {"Ctrl-F searches for its byte", {kKeyCtrlF}, 3},
      {"moves and letters", {kKeyCtrlEnd, kKeyDown, charKey('b'), kKeyEnd, kKeyUp}, 5},
  };
  // Neither name occurs in the scripts, yet both begin entries of the list, so a name that
  // disturbed the search for other keys would have a chance to show.
  const std::vector<KeyCode> named = {kKeyCtrlG, kKeyCtrlL};
  const Items items = controlByteTexts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KeyCode> keys = {kKeyDown};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back(kKeyEnter);

    // Enter leaves lastKey alone, so the value set here must come through the call. It is set
    // again before the second call so that both start alike.
    lastKey = kKeyPgUp;
    const Outcome without = run(items, kControlByteList, 0, keys);
    // Both records are copied because the next call clears them.
    const std::vector<ScreenBuffer> screensWithout = backend.screens;
    const std::vector<std::uint64_t> writesWithout = backend.cellWrites;
    EXPECT_EQ(without.result, c.result);

    lastKey = kKeyPgUp;
    const Outcome with = runNaming(items, kControlByteList, 0, keys, named);
    EXPECT_EQ(with.result, c.result);
    EXPECT_EQ(with.toolkitError, kToolkitOk);
    EXPECT_EQ(with.lastKey, kKeyPgUp);
    ASSERT_EQ(backend.screens.size(), keys.size());
    ASSERT_EQ(backend.screens.size(), screensWithout.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(firstDifference(screensWithout[k], backend.screens[k]), "") << "key " << k;
      // The toolkit's count runs on from call to call, so each run is measured from its own first
      // sample before the two are compared.
      EXPECT_EQ(backend.cellWrites[k] - backend.cellWrites[0], writesWithout[k] - writesWithout[0]) << "key " << k;
    }
  }
  // The ignored keys draw nothing at all.
  lastKey = 0;
  runNaming(items, kControlByteList, 0, {kKeyF1, kKeyF5, kKeyCtrlHome, kKeyEnter}, named);
  EXPECT_EQ(backend.cellWrites.back(), backend.cellWrites.front());
}

TEST_F(PickListTest, TextAsWideAsTheInteriorFitsOneMoreIsRefusedWithoutAWindow) {
  struct Case {
    Layout layout;
    int width;
    bool opens;
  };
  // The interiors follow from the corners: 77 - 3 + 1 = 75 without a border, and 31 - 10 + 1 - 2 =
  // 20 inside one. Each pair tries a text of just that width and one a single character longer.
  const Case cases[] = {
      {{9, 3, 17, 77, kBoxNone, 75, 9, 75, {0}}, 75, true},
      {{9, 3, 17, 77, kBoxNone, 75, 9, 76, {0}}, 76, false},
      {{2, 10, 8, 31, kBoxSingle, 20, 5, 20, {0}}, 20, true},
      {{2, 10, 8, 31, kBoxSingle, 20, 5, 21, {0}}, 21, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Items items({"a", std::string(static_cast<std::size_t>(c.width), 'w')});
    lastKey = kKeyF2;
    // The toolkit has already written cells for the screen beneath and for earlier cases, so only
    // the count before and after this call can show that nothing was drawn.
    const std::uint64_t writes = toolkit.cellWrites();
    const int keysRead = backend.keysRead();
    int opened = 0;
    const Outcome outcome =
        run(items, c.layout, 1, c.opens ? std::vector<KeyCode>{kKeyEnter} : std::vector<KeyCode>{}, [&] { ++opened; });
    if (c.opens) {
      EXPECT_EQ(outcome.result, 1);
      EXPECT_EQ(outcome.toolkitError, kToolkitOk);
      EXPECT_EQ(opened, 1);
      expectPage(backend.screens[0], c.layout, items, 0, 1);
    } else {
      EXPECT_EQ(outcome.result, -1);
      EXPECT_EQ(outcome.toolkitError, kToolkitTextTooLong);
      EXPECT_EQ(opened, 0);
      EXPECT_EQ(backend.keysRead(), keysRead);
      // An unchanged count rules out a window that was opened and closed again, which the
      // comparison of screens could not tell from none.
      EXPECT_EQ(toolkit.cellWrites(), writes);
    }
    EXPECT_EQ(outcome.lastKey, kKeyF2);
  }
}

TEST_F(PickListTest, WindowThatCannotOpenLeavesTheToolkitsCode) {
  struct Case {
    const char* what;
    Layout layout;
    bool outOfMemory;
    std::uint16_t toolkitError;
  };
  // Only the first five numbers of each layout matter, since no page is ever compared. In the case
  // sized by -1, the right edge would be 78 + 2 + 3 - 1 = 81, past the last screen column, 79.
  const Case cases[] = {
      {"box type 6", {9, 3, 17, 77, 6, 75, 9, 3, {0}}, false, kToolkitBadBoxType},
      {"bottom above top", {9, 3, 8, 77, kBoxNone, 75, 0, 3, {0}}, false, kToolkitOutsideWindow},
      {"off the screen", {20, 3, 25, 77, kBoxNone, 75, 6, 3, {0}}, false, kToolkitOutsideWindow},
      {"sized past the screen's edge", {9, 78, 17, -1, kBoxSingle, 3, 7, 3, {0}}, false, kToolkitOutsideWindow},
      {"no memory", {9, 3, 17, 77, kBoxNone, 75, 9, 3, {0}}, true, kToolkitNoMemory},
  };
  const Items items({"one", "two"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // By now SetUp has opened the window beneath, so the failure falls on the list's own window.
    if (c.outOfMemory) WindowToolkitTestAccess::failAllocations(toolkit);
    lastKey = kKeyPgUp;
    int opened = 0;
    const Outcome outcome = run(items, c.layout, 0, {}, [&] { ++opened; });
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.toolkitError, c.toolkitError);
    EXPECT_EQ(outcome.lastKey, kKeyPgUp);
    EXPECT_EQ(opened, 0);
    // No call in this test gets as far as reading a key, so the total can be compared with 0
    // directly.
    EXPECT_EQ(backend.keysRead(), 0);
  }
}

TEST_F(PickListTest, OnOpenRunsOnceInTheBlankWindowBeforeTheEntries) {
  const Items items = Items::numbered(5, 20);
  const int windows = toolkit.windowCount();
  int calls = 0;
  // These checks run inside pickList, between the opening of the window and the drawing of the
  // first entry. Afterwards the window is gone and its blank state could no longer be seen.
  const auto onOpen = [&] {
    ++calls;
    EXPECT_EQ(toolkit.windowCount(), windows + 1);
    EXPECT_EQ(toolkit.windowAttr(), kNormal);
    for (int row = 9; row <= 17; ++row) {
      EXPECT_EQ(screenText(toolkit.screen(), row, 3, 75), std::string(75, ' '));
      EXPECT_EQ(screenAttributes(toolkit.screen(), row, 3, 75), std::string(75, static_cast<char>(kNormal)));
    }
  };
  EXPECT_EQ(run(items, kInvoiceList, 0, {kKeyDown, kKeyEnter}, onOpen).result, 3);
  // This also proves that the checks inside the callback ran; had it never been called, they would
  // have passed unnoticed.
  EXPECT_EQ(calls, 1);
}

// An empty list, and windows with no cell for an entry: the window opens,
// nothing but the ending keys acts, and nothing is drawn or read.
TEST_F(PickListTest, NothingToMoveToLeavesOnlyTheEndingKeys) {
  struct Case {
    const char* what;
    Layout layout;
    std::vector<std::string> texts;
    std::int16_t initial;
    int result;
  };
  // clang-format off
  const Case cases[] = {
      {"an empty list", kThreeColumns, {}, 2, 0},
      {"an empty list sized by right = -1", {2, 2, 6, -1, kBoxSingle, 0, 3, 0, {}}, {}, 0, 0},
      {"a bordered window without interior rows", {5, 5, 6, 40, kBoxSingle, 34, 0, 3, {}},
       {"one", "two", "six"}, 1, 1},
      {"a bordered window without interior columns", {5, 5, 12, 6, kBoxDouble, 0, 6, 0, {}},
       {"", "", ""}, 2, 2},
      {"a bordered window without any interior", {5, 5, 6, 6, kBoxSingle, 0, 0, 0, {}},
       {"", ""}, 1, 1},
  };
  // clang-format on
  const std::vector<KeyCode> moves = {kKeyDown, kKeyRight,    kKeyEnd,      kKeyUp,    kKeyLeft,
                                      kKeyHome, charKey('o'), charKey('t'), kKeySpace, kKeyF1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Items items(c.texts);
    std::vector<KeyCode> keys = moves;
    keys.push_back(kKeyEnter);
    // Where the window has no cell to show an entry, Enter still returns the initial entry,
    // because none of the moves may change it. In an empty list the result is 0 whatever the
    // initial entry was.
    EXPECT_EQ(run(items, c.layout, c.initial, keys).result, c.result);
    ASSERT_EQ(backend.screens.size(), keys.size());
    for (std::size_t k = 1; k < backend.screens.size(); ++k) {
      // Each count must equal the one taken at the first key, so neither a move nor a search wrote
      // a cell, although o and t begin texts in one of the lists.
      EXPECT_EQ(backend.cellWrites[k], backend.cellWrites[0]) << "key " << k;
    }
    // -1 asks for a page without a bar. A window without rows has nothing to compare.
    if (c.layout.rows > 0) expectPage(backend.screens[0], c.layout, items, 0, -1);
  }
}

TEST_F(PickListTest, ListLongerThanTheRecordHoldsEndsAtItsLimit) {
  // kMaxEntries is 32767 - 975 = 31792, so this makes 32792 texts, more than a signed 16-bit count
  // could hold.
  const std::vector<std::string> texts(picklist::kMaxEntries + 1000, "entry");
  const Items items(texts);
  // The slots stay empty because only results are checked here, not pages.
  const Layout layout{9, 3, 17, 77, kBoxNone, 75, 9, 5, {}};
  const int last = picklist::kMaxEntries - 1;
  // End must stop at 31791 although more texts follow, and Down and Right must not step past it.
  EXPECT_EQ(run(items, layout, 0, {kKeyEnd, kKeyDown, kKeyRight, kKeyEnter}).result, last);
  EXPECT_EQ(run(items, layout, static_cast<std::int16_t>(last), {kKeyDown, kKeyEnter}).result, last);
  // 32767 is a valid position in the array but lies beyond the cut list, so it counts as no entry
  // and 0 is selected.
  EXPECT_EQ(run(items, layout, 32767, {kKeyEnter}).result, 0);
}

}  // namespace
}  // namespace tesselink
