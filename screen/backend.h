// The narrow interface between the window toolkit and what actually shows
// the screen and delivers keys. The headless back end (tests) and the
// terminal back end (ncursesw) both implement it; the toolkit knows neither.
#ifndef TESSELINK_SCREEN_BACKEND_H_
#define TESSELINK_SCREEN_BACKEND_H_

#include "screen/screen_types.h"

namespace tesselink {

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;

  // Makes `screen` and `cursor` what the operator sees. The toolkit calls
  // this once before each wait for a key, never otherwise, so a back end may
  // send only what changed since the previous call.
  virtual void present(const ScreenBuffer& screen, const CursorState& cursor) = 0;

  // Blocks until the next key and returns it.
  virtual KeyCode readKey() = 0;

  // Discards keys that were typed but not yet read.
  virtual void dropPendingKeys() = 0;
};

}  // namespace tesselink

#endif  // TESSELINK_SCREEN_BACKEND_H_
