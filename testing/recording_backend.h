// Test support: a headless back end that keeps every screen the toolkit
// presented, one per wait for a key, and how many cells the toolkit had
// written by each of them.
#ifndef TESSELINK_TESTING_RECORDING_BACKEND_H_
#define TESSELINK_TESTING_RECORDING_BACKEND_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "screen/headless_backend.h"
#include "screen/toolkit.h"

namespace tesselink::testing {

class RecordingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;

  void present(const ScreenBuffer& screen, const CursorState& cursor) override {
    HeadlessBackend::present(screen, cursor);
    screens.push_back(screen);
    cellWrites.push_back(toolkit != nullptr ? toolkit->cellWrites() : 0);
    if (onPresent) onPresent(screens.size() - 1);
  }

  // Forgets what has been recorded so far.
  void clearRecord() {
    screens.clear();
    cellWrites.clear();
  }

  // The toolkit drawing through this back end, for the cell counts; with
  // none set they are 0.
  const WindowToolkit* toolkit = nullptr;
  std::vector<ScreenBuffer> screens;
  std::vector<std::uint64_t> cellWrites;  // toolkit->cellWrites() at each screen
  // Called with each screen's index once it is recorded, for a test that
  // acts while the program waits at a given screen.
  std::function<void(std::size_t)> onPresent;
};

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_RECORDING_BACKEND_H_
