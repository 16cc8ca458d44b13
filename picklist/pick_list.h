// pickList: the windowed list from which the operator chooses one text.
//
// The list opens its own window, lays the texts out in as many columns as
// fit, marks the selected entry with a bar in its own attribute and moves
// the bar with the keys below, scrolling one row at a time when the bar
// leaves the shown part of the list. It is worked from the keyboard and the
// mouse.
//
// The mouse reaches the list as the toolkit's mouse key codes
// (screen_types.h), read with the keys: the list needs no event type of its
// own, and a caller that knows no mouse gets no new key, as every mouse code
// is taken by the list itself or turned into the key the caller names.
#ifndef TESSELINK_PICKLIST_PICK_LIST_H_
#define TESSELINK_PICKLIST_PICK_LIST_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "screen/screen_types.h"
#include "screen/toolkit.h"

namespace tesselink {

// The keys that leave the list without a choice: pickList returns -1 and
// leaves the key in lastKey for its caller to act on (see the endings
// below). Enter, which chooses, is not one of them.
inline constexpr std::array<KeyCode, 4> kPickListLeavingKeys = {kKeyEsc, kKeyF2, kKeyPgUp, kKeyPgDn};

constexpr bool isPickListLeavingKey(KeyCode key) {
  return std::find(kPickListLeavingKeys.begin(), kPickListLeavingKeys.end(), key) != kPickListLeavingKeys.end();
}

// Whether `key` leaves a list called with `extraLeavingKeys`: one of
// kPickListLeavingKeys or one the caller named. Enter is never a leaving key,
// named or not: it chooses.
constexpr bool isPickListLeavingKey(KeyCode key, std::span<const KeyCode> extraLeavingKeys) {
  if (key == kKeyEnter) return false;
  return isPickListLeavingKey(key) ||
         std::find(extraLeavingKeys.begin(), extraLeavingKeys.end(), key) != extraLeavingKeys.end();
}

// Opens a window over screen rows top..bottom and columns left..right with
// toolkit.openWindow(boxType, borderAttr, windowAttr), shows `items` in it
// and takes keys until one ends the call. `items` is an array of
// NUL-terminated texts ended by a null pointer; the caller owns the texts
// and keeps them alive and unchanged for the call. Nothing past the null
// pointer is ever read, and a list longer than picklist::kMaxEntries ends
// there.
//
// right = -1 sizes the window to the longest text: right becomes left + 2b +
// longest - 1, b being 0 for box type 5 (no border) and 1 otherwise. The
// arithmetic is signed 16-bit, divisions truncating toward zero.
//
// Layout: with an interior innerWidth wide and the longest text entryWidth
// long, columns = (innerWidth - 2) / (entryWidth + 2), at least 1; the
// remaining cells are spread as a gap before each entry and a small margin
// at the left (an interior of 75 with a longest text of 20 puts entries in
// columns 4, 27 and 50). Every entry occupies entryWidth cells, its text
// padded with blanks; the cells between entries keep the window's blank.
//
// `initial` is selected first (a value outside the list selects 0); when it
// lies past the first page, the window starts with its row, or shows the
// list's last rows when fewer remain. `onOpen`, when given, runs once after
// the window is open and before the entries are drawn.
//
// `extraLeavingKeys` names further keys that leave the list, for a caller
// that acts on more keys than the four above; the caller owns the array and
// keeps it alive for the call. A named key ends the call as F2 does, before
// any meaning it has inside the list: a named cursor key does not move the
// bar, and a named key with a character (Ctrl-G is 0x2207) runs no
// first-letter search. Naming Enter changes nothing (it still chooses), nor
// does naming a key of kPickListLeavingKeys. Without names the list acts as
// described here and nothing else leaves it.
//
// Keys (KeyCode values):
//   Up, Down      the entry one row above or below; moving past the shown
//                 rows scrolls the window one row. Down on the last shown
//                 row without an entry below scrolls when rows are hidden
//                 there and leaves the selection where it is, except in a
//                 one-row window, where it does nothing, so the bar stays
//                 on the shown row.
//   Left, Right   the previous or next entry, row after row, scrolling one
//                 row at the window's first or last shown entry.
//   Home, End     the first or last entry, drawing a whole page only when it
//                 lies outside the shown part.
//   other keys    first-letter search: the key's character byte, a to z
//                 upper-cased, every other byte 1 to 255 as it is, selects
//                 the next entry after the current one, wrapping round,
//                 whose first character (upper-cased the same way) equals
//                 it. A key without a character, or one that only the
//                 current entry matches, does nothing.
// Mouse (the toolkit's mouse codes, screen coordinates):
//   the wheel     Up and Down, wherever the pointer is.
//   click         on an entry: the bar moves there, as a jump does; on the
//                 entry under the bar: Enter. On the list's window but no
//                 entry (a blank, a border): nothing. Outside the window:
//                 the key `keyForClick` gives for the cell, as if typed
//                 (a leaving key leaves), and nothing when it gives 0 or
//                 there is no keyForClick.
//   double click  (its second press) on an entry: Enter on that entry;
//                 anywhere else nothing, so a double click on the caller's
//                 cell gives its key once, from the first press.
// The list never acts on a mouse code as a key: no first-letter search.
//
// A bar move writes two entries, a one-row scroll moves the interior with
// scrollWindow and writes one row, and a page is written only on a jump.
//
// Endings; every return after the window opened closes it first, so the
// screen is given back exactly as it was:
//   Enter        result current (0 for an empty list); toolkitError 0;
//                lastKey unchanged.
//   Esc          result -1; toolkitError 1; lastKey 0x011B.
//   F2, PgUp, PgDn, and a key of extraLeavingKeys
//                result -1; toolkitError 0; lastKey the key.
//                (Esc, F2, PgUp and PgDn are kPickListLeavingKeys.)
//   longest text wider than the interior
//                no window; result -1; toolkitError 8; lastKey unchanged.
//   openWindow fails
//                no window; result -1; toolkitError its code (2, 5 or 9);
//                lastKey unchanged.
// An empty list opens a blank window in which only the ending keys act. So
// does a bordered window without interior rows or columns: it shows no
// entries.
std::int16_t pickList(WindowToolkit& toolkit, KeyCode& lastKey, std::int16_t top, std::int16_t left,
                      std::int16_t bottom, std::int16_t right, std::int16_t boxType, std::int16_t borderAttr,
                      std::int16_t windowAttr, std::int16_t barAttr, const char* const* items, std::int16_t initial,
                      const std::function<void()>& onOpen = {}, std::span<const KeyCode> extraLeavingKeys = {},
                      const std::function<KeyCode(int row, int column)>& keyForClick = {});

}  // namespace tesselink

#endif  // TESSELINK_PICKLIST_PICK_LIST_H_
