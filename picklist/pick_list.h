// pickList: the windowed list from which the operator chooses one text.
#ifndef TESSELINK_PICKLIST_PICK_LIST_H_
#define TESSELINK_PICKLIST_PICK_LIST_H_

#include <cstdint>
#include <functional>

#include "screen/toolkit.h"

namespace tesselink {

// Opens a window over screen rows top..bottom and columns left..right, shows
// `items` (texts ended by a null pointer; the caller keeps them alive for the
// call) with a bar on the selected entry, and takes keys until one ends it.
// Enter returns the selected index. Esc, F2, PgUp and PgDn return -1 and
// leave the key in `lastKey`. The window is closed before every return.
// `onOpen`, when given, runs once after the window is open.
std::int16_t pickList(WindowToolkit& toolkit, KeyCode& lastKey, std::int16_t top,
                      std::int16_t left, std::int16_t bottom, std::int16_t right,
                      std::int16_t boxType, std::int16_t borderAttr, std::int16_t windowAttr,
                      std::int16_t barAttr, const char* const* items, std::int16_t initial,
                      const std::function<void()>& onOpen = {});

}  // namespace tesselink

#endif  // TESSELINK_PICKLIST_PICK_LIST_H_
