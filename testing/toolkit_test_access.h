// Test support: what a test of the window toolkit, or of code drawn through
// it, cannot bring about from outside: running out of memory and running
// through every window handle. WindowToolkit names this struct its friend.
#ifndef TESSELINK_TESTING_TOOLKIT_TEST_ACCESS_H_
#define TESSELINK_TESTING_TOOLKIT_TEST_ACCESS_H_

#include "screen/toolkit.h"

namespace tesselink {

struct WindowToolkitTestAccess {
  // Every window allocation of `toolkit` fails from now on.
  static void failAllocations(WindowToolkit& toolkit) { toolkit.failAllocations_ = true; }
  // The next window `toolkit` opens gets `handle`.
  static void setNextHandle(WindowToolkit& toolkit, WindowHandle handle) { toolkit.nextHandle_ = handle; }
};

}  // namespace tesselink

#endif  // TESSELINK_TESTING_TOOLKIT_TEST_ACCESS_H_
