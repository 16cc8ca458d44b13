/*
 * Drives the window toolkit over a headless back end that plays back scripted keys and counts
 * presents, key drops and wake-ups, so results are read as cells and counters instead of from a
 * display. Each fixture test starts from a new back end and toolkit, performs operations, then
 * compares returned codes, screen cells and the running cell-write counter. Window positions are
 * given relative to the interior, while the checks use screen coordinates, so expected values add
 * the window's origin and border. The stacking test compares a live toolkit with one rebuilt by
 * opening windows alone, and the key-wait tests plug in a scripted task.
 */
#include "screen/toolkit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "screen/headless_backend.h"
#include "testing/toolkit_test_access.h"

namespace tesselink {
namespace {

// Both ends are inclusive: a rectangle from row 2 to row 12 has 11 rows. The members stand in
// openWindow's argument order, which the brace-initialised tables below rely on.
struct Rect {
  int top, left, bottom, right;
};

// GoogleTest builds a new fixture object for each test, so handles start at 1 and the write and
// present counters at 0 every time.
class Toolkit : public testing::Test {
 protected:
  // The character bytes of screen row `row`, columns column..column+width-1.
  std::string text(int row, int column = 0, int width = kScreenColumns) const {
    return screenText(toolkit.screen(), row, column, width);
  }
  // One attribute byte per cell, laid out as text() lays out characters, so a row's colours
  // compare with a plain string such as "\x4E\x1F\x1F\x1F\x4E".
  std::string attrs(int row, int column = 0, int width = kScreenColumns) const {
    return screenAttributes(toolkit.screen(), row, column, width);
  }
  // Takes screen coordinates, not interior ones, and indexes without a range check, so the caller
  // must stay within the 25 rows and 80 columns.
  Cell cell(int row, int column) const {
    return toolkit.screen()[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }

  // Declared before the toolkit because members are built in this order and destroyed in reverse:
  // the toolkit keeps a reference to the back end, which has to outlive it.
  HeadlessBackend backend;
  WindowToolkit toolkit{backend};
};

// Every operation that needs an open window, run with none open.
TEST_F(Toolkit, WindowOperationsWithoutAWindowFailWithNoWindowOpen) {
  const std::vector<std::function<ToolkitErrorCode()>> operations = {
      [&] { return toolkit.closeWindow(); },
      [&] { return toolkit.clearWindow(0x1F); },
      [&] { return toolkit.setWindowTitle("T", kTitleCentred, 0x0C); },
      [&] { return toolkit.printText(0, 0, 0x1F, "x"); },
      [&] { return toolkit.printChar(0, 0, 0x1F, 'x'); },
      [&] { return toolkit.setWindowCursor(0, 0); },
      [&] { return toolkit.scrollWindow(1, 1); },
  };
  // A copy on purpose: screen() returns a reference to the live buffer, and comparing that with
  // itself would succeed whatever had been drawn.
  const ScreenBuffer before = toolkit.screen();
  for (std::size_t i = 0; i < operations.size(); ++i) {
    // Every operation here leaves the same code, so without this reset the failure of the one
    // before could pass for the failure of this one.
    toolkit.setToolkitError(kToolkitOk);
    EXPECT_EQ(operations[i](), kToolkitNoWindowOpen) << "operation " << i;
    EXPECT_EQ(toolkit.toolkitError(), kToolkitNoWindowOpen) << "operation " << i;
  }
  EXPECT_EQ(toolkit.screen(), before);
  EXPECT_EQ(toolkit.cellWrites(), 0u);
  EXPECT_EQ(toolkit.activeWindow(), 0);
  // Closing all windows is left out of the list above because having nothing to close counts as
  // success for it.
  EXPECT_EQ(toolkit.closeAllWindows(), kToolkitOk);
}

TEST_F(Toolkit, OpenWindowRefusesBadBoxTypesAndPositions) {
  struct Case {
    Rect rect;
    int boxType;
    ToolkitErrorCode expected;
  };
  // Apart from the precedence case, each row breaks one kind of rule, so the expected code shows
  // which check refused it. With a border the smallest accepted extent is two cells: rows 5..5
  // fail because 5 - 1 < 5, while without a border 5..5 would do and 5..4 fails. The INT_MIN and
  // INT_MAX rows hold the checks to arithmetic that does not overflow, since bottom - 1 does not
  // fit an int when bottom is INT_MIN.
  const Case cases[] = {
      {{2, 2, 10, 10}, -1, kToolkitBadBoxType},
      {{2, 2, 10, 10}, 6, kToolkitBadBoxType},
      {{-5, 2, 1, 10}, 6, kToolkitBadBoxType},               // the box type is checked first
      {{5, 5, 5, 10}, kBoxSingle, kToolkitOutsideWindow},    // bottom - 1 < top
      {{5, 5, 10, 5}, kBoxDouble, kToolkitOutsideWindow},    // right - 1 < left
      {{5, 5, 4, 10}, kBoxNone, kToolkitOutsideWindow},      // bottom < top
      {{5, 5, 10, 4}, kBoxNone, kToolkitOutsideWindow},      // right < left
      {{-1, 0, 24, 79}, kBoxSingle, kToolkitOutsideWindow},  // off the screen
      {{0, -1, 24, 79}, kBoxSingle, kToolkitOutsideWindow},
      {{0, 0, 25, 79}, kBoxSingle, kToolkitOutsideWindow},
      {{0, 0, 24, 80}, kBoxSingle, kToolkitOutsideWindow},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, kBoxNone, kToolkitOutsideWindow},
      {{0, 0, INT_MIN, INT_MIN}, kBoxSingle, kToolkitOutsideWindow},
  };
  for (const Case& c : cases) {
    toolkit.setToolkitError(kToolkitOk);
    EXPECT_EQ(toolkit.openWindow(c.rect.top, c.rect.left, c.rect.bottom, c.rect.right, c.boxType, 0x1F, 0x1F), 0)
        << c.rect.top << "," << c.rect.left << "," << c.rect.bottom << "," << c.rect.right;
    EXPECT_EQ(toolkit.toolkitError(), c.expected) << c.rect.top << "," << c.rect.bottom;
  }
  EXPECT_EQ(toolkit.windowCount(), 0);
  // Refusal has to come before any drawing: a rejected call leaves neither a window on the stack
  // nor a single cell written.
  EXPECT_EQ(toolkit.cellWrites(), 0u);
}

TEST_F(Toolkit, SmallestWindowsOpen) {
  // A border with nothing between its lines, a one-cell window without one,
  // and the whole screen.
  const struct {
    Rect rect;
    int boxType;
  } cases[] = {
      {{5, 5, 6, 6}, kBoxSingle},
      {{7, 7, 7, 7}, kBoxNone},
      {{0, 0, 24, 79}, kBoxDouble},
  };
  // The three windows stay open on top of each other, so the full-screen one ends up active and
  // covers the two small ones.
  for (const auto& c : cases) {
    EXPECT_GT(toolkit.openWindow(c.rect.top, c.rect.left, c.rect.bottom, c.rect.right, c.boxType, 0x1F, 0x1F), 0);
    EXPECT_EQ(toolkit.toolkitError(), kToolkitOk);
  }
  // Closing goes from the top: first the full-screen window, then the one-cell window, which
  // leaves the border-only window active for the checks that follow.
  toolkit.closeWindow();
  // The border-only window has no interior cell at all.
  toolkit.closeWindow();
  EXPECT_EQ(toolkit.printChar(0, 0, 0x1F, 'x'), kToolkitOutsideWindow);
  // The line count is limited to the interior's height, here 0, so scrolling has nothing to move
  // and still succeeds, whereas printing has no valid position at all.
  EXPECT_EQ(toolkit.scrollWindow(1, 1), kToolkitOk);
  // Two rows by two columns leave room for the four corners and no line between them. They were
  // covered by the full-screen window, so this also shows that its closing brought them back.
  EXPECT_EQ(text(5, 5, 2), "\xDA\xBF");
  EXPECT_EQ(text(6, 5, 2), "\xC0\xD9");
}

TEST_F(Toolkit, NoMemoryFailsAndChangesNothing) {
  WindowToolkitTestAccess::failAllocations(toolkit);
  // The box type and the rectangle are valid, so running out of memory is the one reason left to
  // refuse the window.
  EXPECT_EQ(toolkit.openWindow(0, 0, 24, 79, kBoxDouble, 0x1F, 0x1F), 0);
  EXPECT_EQ(toolkit.toolkitError(), kToolkitNoMemory);
  EXPECT_EQ(toolkit.windowCount(), 0);
  EXPECT_EQ(toolkit.cellWrites(), 0u);
}

TEST_F(Toolkit, ActivatingAnUnknownHandleFailsWithNoSuchWindow) {
  // This handle was valid once. The next window takes the very same rectangle but must get another
  // handle, or a stale one would raise a window its holder never opened.
  const WindowHandle closed = toolkit.openWindow(1, 1, 5, 5, kBoxSingle, 0x1F, 0x1F);
  toolkit.closeWindow();
  const WindowHandle open = toolkit.openWindow(1, 1, 5, 5, kBoxSingle, 0x1F, 0x1F);
  const std::uint64_t writes = toolkit.cellWrites();
  // Covers the "none" value, a negative number, a handle already closed, the one that would be
  // given out next and the largest possible.
  for (const WindowHandle handle : {0, -1, closed, open + 1, INT_MAX}) {
    EXPECT_EQ(toolkit.activateWindow(handle), kToolkitNoSuchWindow) << handle;
  }
  EXPECT_EQ(toolkit.activeWindow(), open);
  EXPECT_EQ(toolkit.cellWrites(), writes);
}

TEST_F(Toolkit, SuccessClearsTheErrorCode) {
  toolkit.openWindow(1, 1, 5, 20, kBoxSingle, 0x1F, 0x1F);
  const std::vector<std::function<ToolkitErrorCode()>> operations = {
      [&] { return toolkit.printChar(0, 0, 0x1F, 'x'); },
      [&] { return toolkit.printText(0, 0, 0x1F, "abc"); },
      [&] { return toolkit.setWindowCursor(1, 1); },
      [&] { return toolkit.scrollWindow(1, 0); },
      [&] { return toolkit.clearWindow(0x1F); },
      [&] { return toolkit.setWindowTitle("t", kTitleLeft, 0x0C); },
      [&] { return toolkit.activateWindow(toolkit.activeWindow()); },
  };
  for (std::size_t i = 0; i < operations.size(); ++i) {
    // Starts from an error that none of these calls should leave, so finding kToolkitOk afterwards
    // proves that the operation itself stored it.
    toolkit.setToolkitError(kToolkitTextTooLong);
    EXPECT_EQ(operations[i](), kToolkitOk) << "operation " << i;
    EXPECT_EQ(toolkit.toolkitError(), kToolkitOk) << "operation " << i;
  }
}

TEST_F(Toolkit, EveryBoxTypeDrawsItsBorderBytes) {
  // Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
  const struct {
    // Each string holds eight bytes in the order given above. Indexes 1 and 6, the top and bottom
    // lines, are repeated to the width needed; the others appear once per corner or once per
    // interior row.
    int boxType;
    std::string border;
  } cases[] = {
      {kBoxSingle, "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9"},
      {kBoxDouble, "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC"},
      {kBoxDoubleVertical, "\xD6\xC4\xB7\xBA\xBA\xD3\xC4\xBD"},
      {kBoxDoubleHorizontal, "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE"},
      {kBoxHalfBlocks, "\xDC\xDC\xDC\xDD\xDE\xDF\xDF\xDF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boxType);
    toolkit.clearScreen(0x07);
    // Rows 2..5 and columns 10..14 give a window 5 wide and 4 high: three line cells between the
    // corners, and an interior of rows 3 and 4. The border and interior attributes differ so that
    // a cell painted as the wrong part shows up.
    toolkit.openWindow(2, 10, 5, 14, c.boxType, 0x4E, 0x1F);
    const std::string& b = c.border;
    EXPECT_EQ(text(2, 10, 5), b.substr(0, 1) + std::string(3, b[1]) + b.substr(2, 1));
    for (int row = 3; row <= 4; ++row) {
      EXPECT_EQ(text(row, 10, 5), b.substr(3, 1) + "   " + b.substr(4, 1));
      EXPECT_EQ(attrs(row, 10, 5), "\x4E\x1F\x1F\x1F\x4E");
    }
    EXPECT_EQ(text(5, 10, 5), b.substr(5, 1) + std::string(3, b[6]) + b.substr(7, 1));
    EXPECT_EQ(attrs(2, 10, 5), std::string(5, '\x4E'));
    EXPECT_EQ(attrs(5, 10, 5), std::string(5, '\x4E'));
    // Nothing outside the rectangle is touched.
    EXPECT_EQ(text(2, 9, 1) + text(2, 15, 1) + text(1, 10, 5) + text(6, 10, 5), std::string(12, ' '));
    // Interior (0, 0) lies one row and one column inside the border: screen row 2 + 1, column 10 +
    // 1.
    toolkit.printChar(0, 0, 0x1F, '*');
    EXPECT_EQ(cell(3, 11).character, '*');
    toolkit.closeWindow();
  }
}

TEST_F(Toolkit, BoxTypeNoneMakesTheWholeRectangleTheInterior) {
  toolkit.openWindow(9, 3, 17, 77, kBoxNone, 0x4E, 0x31);
  // 17 - 9 + 1 rows by 77 - 3 + 1 columns. The exact count also shows that opening writes each
  // cell once, with no border pass underneath the interior.
  EXPECT_EQ(toolkit.cellWrites(), 9u * 75u);
  for (int row = 9; row <= 17; ++row) {
    EXPECT_EQ(text(row, 3, 75), std::string(75, ' '));
    EXPECT_EQ(attrs(row, 3, 75), std::string(75, '\x31'));
  }
  EXPECT_EQ(toolkit.printChar(0, 0, 0x0E, 'a'), kToolkitOk);
  // The last interior cell: 17 - 9 = 8 and 77 - 3 = 74. One row further is outside, as the next
  // call checks.
  EXPECT_EQ(toolkit.printChar(8, 74, 0x0E, 'z'), kToolkitOk);
  EXPECT_EQ(toolkit.printChar(9, 0, 0x0E, '!'), kToolkitOutsideWindow);
  EXPECT_EQ(cell(9, 3), (Cell{'a', 0x0E}));
  EXPECT_EQ(cell(17, 77), (Cell{'z', 0x0E}));
}

TEST_F(Toolkit, PrintTextCutsAtTheWindowEdge) {
  // Interior: screen rows 3..5, columns 11..20 (10 wide, 3 high).
  const struct {
    // The position is checked before the text, so even an empty text fails at column 10. At column
    // 6 four cells remain, so "ABCDEFG" leaves "ABCD" and reports kToolkitTextTooLong. A zero byte
    // ends the text: the 13-byte view at column 2 would overrun the 8 cells left, yet only "ab"
    // counts and the call succeeds.
    int row, col;
    std::string_view text;
    ToolkitErrorCode expected;
    std::string interiorRow;  // the row afterwards; empty when nothing is written
    int written;              // cells written
  } cases[] = {
      {0, 0, "hello", kToolkitOk, "hello     ", 5},
      {1, 6, "ABCD", kToolkitOk, "      ABCD", 4},
      {1, 6, "ABCDEFG", kToolkitTextTooLong, "      ABCD", 4},
      {2, 9, "xy", kToolkitTextTooLong, "         x", 1},
      {0, 0, "0123456789+", kToolkitTextTooLong, "0123456789", 10},
      {0, 0, "", kToolkitOk, "          ", 0},
      {0, 2, std::string_view("ab\0cdefghijkl", 13), kToolkitOk, "  ab      ", 2},
      {-1, 0, "a", kToolkitOutsideWindow, "", 0},
      {3, 0, "a", kToolkitOutsideWindow, "", 0},
      {0, -1, "a", kToolkitOutsideWindow, "", 0},
      {0, 10, "", kToolkitOutsideWindow, "", 0},
      {INT_MAX, INT_MIN, "a", kToolkitOutsideWindow, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
    // Each case gets a new window, since text left by the case before would show up in the
    // expected row.
    toolkit.closeAllWindows();
    toolkit.openWindow(2, 10, 6, 21, kBoxSingle, 0x4E, 0x1F);
    const ScreenBuffer before = toolkit.screen();
    const std::uint64_t writes = toolkit.cellWrites();
    EXPECT_EQ(toolkit.printText(c.row, c.col, 0x1E, c.text), c.expected);
    EXPECT_EQ(toolkit.toolkitError(), c.expected);
    EXPECT_EQ(toolkit.cellWrites() - writes, static_cast<std::uint64_t>(c.written));
    // An empty expected row stands for a refused position, where the whole screen must be
    // unchanged. A successful print of nothing has ten spaces here instead.
    if (c.interiorRow.empty()) {
      EXPECT_EQ(toolkit.screen(), before);
      continue;
    }
    // Reads 12 cells from column 10, both border cells included, so a text that ran over the right
    // edge would be caught.
    EXPECT_EQ(text(3 + c.row, 10, 12), "\xB3" + c.interiorRow + "\xB3");
    if (c.written > 0) {
      EXPECT_EQ(cell(3 + c.row, 11 + c.col).attribute, 0x1E);
    }
  }
}

TEST_F(Toolkit, PrintCharAndCursorStayInsideTheInterior) {
  toolkit.openWindow(2, 10, 6, 21, kBoxSingle, 0x4E, 0x1F);
  // clang-format off
  const struct {
    // The interior is 3 rows by 10 columns, so (2, 9) is its last cell and (3, 0) and (0, 10) are
    // the first ones past it.
    int row, col;
    bool inside;
  } cases[] = {
      {0, 0, true}, {2, 9, true}, {1, 4, true},
      {-1, 0, false}, {0, -1, false}, {3, 0, false}, {0, 10, false}, {INT_MIN, INT_MAX, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    const ScreenBuffer before = toolkit.screen();
    // Copied for the same reason as the screen: cursor() hands out a reference to the live state.
    const CursorState cursorBefore = toolkit.cursor();
    const ToolkitErrorCode expected = c.inside ? kToolkitOk : kToolkitOutsideWindow;
    EXPECT_EQ(toolkit.printChar(c.row, c.col, 0x2A, '#'), expected);
    EXPECT_EQ(toolkit.setWindowCursor(c.row, c.col), expected);
    if (c.inside) {
      EXPECT_EQ(cell(3 + c.row, 11 + c.col), (Cell{'#', 0x2A}));
      // The toolkit stores the cursor in screen coordinates although it is set in interior ones,
      // hence the offsets 3 and 11.
      EXPECT_EQ(toolkit.cursor().row, 3 + c.row);
      EXPECT_EQ(toolkit.cursor().column, 11 + c.col);
    } else {
      EXPECT_EQ(toolkit.screen(), before);
      EXPECT_EQ(toolkit.cursor(), cursorBefore);
    }
  }
}

TEST_F(Toolkit, TitlesSitOnTheTopBorder) {
  const struct {
    // A centred title puts the odd cell on its right: 78 border cells less 19 leave 59, so 29 go
    // before it and 30 after, and it starts at 1 + 29 = 30. In the 9 cells of the small window, a
    // two-character title starts at 1 + 7 / 2 = 4. A title that is too long keeps its beginning at
    // every position, and without a border the whole top row is available.
    Rect rect;
    int boxType;
    std::string_view title;
    int position;
    // Some literals in the table are split before the title because a hex escape takes in every
    // hex digit that follows: "\xC4ab" would be read as one oversized escape.
    std::string topRow;  // the rectangle's top row afterwards
    int at, length;      // where in it the title's cells are
  } cases[] = {
      {{0, 0, 24, 79},
       kBoxDouble,
       "Tesselink by Halvik",
       kTitleCentred,
       "\xC9" + std::string(29, '\xCD') + "Tesselink by Halvik" + std::string(30, '\xCD') + "\xBB",
       30,
       19},
      {{1, 10, 5, 20},
       kBoxSingle,
       "ab",
       kTitleCentred,
       "\xDA\xC4\xC4\xC4"
       "ab\xC4\xC4\xC4\xC4\xBF",
       4,
       2},
      {{1, 10, 5, 20},
       kBoxSingle,
       "ab",
       kTitleLeft,
       "\xDA"
       "ab\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
       1,
       2},
      {{1, 10, 5, 20},
       kBoxSingle,
       "ab",
       kTitleRight,
       "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
       "ab\xBF",
       8,
       2},
      {{1, 10, 5, 20},
       kBoxSingle,
       "0123456789ABC",
       kTitleCentred,
       "\xDA"
       "012345678\xBF",
       1,
       9},
      {{1, 10, 5, 20},
       kBoxSingle,
       "0123456789ABC",
       kTitleRight,
       "\xDA"
       "012345678\xBF",
       1,
       9},
      {{1, 10, 5, 20},
       kBoxSingle,
       std::string_view("ab\0zz", 5),
       kTitleLeft,
       "\xDA"
       "ab\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
       1,
       2},
      {{1, 10, 5, 14}, kBoxNone, "abcdefg", kTitleLeft, "abcde", 0, 5},
      {{1, 10, 5, 14}, kBoxNone, "ab", kTitleRight, "   ab", 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.position));
    toolkit.closeAllWindows();
    toolkit.openWindow(c.rect.top, c.rect.left, c.rect.bottom, c.rect.right, c.boxType, 0x1F, 0x1F);
    EXPECT_EQ(toolkit.setWindowTitle(c.title, c.position, 0x0C), kToolkitOk);
    const int width = c.rect.right - c.rect.left + 1;
    EXPECT_EQ(text(c.rect.top, c.rect.left, width), c.topRow);
    // Border and interior were both opened in 0x1F, so one base string serves bordered and
    // borderless windows, and the title's cells are then overlaid in 0x0C.
    std::string titleAttrs(static_cast<std::size_t>(width), '\x1F');
    titleAttrs.replace(static_cast<std::size_t>(c.at), static_cast<std::size_t>(c.length),
                       static_cast<std::size_t>(c.length), '\x0C');
    EXPECT_EQ(attrs(c.rect.top, c.rect.left, width), titleAttrs);
  }
}

TEST_F(Toolkit, ScrollingMovesTheInteriorAndBlanksInTheWindowAttribute) {
  const struct {
    // Rows start as 111, 222, 333, 444. Direction 1 by 3 lines moves 444 to the top and blanks
    // three rows; direction 0 by 2 puts 111 on the third. Counts above the height of 4 act as 4,
    // and zero or negative counts do nothing but still succeed.
    int lines, direction;
    std::vector<std::string> rows;
  } cases[] = {
      {1, 1, {"222", "333", "444", "   "}}, {3, 1, {"444", "   ", "   ", "   "}},
      {1, 0, {"   ", "111", "222", "333"}}, {2, 0, {"   ", "   ", "111", "222"}},
      {4, 1, {"   ", "   ", "   ", "   "}}, {9, 0, {"   ", "   ", "   ", "   "}},  // at most the height
      {0, 1, {"111", "222", "333", "444"}}, {-2, 0, {"111", "222", "333", "444"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " " + std::to_string(c.direction));
    toolkit.closeAllWindows();
    // Interior: screen rows 5..8, columns 11..13.
    toolkit.openWindow(4, 10, 9, 14, kBoxSingle, 0x4E, 0x1F);
    for (int row = 0; row < 4; ++row) {
      toolkit.printText(row, 0, 0x2A, std::string(3, static_cast<char>('1' + row)));
    }
    // The lines that come in take the window attribute, not the last clear's.
    const std::uint64_t writes = toolkit.cellWrites();
    EXPECT_EQ(toolkit.scrollWindow(c.lines, c.direction), kToolkitOk);
    for (int row = 0; row < 4; ++row) {
      const std::string& expected = c.rows[static_cast<std::size_t>(row)];
      EXPECT_EQ(text(5 + row, 11, 3), expected) << row;
      // Rows that moved keep the 0x2A they were printed in, while blank rows take the window's
      // 0x1F; the first expected character tells which kind a row is.
      EXPECT_EQ(attrs(5 + row, 11, 3), std::string(3, expected[0] == ' ' ? '\x1F' : '\x2A')) << row;
    }
    EXPECT_EQ(text(4, 10, 5), "\xDA\xC4\xC4\xC4\xBF");
    EXPECT_EQ(text(9, 10, 5), "\xC0\xC4\xC4\xC4\xD9");
    // A scroll rewrites all 4 x 3 interior cells once, however far it moves, and a count of zero
    // or less writes none.
    EXPECT_EQ(toolkit.cellWrites() - writes, c.lines > 0 ? 12u : 0u);
  }
}

TEST_F(Toolkit, ClearWindowBlanksOnlyTheInterior) {
  toolkit.openWindow(4, 10, 9, 14, kBoxSingle, 0x4E, 0x1F);
  toolkit.printText(0, 0, 0x2A, "abc");
  EXPECT_EQ(toolkit.clearWindow(0x70), kToolkitOk);
  for (int row = 5; row <= 8; ++row) {
    EXPECT_EQ(text(row, 10, 5), "\xB3   \xB3");
    EXPECT_EQ(attrs(row, 10, 5), "\x4E\x70\x70\x70\x4E");
  }
  // The attribute passed to clearWindow colours that one clear. The window attribute stays as
  // opened, and later scrolls still blank in it.
  EXPECT_EQ(toolkit.windowAttr(), 0x1F);
}

TEST_F(Toolkit, ClearScreenBlanksEverythingAndHomesTheCursor) {
  toolkit.openWindow(0, 0, 24, 79, kBoxDouble, 0x1F, 0x1F);
  toolkit.openWindow(3, 3, 10, 30, kBoxSingle, 0x4E, 0x4E);
  toolkit.setWindowCursor(4, 5);
  toolkit.hideTextCursor();
  toolkit.clearScreen(0x00);
  // The position goes home but the visibility is kept: the cursor was hidden before the clear and
  // stays hidden.
  EXPECT_EQ(toolkit.cursor(), (CursorState{0, 0, false}));
  ScreenBuffer blank;
  for (ScreenRow& row : blank) row.fill(Cell{' ', 0x00});
  EXPECT_EQ(toolkit.screen(), blank);
  EXPECT_EQ(toolkit.windowCount(), 2);
  // Closing the windows afterwards brings back nothing from before the clear.
  toolkit.closeWindow();
  // The full-screen window is still open here, and closing the upper one redraws from it. The
  // result can be blank only if the clear also emptied the contents that the open windows keep for
  // themselves.
  EXPECT_EQ(toolkit.screen(), blank);
  toolkit.closeWindow();
  EXPECT_EQ(toolkit.screen(), blank);
}

// Opens a window and fills its interior with `mark`, so that each window of
// a stack is told apart cell by cell.
WindowHandle openMarked(WindowToolkit& toolkit, const Rect& r, char mark, int boxType) {
  // The mark's low four bits go into both attributes, so windows differ in colour as well as in
  // letter: 'A' (0x41) gives border 0x41 and interior 0x11, 'D' (0x44) gives 0x44 and 0x14.
  const WindowHandle handle =
      toolkit.openWindow(r.top, r.left, r.bottom, r.right, boxType, 0x40 | (mark & 0x0F), 0x10 | (mark & 0x0F));
  const int border = boxType == kBoxNone ? 0 : 1;
  const int width = r.right - r.left + 1 - 2 * border;
  for (int row = 0; row <= r.bottom - r.top - 2 * border; ++row) {
    std::string line(static_cast<std::size_t>(width), mark);
    // A digit that moves one column to the right on each row makes neighbouring rows differ, so
    // contents restored one row or column off do not compare equal. Row 12, for example, has a '2'
    // in column 12 if the interior is wide enough.
    line[static_cast<std::size_t>(row % width)] = static_cast<char>('0' + row % 10);
    toolkit.printText(row, 0, 0x10 | (mark & 0x0F), line);
  }
  return handle;
}

// Four overlapping windows over a full-screen background window; each
// script of raises (a window name) and closes ('-') is checked after every
// step against the same stack built afresh by opening alone.
TEST_F(Toolkit, ClosingAndRaisingGiveBackExactlyWhatLiesBeneath) {
  const struct {
    char name;
    Rect rect;
    int boxType;
  } windows[] = {
      {'A', {2, 2, 12, 40}, kBoxSingle},
      {'B', {6, 20, 18, 60}, kBoxDouble},
      {'C', {4, 30, 20, 50}, kBoxNone},
      {'D', {10, 10, 22, 75}, kBoxHalfBlocks},
  };
  // Every name used by the scripts is in the table, so the final return only gives the lambda a
  // value on all paths.
  const auto find = [&](char name) -> const auto& {
    for (const auto& w : windows) {
      if (w.name == name) return w;
    }
    return windows[0];
  };
  // Each script closes exactly four windows and raises only ones still open, so the name stack is
  // never empty when its top is read and the background window is left alone. In "BA-C---" the
  // stack ABCD becomes ACDB, then CDBA, loses A, becomes DBC and is closed as C, B, D.
  const std::string scripts[] = {
      "----",     // close in the order opened, from the top
      "A----",    // raise the lowest, then close all
      "BA-C---",  // raise twice, close the raised, raise again
      "AB-A-D--",
      "DDCB----",  // raising the active window changes nothing
      "A-B-C-D-",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    HeadlessBackend backend2;
    WindowToolkit live(backend2);
    openMarked(live, {0, 0, 24, 79}, '.', kBoxNone);
    std::string stack;  // bottom first, background window left out
    std::vector<WindowHandle> handles;
    for (const auto& w : windows) {
      handles.push_back(openMarked(live, w.rect, w.name, w.boxType));
      stack.push_back(w.name);
    }
    for (std::size_t step = 0; step < script.size(); ++step) {
      const char op = script[step];
      const std::uint64_t writes = live.cellWrites();
      int area = 0;
      if (op == '-') {
        // The rectangle is looked up before the name is popped, because the stack's last name is
        // what identifies the window being closed. For A the area is 11 x 39 = 429 cells.
        const Rect& r = find(stack.back()).rect;
        area = (r.bottom - r.top + 1) * (r.right - r.left + 1);
        EXPECT_EQ(live.closeWindow(), kToolkitOk);
        stack.pop_back();
      } else {
        const Rect& r = find(op).rect;
        // Compared before the name stack changes: raising the window that is already active must
        // write nothing, so its area stays 0.
        if (stack.back() != op) area = (r.bottom - r.top + 1) * (r.right - r.left + 1);
        // The windows were opened in table order, so handle 0 of the vector belongs to A, 1 to B
        // and so on. Closed handles stay in it to keep these indexes right.
        EXPECT_EQ(live.activateWindow(handles[static_cast<std::size_t>(op - 'A')]), kToolkitOk);
        stack.erase(stack.find(op), 1);
        stack.push_back(op);
      }
      // A close or raise rewrites the window's rectangle and nothing more.
      EXPECT_EQ(live.cellWrites() - writes, static_cast<std::uint64_t>(area)) << step;

      HeadlessBackend backend3;
      WindowToolkit fresh(backend3);
      openMarked(fresh, {0, 0, 24, 79}, '.', kBoxNone);
      // Opening in the current stack order, bottom first, gives the expected picture without using
      // any close or raise, the two operations under test.
      for (const char name : stack) openMarked(fresh, find(name).rect, name, find(name).boxType);
      // An assertion that ends the test, since after one mismatch every later step would start
      // from a wrong screen and its failures would say nothing new.
      ASSERT_EQ(live.screen(), fresh.screen()) << "after step " << step;
      EXPECT_EQ(live.windowCount(), static_cast<int>(stack.size()) + 1);
    }
  }
}

TEST_F(Toolkit, WhatIsWrittenToARaisedWindowSurvivesLaterRaisesAndCloses) {
  const WindowHandle lower = toolkit.openWindow(2, 2, 10, 30, kBoxSingle, 0x4E, 0x1F);
  toolkit.openWindow(5, 10, 15, 40, kBoxDouble, 0x4E, 0x2F);
  // The lambda returns by value, as its deduced return type drops the reference, so the expected
  // screen outlives the toolkit it was drawn with.
  const ScreenBuffer onlyLowerBeneath = [&] {
    HeadlessBackend other;
    WindowToolkit reference(other);
    reference.openWindow(2, 2, 10, 30, kBoxSingle, 0x4E, 0x1F);
    reference.printText(5, 10, 0x1E, "under the top");
    return reference.screen();
  }();
  EXPECT_EQ(toolkit.activateWindow(lower), kToolkitOk);
  EXPECT_EQ(toolkit.activeWindow(), lower);
  EXPECT_EQ(toolkit.windowAttr(), 0x1F);
  // Written where the other window overlapped it.
  toolkit.printText(5, 10, 0x1E, "under the top");
  EXPECT_EQ(text(8, 13, 13), "under the top");
  // Handles are given out in sequence, so lower + 1 is the second window. Raising it hides the
  // text, and closing it has to bring the text back from the lower window's own contents.
  toolkit.activateWindow(lower + 1);
  EXPECT_EQ(text(8, 13, 13), std::string(13, ' '));
  toolkit.closeWindow();
  EXPECT_EQ(toolkit.screen(), onlyLowerBeneath);
  toolkit.closeWindow();
  EXPECT_EQ(toolkit.screen(), ScreenBuffer{});
}

TEST_F(Toolkit, CloseAllWindowsRestoresTheScreenBeneathThem) {
  // Clearing in 0x00 makes the background differ from the 0x07 screen a toolkit starts with, so
  // falling back to the starting screen would be noticed.
  toolkit.clearScreen(0x00);
  const ScreenBuffer black = toolkit.screen();
  toolkit.openWindow(0, 0, 24, 79, kBoxDouble, 0x1F, 0x1F);
  toolkit.openWindow(9, 3, 17, 77, kBoxNone, 0x31, 0x31);
  const WindowHandle third = toolkit.openWindow(5, 5, 20, 60, kBoxSingle, 0x1F, 0x1F);
  // Raises the second window above the third, so that the windows are not closed in the plain
  // reverse of the order they were opened in.
  toolkit.activateWindow(third - 1);
  EXPECT_EQ(toolkit.closeAllWindows(), kToolkitOk);
  EXPECT_EQ(toolkit.windowCount(), 0);
  EXPECT_EQ(toolkit.activeWindow(), 0);
  EXPECT_EQ(toolkit.screen(), black);
}

TEST_F(Toolkit, HandlesStartAgainAfterTheLargestPassingOverOpenOnes) {
  EXPECT_EQ(toolkit.openWindow(0, 0, 5, 5, kBoxSingle, 0x1F, 0x1F), 1);
  WindowToolkitTestAccess::setNextHandle(toolkit, INT_MAX);
  EXPECT_EQ(toolkit.openWindow(0, 0, 5, 5, kBoxSingle, 0x1F, 0x1F), INT_MAX);
  // After INT_MAX the count starts again at 1, as handles must stay above 0. Handle 1 still
  // belongs to the first window, so it is passed over and 2 is given.
  EXPECT_EQ(toolkit.openWindow(0, 0, 5, 5, kBoxSingle, 0x1F, 0x1F), 2);
}

TEST_F(Toolkit, NothingIsPresentedBeforeAKeyWait) {
  backend.pushKeys({kKeyPgDn});
  toolkit.clearScreen(0x00);
  toolkit.openWindow(0, 0, 24, 79, kBoxDouble, 0x1F, 0x1F);
  toolkit.setWindowTitle("Tesselink by Halvik", kTitleCentred, 0x0C);
  toolkit.printText(3, 3, 0x1E, "text");
  toolkit.setWindowCursor(3, 3);
  toolkit.hideTextCursor();
  toolkit.scrollWindow(1, 1);
  toolkit.closeWindow();
  toolkit.openWindow(0, 0, 24, 79, kBoxDouble, 0x1F, 0x1F);
  EXPECT_EQ(backend.presentCount(), 0);

  EXPECT_EQ(toolkit.readKey(), kKeyPgDn);
  EXPECT_EQ(backend.presentCount(), 1);
  EXPECT_EQ(backend.presentedScreen(), toolkit.screen());
  // Interior (3, 3) of the full-screen window is screen (4, 4). Neither the scroll nor the close
  // and reopening moved the cursor or showed it again.
  EXPECT_EQ(backend.presentedCursor(), (CursorState{4, 4, false}));
  // Past the script: Esc, shown again each time.
  EXPECT_EQ(toolkit.readKey(), kKeyEsc);
  EXPECT_EQ(backend.presentCount(), 2);
  EXPECT_EQ(backend.exhaustedReads(), 1);
}

TEST(MouseKeys, EveryCellReadsBackAndNoKeyboardCodeIsOne) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      for (const bool doubleClick : {false, true}) {
        const MouseEvent::Kind kind = doubleClick ? MouseEvent::Kind::kDoubleClick : MouseEvent::Kind::kClick;
        // Checks all 25 x 80 cells for both kinds of click, 4000 codes. An assertion stops at the
        // first bad one instead of reporting thousands.
        ASSERT_EQ(mouseEventOf(mouseClickKey(row, column, doubleClick)), (MouseEvent{kind, row, column}));
      }
    }
  }
  EXPECT_EQ(mouseEventOf(kMouseWheelUp), (MouseEvent{MouseEvent::Kind::kWheelUp, 0, 0}));
  EXPECT_EQ(mouseEventOf(kMouseWheelDown), (MouseEvent{MouseEvent::Kind::kWheelDown, 0, 0}));
  // The PC's scan codes end below 0xA7: no key of the keyboard is a mouse code.
  for (int key = 0; key < 0xA700; ++key) ASSERT_FALSE(isMouseKey(static_cast<KeyCode>(key))) << key;
  // Probes just outside the ranges: one below the first click code, one above the click code of
  // the last cell and one above the last wheel code.
  EXPECT_FALSE(isMouseKey(kMouseClick - 1));
  EXPECT_FALSE(isMouseKey(mouseClickKey(kScreenRows - 1, kScreenColumns - 1) + 1));
  EXPECT_FALSE(isMouseKey(kMouseWheelDown + 1));
}

TEST_F(Toolkit, WaitForKeyDropsKeysTypedAheadAndGivesTheCharacter) {
  const struct {
    std::vector<KeyCode> typedAhead;
    KeyCode next;
    std::uint8_t expected;
  } cases[] = {
      {{0x1E61, 0x3920}, 0x1C0D, 0x0D},  // the typed-ahead 'a' and Space are lost
      {{}, 0x1E61, 0x61},
      {{0x1E61}, kKeyF2, 0x00},            // keys without a character give 0
      {{}, mouseClickKey(0, 0x61), 0x00},  // a click is a key without a character
  };
  for (const auto& c : cases) {
    HeadlessBackend keys;
    WindowToolkit waiting(keys);
    // Keys typed ahead are there before the wait and get dropped, while keys given to pushKeys
    // arrive after the drop and can be read.
    for (const KeyCode key : c.typedAhead) keys.typeAhead({key});
    keys.pushKeys({c.next});
    // The character is the low byte of the key code: 0x1C0D gives 0x0D and 0x1E61 gives 0x61.
    EXPECT_EQ(waiting.waitForKey(), c.expected);
    EXPECT_EQ(keys.dropCount(), 1);
    EXPECT_EQ(keys.presentCount(), 1);
    EXPECT_EQ(keys.pendingKeys(), 0u);
  }
  // The wheel and a double click's second press are passed over.
  {
    // One call must consume all four entries: the three mouse codes are read and passed over
    // within the same wait, and the letter ends it.
    HeadlessBackend keys({kMouseWheelUp, mouseClickKey(12, 40, true), kMouseWheelDown, 0x1E61});
    WindowToolkit waiting(keys);
    EXPECT_EQ(waiting.waitForKey(), 0x61);
    EXPECT_EQ(keys.pendingKeys(), 0u);
  }
  // readKey keeps what was typed ahead.
  backend.typeAhead({0x1E61});
  EXPECT_EQ(toolkit.readKey(), 0x1E61);
  EXPECT_EQ(backend.dropCount(), 0);
}

// A key wait task that plays back a list of turns: each turn runs its
// action (which may draw) and returns its wake-up. Past the list it waits
// for keys only.
class ScriptedTask final : public KeyWaitTask {
 public:
  struct Turn {
    std::function<void(WindowToolkit&)> action;
    WakeUp wakeUp;
  };
  explicit ScriptedTask(std::vector<Turn> turns) : turns_(std::move(turns)) {}

