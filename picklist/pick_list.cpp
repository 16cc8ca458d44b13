#include "picklist/pick_list.h"

#include <cstring>
#include <optional>

#include "picklist/pick_list_state.h"

namespace tesselink {

namespace {

using picklist::pageBottomFrom;
using picklist::pageTopFor;
using picklist::PickList;
using picklist::rowEnd;
using picklist::rowStart;
using picklist::toInt16;

enum class Mark { kPlain, kBar };
// How a one-row scroll treats the selection: plain leaves it alone (its bar
// moves with the contents), follow moves it with the rows and keeps the bar.
enum class ScrollMode { kPlain, kFollow };

constexpr std::uint8_t kBlank = ' ';

// What the operations draw with, besides the record: the toolkit, whose
// active window is the list's, and the caller's texts.
struct Canvas {
  WindowToolkit& toolkit;
  const char* const* items;
};

// The text of entry i; an index outside the list reads as an empty text.
// This is the only place the drawing reads an entry.
const char* entryText(const PickList& list, const Canvas& canvas, int i) {
  return i >= 0 && i < list.count ? canvas.items[i] : "";
}

std::int16_t attrFor(const PickList& list, Mark mark) { return mark == Mark::kBar ? list.barAttr : list.normalAttr; }

// Writes entryWidth cells from (row, column) on, one printChar each: the
// text's characters, then blanks. The toolkit refuses the cells that fall
// outside the window; the pick list does not look at its results.
void writeEntryCells(const PickList& list, const Canvas& canvas, int row, int column, const char* text,
                     std::int16_t attr) {
  const auto width = static_cast<std::size_t>(list.entryWidth);
  const std::size_t length = strnlen(text, width);
  for (std::size_t k = 0; k < width; ++k) {
    const auto ch = k < length ? static_cast<std::uint8_t>(text[k]) : kBlank;
    canvas.toolkit.printChar(row, column + static_cast<int>(k), static_cast<std::uint8_t>(attr), ch);
  }
}

// Draws entry i in its place. Only an entry of the shown part has a place.
void drawEntry(const PickList& list, const Canvas& canvas, std::int16_t i, Mark mark) {
  if (i < list.firstShown || i > list.lastShown) return;
  const int offset = i - list.firstShown;                                           // [0, pageSize - 1]
  const int row = offset / list.columns;                                            // [0, rows - 1]
  const int slot = offset - row * list.columns;                                     // [0, columns - 1]
  const int column = slot * list.entryWidth + (slot + 1) * list.gap + list.margin;  // [0, 80]
  canvas.toolkit.setWindowCursor(row, column);
  writeEntryCells(list, canvas, row, column, entryText(list, canvas, i), attrFor(list, mark));
}

// Draws window row r whole: every slot, blanks once the list has ended.
void drawRow(const PickList& list, const Canvas& canvas, int row, bool markCurrent) {
  int i = row * list.columns + list.firstShown;
  int column = list.gap + list.margin;
  for (int slot = 0; slot < list.columns; ++slot) {
    const Mark mark = markCurrent && i == list.current ? Mark::kBar : Mark::kPlain;
    writeEntryCells(list, canvas, row, column, entryText(list, canvas, i), attrFor(list, mark));
    ++i;
    column += list.entryWidth + list.gap;
  }
}

void drawPage(const PickList& list, const Canvas& canvas) {
  for (int row = 0; row < list.rows; ++row) drawRow(list, canvas, row, true);
}

void moveBar(PickList& list, const Canvas& canvas, int to) {
  drawEntry(list, canvas, list.current, Mark::kPlain);
  list.current = toInt16(to);
  drawEntry(list, canvas, list.current, Mark::kBar);
}

// Selects entry i (0 when i is outside the list): a bar move when i is
// shown, else a page that starts with the row of i, or the list's last
// rows when fewer than a window's remain from there.
void selectEntry(PickList& list, const Canvas& canvas, std::int16_t i) {
  if (i < 0 || i > list.last) i = 0;
  if (list.firstShown <= i && i <= list.lastShown) {
    moveBar(list, canvas, i);
    return;
  }
  list.current = i;
  list.lastShown = pageBottomFrom(list, rowStart(list, i));
  list.firstShown = pageTopFor(list, list.lastShown);
  drawPage(list, canvas);
}

// Shows the row above the first shown one; nothing at the list's first row.
// The interior moves down only when more than one row is shown: a single
// row is simply drawn over.
void scrollUpRow(PickList& list, const Canvas& canvas, ScrollMode mode) {
  if (list.firstShown == 0) return;
  const bool follow = mode == ScrollMode::kFollow;
  if (follow) drawEntry(list, canvas, list.current, Mark::kPlain);
  list.firstShown = toInt16(list.firstShown - list.columns);
  list.lastShown = rowEnd(list, toInt16(list.lastShown - list.columns));
  if (follow) list.current = toInt16(list.current - list.columns);
  if (rowStart(list, list.lastShown) != list.firstShown) canvas.toolkit.scrollWindow(1, 0);
  drawRow(list, canvas, 0, follow);
}

// Shows the row below the last shown one; nothing when the list's last
// entry is shown. Follow moves the selection down a row only when the entry
// there exists.
void scrollDownRow(PickList& list, const Canvas& canvas, ScrollMode mode) {
  if (list.lastShown == list.last) return;
  const bool follow = mode == ScrollMode::kFollow;
  if (follow) drawEntry(list, canvas, list.current, Mark::kPlain);
  list.firstShown = toInt16(list.firstShown + list.columns);
  list.lastShown = rowEnd(list, toInt16(list.lastShown + 1));
  if (follow && list.current + list.columns <= list.lastShown) {
    list.current = toInt16(list.current + list.columns);
  }
  if (rowStart(list, list.lastShown) != list.firstShown) canvas.toolkit.scrollWindow(1, 1);
  drawRow(list, canvas, list.rows - 1, follow);
}

void moveHome(PickList& list, const Canvas& canvas) {
  if (list.current == 0) return;
  if (list.firstShown == 0) {
    moveBar(list, canvas, 0);
    return;
  }
  list.current = 0;
  list.firstShown = 0;
  list.lastShown = pageBottomFrom(list, 0);
  drawPage(list, canvas);
}

void moveEnd(PickList& list, const Canvas& canvas) {
  if (list.current == list.last) return;
  if (list.lastShown < list.last) {
    list.current = list.last;
    list.lastShown = list.last;
    list.firstShown = pageTopFor(list, list.last);
    drawPage(list, canvas);
    return;
  }
  moveBar(list, canvas, list.last);
}

void moveUp(PickList& list, const Canvas& canvas) {
  if (list.current - list.columns < list.firstShown) {
    scrollUpRow(list, canvas, ScrollMode::kFollow);
    return;
  }
  moveBar(list, canvas, list.current - list.columns);
}

void moveDown(PickList& list, const Canvas& canvas) {
  if (list.current + list.columns <= list.lastShown) {
    moveBar(list, canvas, list.current + list.columns);
    return;
  }
  const bool entryBelow = list.current + list.columns <= list.last;
  // A plain scroll lifts the selection's row by one; in a one-row window
  // that would take the bar out of sight, so there Down does nothing.
  if (!entryBelow && list.rows == 1) return;
  scrollDownRow(list, canvas, entryBelow ? ScrollMode::kFollow : ScrollMode::kPlain);
}

void moveLeft(PickList& list, const Canvas& canvas) {
  if (list.current == 0) return;
  drawEntry(list, canvas, list.current, Mark::kPlain);
  if (list.current == list.firstShown) scrollUpRow(list, canvas, ScrollMode::kPlain);
  list.current = toInt16(list.current - 1);
  drawEntry(list, canvas, list.current, Mark::kBar);
}

void moveRight(PickList& list, const Canvas& canvas) {
  if (list.current == list.last) return;
  drawEntry(list, canvas, list.current, Mark::kPlain);
  if (list.current == list.lastShown) scrollDownRow(list, canvas, ScrollMode::kPlain);
  list.current = toInt16(list.current + 1);
  drawEntry(list, canvas, list.current, Mark::kBar);
}

// The byte the first-letter search compares: only a to z are upper-cased;
// every other byte, 128 to 255 included, stands for itself, so names that
// begin with accented letters can be found by their own byte.
std::uint8_t searchByte(std::uint8_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<std::uint8_t>(ch - 'a' + 'A') : ch;
}

bool beginsWith(const PickList& list, const Canvas& canvas, int i, std::uint8_t wanted) {
  return searchByte(static_cast<std::uint8_t>(entryText(list, canvas, i)[0])) == wanted;
}

// Selects the first entry after the current one, then from the first entry
// on, whose first character matches the key's; the current entry itself
// never counts.
void searchFirstLetter(PickList& list, const Canvas& canvas, KeyCode key) {
  const std::uint8_t wanted = searchByte(static_cast<std::uint8_t>(key & 0xFF));
  if (wanted == 0) return;
  for (int i = list.current + 1; i <= list.last; ++i) {
    if (beginsWith(list, canvas, i, wanted)) return selectEntry(list, canvas, toInt16(i));
  }
  for (int i = 0; i < list.current; ++i) {
    if (beginsWith(list, canvas, i, wanted)) return selectEntry(list, canvas, toInt16(i));
  }
}

// Acts on a key that does not end the call.
void actOnKey(PickList& list, const Canvas& canvas, KeyCode key) {
  switch (key) {
    case kKeyHome: return moveHome(list, canvas);
    case kKeyEnd: return moveEnd(list, canvas);
    case kKeyUp: return moveUp(list, canvas);
    case kKeyDown: return moveDown(list, canvas);
    case kKeyLeft: return moveLeft(list, canvas);
    case kKeyRight: return moveRight(list, canvas);
    default: return searchFirstLetter(list, canvas, key);
  }
}

// Where the open window lies on the screen, for the mouse: its rectangle
// and its interior's top-left cell.
struct WindowPlace {
  int top, left, bottom, right;
  int interiorTop, interiorLeft;

