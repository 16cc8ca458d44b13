// Test support: the viewer's own screens for the terminal traffic steps of
// testing/terminal_traffic.h, so that what the terminal back end sends is
// counted on the invoice screen and pick list as they are drawn, not only on
// screens shaped like them. Used by the viewer's traffic test (which holds
// the counts for tmux-256color) and by the PgDn benchmark, which reports
// them for every TERM. Not part of any library.
//
// The viewer runs over a headless back end in the current directory's store
// and every screen it shows before a key wait becomes a frame: the first
// invoice with its list, PgDn to the next invoice, Down (a bar move), Down
// to the last shown row and once more (the list scrolls up a row), Up back
// to the first shown row and once more (it scrolls down a row).
#ifndef TESSELINK_TESTING_VIEWER_TRAFFIC_H_
#define TESSELINK_TESTING_VIEWER_TRAFFIC_H_

#include <vector>

#include "screen/headless_backend.h"
#include "screen/toolkit.h"
#include "testing/terminal_traffic.h"
#include "viewer/viewer.h"

namespace tesselink::testing {

// The pick list's rows over screen rows 9 to 17.
inline constexpr int kViewerListRows = 9;

// The viewer's frames for trafficSteps, in the order shown, each tagged with
// the step whose bytes it sends (-1 for the bar moves between the steps).
// Empty when the viewer cannot start.
// REQUIRES: the store's invoices 0 and 1 have more than kViewerListRows
// lines, so that the list can scroll.
inline std::vector<TrafficFrame> viewerTrafficFrames() {
  // Keeps every screen shown, with the cursor, tagged in the order above.
  class FrameBackend : public HeadlessBackend {
   public:
    using HeadlessBackend::HeadlessBackend;
    void present(const ScreenBuffer& screen, const CursorState& cursor) override {
      HeadlessBackend::present(screen, cursor);
      const int shown = static_cast<int>(frames.size());
      const int scrollDown = 2 + kViewerListRows - 1;     // the bar moves, then one more Down
      const int scrollUp = scrollDown + kViewerListRows;  // back up the rows, then one more Up
      const int step = shown == 0            ? kFirstFrame
                       : shown == 1          ? kNextInvoice
                       : shown == 2          ? kBarMove
                       : shown == scrollDown ? kScrollDown
                       : shown == scrollUp   ? kScrollUp
                                             : -1;
      frames.push_back(TrafficFrame{screen, cursor, step});
    }
    std::vector<TrafficFrame> frames;
  };

  std::vector<KeyCode> keys = {kKeyPgDn};
  for (int i = 0; i < kViewerListRows; ++i) keys.push_back(kKeyDown);  // the last one scrolls
  for (int i = 0; i < kViewerListRows; ++i) keys.push_back(kKeyUp);    // the last one scrolls
  FrameBackend backend(keys);
  WindowToolkit toolkit(backend);
  Viewer viewer(toolkit);
  if (!viewer.startUp() || viewer.invoiceCount() < 2) return {};
  viewer.browseAndShutDown();  // Esc once the keys are used up
  return std::move(backend.frames);
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_VIEWER_TRAFFIC_H_
