// Test support: holding the bytes of a traffic run to what each step may
// send, so that a change that makes the terminal's traffic grow fails.
#ifndef TESSELINK_TESTING_TRAFFIC_LIMITS_H_
#define TESSELINK_TESTING_TRAFFIC_LIMITS_H_

#include <cstddef>
#include <initializer_list>

#include <gtest/gtest.h>

#include "testing/terminal_traffic.h"

namespace tesselink::testing {

// The most a step may send.
struct StepLimit {
  TrafficStep step;
  std::size_t atMost;
};

// Every step of `limits` sent something and no more than its limit; and, for
// an operator on a slow line, a full repaint stays within 4 KB and a bar
// move within 250 bytes whatever the limits say.
inline void expectTrafficWithin(const TrafficRun& run, std::initializer_list<StepLimit> limits) {
  for (const StepLimit& limit : limits) {
    EXPECT_LE(run.bytes[limit.step], limit.atMost) << kTrafficStepNames[limit.step];
    EXPECT_GT(run.bytes[limit.step], 0u) << kTrafficStepNames[limit.step];
  }
  EXPECT_LE(run.bytes[kFullRepaint], 4096u);
  EXPECT_LE(run.bytes[kBarMove], 250u);
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_TRAFFIC_LIMITS_H_