  bool holds(const MouseEvent& mouse) const {
    return mouse.row >= top && mouse.row <= bottom && mouse.column >= left && mouse.column <= right;
  }
};

// The key a mouse code stands for in the list: Up or Down for the wheel,
// Enter for the entry chosen by a click on the bar or by a double click
// (after moving the bar there), the caller's key for a click outside the
// window; 0 when it does nothing.
KeyCode keyForMouse(PickList& list, const Canvas& canvas, const WindowPlace& place, bool canMove,
                    const MouseEvent& mouse, const std::function<KeyCode(int, int)>& keyForClick) {
  switch (mouse.kind) {
    case MouseEvent::Kind::kWheelUp: return kKeyUp;
    case MouseEvent::Kind::kWheelDown: return kKeyDown;
    case MouseEvent::Kind::kClick:
    case MouseEvent::Kind::kDoubleClick: break;
  }
  const bool doubleClick = mouse.kind == MouseEvent::Kind::kDoubleClick;
  if (!place.holds(mouse)) {
    if (doubleClick || !keyForClick) return 0;
    const KeyCode key = keyForClick(mouse.row, mouse.column);
    return isMouseKey(key) ? 0 : key;
  }
  const int entry =
      canMove ? picklist::entryAt(list, mouse.row - place.interiorTop, mouse.column - place.interiorLeft) : -1;
  if (entry < 0) return 0;
  if (entry == list.current) return kKeyEnter;
  selectEntry(list, canvas, toInt16(entry));
  return doubleClick ? kKeyEnter : 0;
}

// Walks the list up to its null pointer: count, last and entryWidth.
void measureItems(PickList& list, const char* const* items) {
  int count = 0;
  std::size_t longest = 0;
  while (count < picklist::kMaxEntries && items[count] != nullptr) {
    const std::size_t length = strnlen(items[count], picklist::kMaxTextLength);
    if (length > longest) longest = length;
    ++count;
  }
  list.count = toInt16(count);
  list.last = toInt16(count - 1);
  list.entryWidth = toInt16(static_cast<int>(longest));  // [0, 32767]
}

}  // namespace

std::int16_t pickList(WindowToolkit& toolkit, KeyCode& lastKey, std::int16_t top, std::int16_t left,
                      std::int16_t bottom, std::int16_t right, std::int16_t boxType, std::int16_t borderAttr,
                      std::int16_t windowAttr, std::int16_t barAttr, const char* const* items, std::int16_t initial,
                      const std::function<void()>& onOpen, std::span<const KeyCode> extraLeavingKeys,
                      const std::function<KeyCode(int row, int column)>& keyForClick) {
  PickList list;
  measureItems(list, items);
  list.normalAttr = windowAttr;
  list.barAttr = barAttr;

  const int border = boxType == kBoxNone ? 0 : 1;
  if (right == -1) right = toInt16(left + 2 * border + list.entryWidth - 1);
  list.innerWidth = toInt16(right - left - 2 * border + 1);
  list.rows = toInt16(bottom - top - 2 * border + 1);
  if (list.entryWidth > list.innerWidth) {
    toolkit.setToolkitError(kToolkitTextTooLong);
    return -1;
  }
  // openWindow leaves its own code in toolkitError when it fails. Once it
  // succeeds the interior lies on the screen: innerWidth [0, 80], rows [0, 25].
  if (toolkit.openWindow(top, left, bottom, right, boxType, static_cast<std::uint8_t>(borderAttr),
                         static_cast<std::uint8_t>(windowAttr)) == 0) {
    return -1;
  }
  if (onOpen) onOpen();

  picklist::arrangeColumns(list);
  list.current = 0;
  list.firstShown = 0;
  list.lastShown = list.count < list.pageSize ? list.last : toInt16(list.pageSize - 1);
  const Canvas canvas{toolkit, items};
  selectEntry(list, canvas, initial);
  drawPage(list, canvas);

  // Without an entry, or without a cell to show one in, there is nothing to
  // move to: only the ending keys act.
  const bool canMove = list.count > 0 && list.rows > 0 && list.innerWidth > 0;
  const WindowPlace place{top, left, bottom, right, top + border, left + border};
  for (;;) {
    KeyCode key = toolkit.readKey();
    if (const std::optional<MouseEvent> mouse = mouseEventOf(key)) {
      key = keyForMouse(list, canvas, place, canMove, *mouse, keyForClick);
      if (key == 0) continue;
    }
    if (key == kKeyEnter) {
      toolkit.closeWindow();
      toolkit.setToolkitError(kToolkitOk);
      return list.current;
    }
    if (isPickListLeavingKey(key, extraLeavingKeys)) {
      toolkit.closeWindow();
      if (key == kKeyEsc) toolkit.setToolkitError(kToolkitEscPressed);
      lastKey = key;
      return -1;
    }
    if (canMove) actOnKey(list, canvas, key);
  }
}

}  // namespace tesselink
