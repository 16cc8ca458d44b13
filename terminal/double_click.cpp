/*
 * Compares each click's code and time with the one remembered click, which other input clears or
 * replaces.
 */
#include "terminal/double_click.h"

#include <optional>

namespace tesselink {

KeyCode DoubleClicks::mark(KeyCode key, Clock::time_point at) {
  const std::optional<MouseEvent> mouse = mouseEventOf(key);
  // Wheel turns and ready-made double-click codes land here too, breaking a pair.
  if (!mouse || mouse->kind != MouseEvent::Kind::kClick) {
    lastClick_ = 0;
    return key;
  }
  if (key == lastClick_ && at - lastAt_ <= kInterval) {
    lastClick_ = 0;
    return mouseClickKey(mouse->row, mouse->column, true);
  }
  lastClick_ = key;
  lastAt_ = at;
  return key;
}

}  // namespace tesselink
