// The counters of a terminal traffic benchmark: the bytes each step of
// testing/terminal_traffic.h sends through the terminal back end, counted
// once in a pseudo-terminal (the counts are exact, not rates).
#ifndef TESSELINK_BENCH_TRAFFIC_COUNTERS_H_
#define TESSELINK_BENCH_TRAFFIC_COUNTERS_H_

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "testing/terminal_traffic.h"

namespace traffic_counters {

// Presents `frames` under TERM `terminalType` and reports each step's bytes
// as a counter named after it.
inline void countTraffic(benchmark::State& state, const std::vector<tesselink::testing::TrafficFrame>& frames,
                         const char* terminalType) {
  using namespace tesselink::testing;
  TrafficRun run;
  for (auto _ : state) run = runTraffic(frames, terminalType);
  if (frames.empty() || !run.ok) {
    state.SkipWithError("the back end's run in the pseudo-terminal failed");
    return;
  }
  for (std::size_t step = 0; step < kTrafficSteps; ++step) {
    state.counters[kTrafficStepNames[step]] = static_cast<double>(run.bytes[step]);
  }
}

}  // namespace traffic_counters

#endif  // TESSELINK_BENCH_TRAFFIC_COUNTERS_H_