  WakeUp takeTurn(WindowToolkit& toolkit) override {
    ++taken;
    // Turns past the end of the list still count in taken, which lets the tests check how often
    // the toolkit asked.
    if (next_ >= turns_.size()) return WakeUp{};
    // The index moves on before the action runs, so a turn taken from within the action would not
    // replay it. The reference stays valid because the list does not change after construction.
    const Turn& turn = turns_[next_++];
    // Turns that only return a wake-up carry an empty function, and calling that would throw.
    if (turn.action) turn.action(toolkit);
    return turn.wakeUp;
  }
  int taken = 0;

 private:
  std::vector<Turn> turns_;
  std::size_t next_ = 0;
};

// A wake-up that is due at once.
const WakeUp kDueAtOnce{{}, 0};

TEST_F(Toolkit, TheKeyWaitTaskTakesATurnBeforeEachWaitAndWheneverItIsDue) {
  // The first two turns ask to be called again at once and the third waits for keys, so the first
  // readKey takes three turns and two wake-ups before it gets its key.
  ScriptedTask task({{nullptr, kDueAtOnce}, {nullptr, kDueAtOnce}, {nullptr, WakeUp{}}});
  toolkit.setKeyWaitTask(&task);
  backend.pushKeys({kKeyPgDn, kKeyUp});
  EXPECT_EQ(toolkit.readKey(), kKeyPgDn);
  EXPECT_EQ(task.taken, 3) << "one turn before the wait, one after each of its two wake-ups";
  EXPECT_EQ(backend.wakeUps(), 2);
  EXPECT_EQ(backend.presentCount(), 1) << "turns that draw nothing show nothing anew";
  // The second scripted key has no character byte, hence 0. The list is used up by now, so this
  // wait takes a single turn that asks for keys only.
  EXPECT_EQ(toolkit.waitForKey(), 0x00);
  EXPECT_EQ(task.taken, 4);
  toolkit.setKeyWaitTask(nullptr);
  EXPECT_EQ(toolkit.readKey(), kKeyEsc);
  EXPECT_EQ(task.taken, 4) << "a task no longer set takes no turn";
}

TEST_F(Toolkit, ATurnThatShowsAMessageUntilAKeyLeavesTheScreenAsItWasForTheWaitItInterrupted) {
  toolkit.clearScreen(0x00);
  toolkit.openWindow(0, 0, 24, 79, kBoxDouble, 0x1F, 0x1F);
  toolkit.printText(10, 10, 0x1E, "beneath the message");
  toolkit.hideTextCursor();
  const ScreenBuffer before = toolkit.screen();
  // The action needs the task it is stored in, which does not exist yet while its list is being
  // built. The pointer is captured by reference and set before the first wait.
  ScriptedTask* self = nullptr;
  ScriptedTask task({{nullptr, kDueAtOnce},
                     {[&](WindowToolkit& kit) {
                        kit.openWindow(9, 20, 13, 60, kBoxSingle, 0x4F, 0x4F);
                        kit.printText(1, 2, 0x4F, "message");
                        // The message's wait takes the first scripted key, 0x2D78, whose low byte
                        // is 'x'. No turn is taken while one is under way, so the count checked
                        // next is still 2.
                        EXPECT_EQ(kit.waitForKey(), 'x');  // takes no turn of its own
                        EXPECT_EQ(self->taken, 2);
                        kit.closeWindow();
                      },
                      WakeUp{}}});
  self = &task;
  toolkit.setKeyWaitTask(&task);
  backend.pushKeys({0x2D78, kKeyPgDn});  // 'x' for the message, then the interrupted wait's key
  EXPECT_EQ(toolkit.readKey(), kKeyPgDn);
  EXPECT_EQ(task.taken, 2);
  // The full-screen window has handle 1; the message window above it was closed within the turn,
  // which made this one active again.
  EXPECT_EQ(toolkit.activeWindow(), 1);
  EXPECT_EQ(toolkit.screen(), before);
  EXPECT_EQ(backend.presentedScreen(), before) << "the screen is shown again as it was before the wait goes on";
  // The cells end up the same as before the message, yet the screen is shown a third time: the
  // toolkit judges by its count of written cells, and closing the message window raised that
  // count.
  EXPECT_EQ(backend.presentCount(), 3) << "the screen, the message, the screen again";
}

}  // namespace
}  // namespace tesselink
