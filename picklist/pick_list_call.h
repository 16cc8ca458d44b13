// pickEntry: the pick list as the program calls it. The window is one
// value, the entries are strings, and the result says how the list ended,
// so the caller never works that out from -1, lastKey and toolkitError.
//
// It is a thin face over pickList (pick_list.h), which does all the work: on
// the same window, entries, initial entry and keys it opens, draws, moves,
// reads keys and closes exactly as pickList does, cell for cell, and leaves
// lastKey and toolkitError as pickList leaves them.
#ifndef TESSELINK_PICKLIST_PICK_LIST_CALL_H_
#define TESSELINK_PICKLIST_PICK_LIST_CALL_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "screen/screen_types.h"
#include "screen/toolkit.h"

namespace tesselink {

// Where the list's window lies and how it looks: the first seven fields go
// to openWindow as pickList passes them, barAttr marks the selected entry.
struct PickListWindow {
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;  // -1 sizes the window to the longest entry
  std::int16_t boxType = kBoxNone;
  std::int16_t borderAttr = 0;
  std::int16_t windowAttr = 0;
  std::int16_t barAttr = 0;
};

// The ways a call ends.
struct PickChosen {  // Enter: the selected entry (0 in an empty list)
  std::int16_t index = 0;
  friend bool operator==(const PickChosen&, const PickChosen&) = default;
};
struct PickLeft {  // a leaving key: Esc, F2, PgUp, PgDn or one the caller named
  KeyCode key = 0;
  friend bool operator==(const PickLeft&, const PickLeft&) = default;
};
struct PickNotOpened {  // no window: kToolkitTextTooLong, or openWindow's code
  ToolkitErrorCode code = kToolkitOk;
  friend bool operator==(const PickNotOpened&, const PickNotOpened&) = default;
};
using PickResult = std::variant<PickChosen, PickLeft, PickNotOpened>;

// Shows `entries` in a pick list over `window` and takes keys until one ends
// it. The list is the strings before the first empty one, or the whole span
// when none is empty; nothing past the span is read. Each entry's text is
// read up to its first NUL, and a list longer than pickList takes ends where
// pickList ends it. The caller keeps the strings alive and unchanged for the
// call; they are not copied, only pointed to.
//
// `initial`, `onOpen`, `extraLeavingKeys` and `keyForClick` are
// pickList's: the entry selected first, a function run once when the window
// is open, further keys that leave the list as F2 does, and the key a click
// outside the list's window stands for (screen row and column; 0 for none).
//
// Results, with what pickList leaves in lastKey and toolkitError:
//   PickChosen{current}   Enter; toolkitError 0, lastKey unchanged.
//   PickLeft{key}         Esc (toolkitError 1) or another leaving key
//                         (toolkitError 0); lastKey the key.
//   PickNotOpened{code}   the longest entry is wider than the window's
//                         interior (kToolkitTextTooLong), or openWindow
//                         failed (its code: 2, 5 or 9); no window was opened,
//                         onOpen did not run, no key was read, and lastKey is
//                         unchanged. toolkitError holds the same code.
PickResult pickEntry(WindowToolkit& toolkit, KeyCode& lastKey, const PickListWindow& window,
                     std::span<const std::string> entries, std::int16_t initial,
                     const std::function<void()>& onOpen = {}, std::span<const KeyCode> extraLeavingKeys = {},
                     const std::function<KeyCode(int row, int column)>& keyForClick = {});

}  // namespace tesselink

#endif  // TESSELINK_PICKLIST_PICK_LIST_CALL_H_
