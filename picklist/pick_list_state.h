// The state of one pick list call and the arithmetic on it: the layout of
// the entries in columns and the index operations that say which rows the
// window shows. Internal to the pick list; its tests use it directly.
//
// Every field is a signed 16-bit integer and every division truncates toward
// zero, as C++ division does. Results are stored through toInt16, which
// keeps the low 16 bits (two's complement), so the arithmetic is 16-bit
// arithmetic. Within a call the indexes cannot wrap: the list is cut to
// kMaxEntries, which leaves room above the last index for the largest page
// any window on the screen can hold.
#ifndef TESSELINK_PICKLIST_PICK_LIST_STATE_H_
#define TESSELINK_PICKLIST_PICK_LIST_STATE_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "screen/screen_types.h"

namespace tesselink::picklist {

// The low 16 bits of value, read as a signed number (modular since C++20).
constexpr std::int16_t toInt16(int value) { return static_cast<std::int16_t>(value); }

// The most entries side by side: texts of length 0 in the widest interior,
// (80 - 2) / (0 + 2) = 39. Rows: at most the screen's 25.
inline constexpr int kMaxColumns = (kScreenColumns - 2) / 2;
inline constexpr int kMaxPageSize = kMaxColumns * kScreenRows;  // 975
// The longest list a call shows; texts past it are not part of the list.
// Every index expression of the pick list stays below last + kMaxPageSize,
// so with this many entries none of them leaves the 16-bit range.
inline constexpr int kMaxEntries = std::numeric_limits<std::int16_t>::max() - kMaxPageSize;
static_assert(kMaxEntries - 1 + kMaxPageSize <= std::numeric_limits<std::int16_t>::max());
// A text of this many characters or more counts as this long, so that
// entryWidth stays a non-negative 16-bit number; no window can hold it.
inline constexpr std::size_t kMaxTextLength = std::numeric_limits<std::int16_t>::max();

// The state of one call, on the call's stack. Entries run row by row: entry
// i stands in window row (i - firstShown) / columns, slot
// s = (i - firstShown) mod columns, first column margin + gap + s x
// (entryWidth + gap). Once the window is open:
//   0 <= current <= last (0 for an empty list), firstShown a multiple of
//   columns, lastShown = min(last, firstShown + pageSize - 1), and
//   firstShown <= current <= lastShown whenever the window has a row and
//   the list an entry.
struct PickList {
  std::int16_t count = 0;       // [0, kMaxEntries] texts before the null pointer
  std::int16_t last = -1;       // count - 1
  std::int16_t current = 0;     // the selected entry
  std::int16_t firstShown = 0;  // entry in the first cell of the window's first row
  std::int16_t lastShown = -1;  // last entry shown
  std::int16_t columns = 1;     // [1, kMaxColumns] entries side by side
  std::int16_t pageSize = 0;    // [0, kMaxPageSize] columns x rows
  std::int16_t entryWidth = 0;  // length of the longest text, the cells of every entry
  std::int16_t innerWidth = 0;  // [0, 80] once open: width of the window's interior
  std::int16_t rows = 0;        // [0, 25] once open: height of the window's interior
  std::int16_t spare = 0;       // innerWidth - columns x entryWidth
  std::int16_t gap = 0;         // blank cells before each entry
  std::int16_t margin = 0;      // extra blank cells at the left
  std::int16_t normalAttr = 0;  // attribute of entries without the bar
  std::int16_t barAttr = 0;     // attribute of the bar
};
static_assert(std::is_standard_layout_v<PickList>);
static_assert(sizeof(PickList) == 30, "fifteen signed 16-bit fields, no padding");
static_assert(offsetof(PickList, count) == 0 && offsetof(PickList, last) == 2 && offsetof(PickList, current) == 4 &&
              offsetof(PickList, firstShown) == 6 && offsetof(PickList, lastShown) == 8 &&
              offsetof(PickList, columns) == 10 && offsetof(PickList, pageSize) == 12 &&
              offsetof(PickList, entryWidth) == 14 && offsetof(PickList, innerWidth) == 16 &&
              offsetof(PickList, rows) == 18 && offsetof(PickList, spare) == 20 && offsetof(PickList, gap) == 22 &&
              offsetof(PickList, margin) == 24 && offsetof(PickList, normalAttr) == 26 &&
              offsetof(PickList, barAttr) == 28);

// Lays the entries out in the open window. REQUIRES: innerWidth in [0, 80],
// rows in [0, 25], 0 <= entryWidth <= innerWidth. Sets columns (at least 1:
// a division below 1, as (0 - 2) / (0 + 2) = -1 for a bordered window two
// columns wide around empty texts, counts as 1), spare, gap, margin and
// pageSize. When the division gives at least 1, gap is at least 2.
constexpr void arrangeColumns(PickList& list) {
  int columns = (list.innerWidth - 2) / (list.entryWidth + 2);  // [-1, 39]
  if (columns < 1) columns = 1;
  list.columns = toInt16(columns);
  list.spare = toInt16(list.innerWidth - list.columns * list.entryWidth);  // [0, 80]
  list.gap = toInt16(list.spare / (list.columns + 1));
  list.margin = toInt16(list.spare % (list.columns + 1) / 2);
  list.pageSize = toInt16(list.columns * list.rows);  // [0, 975]
}

// The first index of the row that holds i. rowStart(-1) is 0 in more than
// one column (the division truncates) and -1 in one.
constexpr std::int16_t rowStart(const PickList& list, std::int16_t i) {
  return toInt16(i / list.columns * list.columns);
}

// The last index of the row that holds i, or last when the row is cut short.
constexpr std::int16_t rowEnd(const PickList& list, std::int16_t i) {
  const int end = (i / list.columns + 1) * list.columns - 1;
  return toInt16(end > list.last ? list.last : end);
}

// The last entry a window whose first row starts at f shows.
constexpr std::int16_t pageBottomFrom(const PickList& list, std::int16_t f) {
  const int bottom = f + list.pageSize - 1;
  return toInt16(bottom < list.last ? bottom : list.last);
}

// The first entry of a window that has the row of l as its last row, or 0
// when the rows before it do not fill the window.
constexpr std::int16_t pageTopFor(const PickList& list, std::int16_t l) {
  const int top = rowStart(list, l) + list.columns - list.pageSize;
  return toInt16(top < 0 ? 0 : top);
}

// The entry shown at interior cell (row, column) of the open window, or -1
// where none is: a blank between or beside the entries, a row past the
// list's end, a cell outside the interior.
constexpr int entryAt(const PickList& list, int row, int column) {
  if (row < 0 || row >= list.rows || column < 0 || column >= list.innerWidth || list.entryWidth == 0) return -1;
  const int fromFirst = column - list.margin - list.gap;  // [-80, 79]
  if (fromFirst < 0) return -1;
  const int stride = list.entryWidth + list.gap;  // [1, 80]
  const int slot = fromFirst / stride;            // [0, 79]
  if (slot >= list.columns || fromFirst - slot * stride >= list.entryWidth) return -1;
  const int entry = list.firstShown + row * list.columns + slot;
  return entry <= list.lastShown ? entry : -1;
}

}  // namespace tesselink::picklist

#endif  // TESSELINK_PICKLIST_PICK_LIST_STATE_H_
