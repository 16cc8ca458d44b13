// A first pick list: one column, no scrolling, the bar fixed on the initial
// entry. It ends on the same keys and with the same results as the full one
// will, so the browse loop can already step, print and leave.
#include "picklist/pick_list.h"


namespace tesselink {

std::int16_t pickList(WindowToolkit& toolkit, KeyCode& lastKey, std::int16_t top,
                      std::int16_t left, std::int16_t bottom, std::int16_t right,
                      std::int16_t boxType, std::int16_t borderAttr, std::int16_t windowAttr,
                      std::int16_t barAttr, const char* const* items, std::int16_t initial,
                      const std::function<void()>& onOpen) {
  int count = 0;
  while (items[count] != nullptr) ++count;
  const std::int16_t current = (initial < 0 || initial >= count) ? 0 : initial;

  if (toolkit.openWindow(top, left, bottom, right, boxType, static_cast<std::uint8_t>(borderAttr),
                         static_cast<std::uint8_t>(windowAttr)) == 0) {
    return -1;
  }
  if (onOpen) onOpen();
  const int border = boxType == kBoxNone ? 0 : 1;
  const int rows = bottom - top - 2 * border + 1;
  for (int i = 0; i < count && i < rows; ++i) {
    const auto attr = static_cast<std::uint8_t>(i == current ? barAttr : windowAttr);
    toolkit.printText(i, 0, attr, items[i]);
  }

  for (;;) {
    const KeyCode key = toolkit.readKey();
    switch (key) {
      case kKeyEnter:
        toolkit.closeWindow();
        return current;
      case kKeyEsc:
        toolkit.closeWindow();
        toolkit.setToolkitError(kToolkitEscPressed);
        lastKey = key;
        return -1;
      case kKeyF2:
      case kKeyPgUp:
      case kKeyPgDn:
        toolkit.closeWindow();
        lastKey = key;
        return -1;
      default:
        break;
    }
  }
}

}  // namespace tesselink
