// Telling a double click from two clicks. The terminal reports each press
// of a button alone; the second press of the left button on the same cell
// soon after the first is a double click's. The interval is GTK's and
// VTE's default, 400 ms (xterm's own is 250 ms, for its selection only).
#ifndef TESSELINK_TERMINAL_DOUBLE_CLICK_H_
#define TESSELINK_TERMINAL_DOUBLE_CLICK_H_

#include <chrono>

#include "screen/screen_types.h"

namespace tesselink {

class DoubleClicks {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{400};

  // `key` as it came at `at`, or for a click that is the second press of a
  // double click (the same cell as the click before it, at most kInterval
  // later, with no other key between) the double click's code. A click after
  // a double click starts afresh, so three clicks are a double and a single.
  KeyCode mark(KeyCode key, Clock::time_point at);

  // Forgets the last click: the next one is a first press.
  void reset() { lastClick_ = 0; }

 private:
  KeyCode lastClick_ = 0;  // 0: none that the next press may double
  Clock::time_point lastAt_{};
};

}  // namespace tesselink

#endif  // TESSELINK_TERMINAL_DOUBLE_CLICK_H_
