// What the terminal back end sends for the viewer's own screens: the
// invoice screen and its pick list over two invoices of 50 lines.
#include "testing/viewer_traffic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/headless_backend.h"
#include "testing/traffic_limits.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::TrafficFrame;
using testing::TrafficRun;

// Two card invoices of 50 lines from the home state over two categories of
// names of every length, so that every field and every list row is drawn.
void writeTwoFullInvoices() {
  testing::writeSettings(testing::storeSettings());
  testing::writeCategory(
      0, {testing::item("Claw hammer, 16 oz, fibreglass handle", 1000), testing::item("Paint brush, 2 in", 250),
          testing::item(testing::kLongestName, 6950), testing::item(testing::kFittingName, 123450)});
  testing::writeCategory(
      1, {testing::item("Garden hose, 50 ft, 5/8 in", 2299), testing::item(testing::kAccentedName, 495)});
  std::vector<Invoice> invoices;
  for (std::uint32_t n = 0; n < 2; ++n) {
    Invoice invoice = testing::customerInvoice(20001 + n,
                                               n == 0 ? "Robert O'Brien"
                                                      : "Mar\xA1"
                                                        "a Gonz\xA0"
                                                        "lez",
                                               "PA");
    invoice.paymentFlags = kPayCheck | kPayCreditCard;
    invoice.cardType = static_cast<std::uint8_t>(1 + n);
    setFieldText(invoice.cardNumber, n == 0 ? "6011 1506 0651" : "5100 2233 4455 6677");
    invoice.expirationMonth = 5;
    invoice.expirationYear = 97;
    for (int i = 0; i < kMaxInvoiceLines; ++i) {
      const auto category = static_cast<std::uint16_t>((i + n) % 2);
      testing::addLine(invoice, category, static_cast<std::uint16_t>((i * 3 + n) % (category == 0 ? 4 : 2)),
                       static_cast<std::uint16_t>(1 + (i * 7 + n) % 120));
    }
    invoice.total = testing::cents(n == 0 ? 1234567 : 765432);
    invoices.push_back(invoice);
  }
  testing::writeSales(invoices);
}

// The driver shows what its steps name: a PgDn changes the invoice, a bar
// move only the list, and each scroll moves the list's rows by one.
TEST(ViewerTraffic, FramesAreTheStepsTheyName) {
  testing::ScratchDirectory directory;
  writeTwoFullInvoices();
  const std::vector<TrafficFrame> frames = testing::viewerTrafficFrames();
  ASSERT_EQ(frames.size(), 2u + 2 * testing::kViewerListRows);
  const auto text = [](const TrafficFrame& frame, int row) { return screenText(frame.screen, row, 3, 75); };
  const auto at = [&frames](int step) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].step == step) return i;
    }
    return frames.size();
  };
  const std::size_t next = at(testing::kNextInvoice);
  const std::size_t bar = at(testing::kBarMove);
  const std::size_t down = at(testing::kScrollDown);
  const std::size_t up = at(testing::kScrollUp);
  ASSERT_TRUE(at(testing::kFirstFrame) == 0 && next == 1 && bar == 2 && down < up && up < frames.size());
  EXPECT_NE(screenText(frames[0].screen, 1, 0, 80), screenText(frames[next].screen, 1, 0, 80));
  for (int row = 0; row < kScreenRows; ++row) {
    if (row < 9 || row > 17) {
      EXPECT_EQ(text(frames[next], row), text(frames[bar], row)) << row;
    }
  }
  EXPECT_NE(screenAttributes(frames[next].screen, 9, 3, 1), screenAttributes(frames[bar].screen, 9, 3, 1));
  for (int row = 9; row < 17; ++row) {
    EXPECT_EQ(text(frames[down], row), text(frames[down - 1], row + 1)) << row;
    EXPECT_EQ(text(frames[up], row + 1), text(frames[up - 1], row)) << row;
  }
}

// The byte counts under tmux-256color, the entry without background-colour
// erase, as they are today on the viewer's own screens: a change that sends
// more fails here. The full repaint must stay within 4 KB and a bar move
// within 250 bytes for an operator on a slow line. A one-row scroll moves
// the rows with the terminal's scrolling region, which ncurses finds by
// itself: idlok() sends the very same bytes.
TEST(ViewerTraffic, TmuxStepsOfTheInvoiceScreenCostNoMoreThanToday) {
  testing::ScratchDirectory directory;
  writeTwoFullInvoices();
  const TrafficRun run = testing::runTraffic(testing::viewerTrafficFrames(), "tmux-256color");
  ASSERT_TRUE(run.ok);
  testing::expectTrafficWithin(run, {
                                        {testing::kFirstFrame, 3070},
                                        {testing::kNextInvoice, 796},
                                        {testing::kBarMove, 197},
                                        {testing::kScrollDown, 246},
                                        {testing::kScrollUp, 250},
                                        {testing::kFullRepaint, 2998},
                                    });
}

}  // namespace
}  // namespace tesselink
