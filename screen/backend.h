// The narrow interface between the window toolkit and what actually shows
// the screen and delivers keys. The headless back end (tests) and the
// terminal back end (ncursesw) both implement it; the toolkit knows neither.
//
// The toolkit calls present(), readKey(), readKeyOrWakeUp() and
// dropPendingKeys(). The program asks for a whole repaint with
// repaintAll(), and asks the rest: whether the back end can carry it at all before its first
// screen, and, once it is done, hands the display back and asks whether the
// back end lost the operator on the way.
#ifndef TESSELINK_SCREEN_BACKEND_H_
#define TESSELINK_SCREEN_BACKEND_H_

#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "screen/screen_types.h"

namespace tesselink {

// What may end a wait for a key before a key comes: a descriptor that
// becomes ready (readable, or writable when `writable` is set; an error or
// hang-up on it counts as ready too), or `timeoutMs` milliseconds passing
// (-1: no time limit). A wake-up with neither waits for keys only.
struct WakeUp {
  struct Descriptor {
    int fd = -1;
    bool writable = false;
  };
  std::vector<Descriptor> descriptors;
  int timeoutMs = -1;

  bool waitsForKeysOnly() const { return descriptors.empty() && timeoutMs < 0; }
};

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;

  // Makes `screen` and `cursor` what the operator sees. The toolkit calls
  // this once before each wait for a key (and again within the wait when
  // the work done meanwhile changed the screen), never otherwise, so a back
  // end may send only what changed since the previous call.
  virtual void present(const ScreenBuffer& screen, const CursorState& cursor) = 0;

  // Blocks until the next key and returns it.
  virtual KeyCode readKey() = 0;

  // Waits as readKey() does, but only until `wakeUp` is due: returns the
  // next key, or nothing when one of its descriptors became ready or its
  // time passed first. Keys typed meanwhile wait for the next read, and a
  // half-typed key sequence keeps its own timing across the call. The
  // toolkit calls this for the work its owner does while keys are awaited.
  virtual std::optional<KeyCode> readKeyOrWakeUp(const WakeUp& wakeUp) = 0;

  // Discards keys that were typed but not yet read.
  virtual void dropPendingKeys() = 0;

  // Makes the next present() send the whole screen, not only what changed,
  // for a display that another program wrote over (the operator's Ctrl-L).
  // Shows nothing by itself.
  virtual void repaintAll() = 0;

  // Whether the back end can show the screen and read keys at all. When it
  // cannot: a failure with a one-line reason. Looks only: shows nothing,
  // reads no key and changes nothing, so it may be asked before the first
  // screen.
  virtual Status usable() const = 0;

  // Hands the display back in its normal state. Idempotent; a later
  // present() or readKey() takes it again.
  virtual void shutdown() = 0;

  // Ok until the back end has lost the operator while in use (its display
  // could not be taken, or its input ended); from then on a failure with
  // the reason, one line, and every readKey() since has returned Esc.
  virtual Status failure() const = 0;
};

}  // namespace tesselink

#endif  // TESSELINK_SCREEN_BACKEND_H_
