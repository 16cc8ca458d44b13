/*
 * Feeds lists of keys with made-up times through mark() and compares each returned code, so the
 * outcome never depends on a real clock.
 */
#include "terminal/double_click.h"

#include <gtest/gtest.h>

#include <vector>

namespace tesselink {
namespace {

using std::chrono::milliseconds;

TEST(DoubleClicks, ASecondPressOnTheSameCellSoonAfterIsADoubleClick) {
  const KeyCode here = mouseClickKey(12, 40);
  const KeyCode hereTwice = mouseClickKey(12, 40, true);
  const KeyCode beside = mouseClickKey(12, 41);
  struct Press {
    KeyCode key;
    int atMs;
    KeyCode expected;
  };
  // The 400 and 401 ms cases pin the limit in mark() as inclusive: 400 still pairs, 401 starts
  // over.
  const struct {
    const char* what;
    std::vector<Press> presses;
  } cases[] = {
      {"at once", {{here, 0, here}, {here, 0, hereTwice}}},
      {"within the interval", {{here, 0, here}, {here, 400, hereTwice}}},
      {"past it", {{here, 0, here}, {here, 401, here}}},
      {"another cell", {{here, 0, here}, {beside, 10, beside}}},
      {"a third press starts afresh", {{here, 0, here}, {here, 10, hereTwice}, {here, 20, here}}},
      {"four presses are two doubles",
       {{here, 0, here}, {here, 10, hereTwice}, {here, 20, here}, {here, 30, hereTwice}}},
      {"a key between", {{here, 0, here}, {kKeyDown, 5, kKeyDown}, {here, 10, here}}},
      {"the wheel between", {{here, 0, here}, {kMouseWheelUp, 5, kMouseWheelUp}, {here, 10, here}}},
      {"a double click code passes as it is", {{hereTwice, 0, hereTwice}, {here, 5, here}}},
  };
  for (const auto& c : cases) {
    // A new object for each case, since a click left pending by one could pair with the first
    // press of the next.
    DoubleClicks clicks;
    const DoubleClicks::Clock::time_point start{};
    for (const Press& press : c.presses) {
      EXPECT_EQ(clicks.mark(press.key, start + milliseconds(press.atMs)), press.expected) << c.what;
    }
  }
  // Both presses carry the same time, so without reset() the second would come back as hereTwice.
  DoubleClicks clicks;
  clicks.mark(here, {});
  clicks.reset();
  EXPECT_EQ(clicks.mark(here, {}), here) << "after reset";
}

}  // namespace
}  // namespace tesselink
