// Two pieces of work timed side by side in one benchmark, so that their ratio
// is measured in the same run: each iteration times one batch of the baseline
// and one batch of the measured work, alternating which goes first, so both
// meet the same caches, clock speed and machine load. The figures are the
// medians over the batches, which a batch slowed down by another process on a
// busy machine does not move.
//
// Reported counters: baseline_ns and measured_ns (the median time of one call
// of each, a batch being callsPerBatch calls) and ratio (measured / baseline).
#ifndef TESSELINK_BENCH_PAIRED_TIMING_H_
#define TESSELINK_BENCH_PAIRED_TIMING_H_

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

namespace paired_timing {

inline double medianOf(std::vector<double>& values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

template <typename Baseline, typename Measured>
void timePaired(benchmark::State& state, std::size_t callsPerBatch, Baseline&& baseline, Measured&& measured) {
  using Clock = std::chrono::steady_clock;
  const auto timeOf = [](auto& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  };
  std::vector<double> baselineTimes, measuredTimes;
  bool baselineFirst = true;
  for (auto _ : state) {
    if (baselineFirst) {
      baselineTimes.push_back(timeOf(baseline));
      measuredTimes.push_back(timeOf(measured));
    } else {
      measuredTimes.push_back(timeOf(measured));
      baselineTimes.push_back(timeOf(baseline));
    }
    baselineFirst = !baselineFirst;
  }
  const double calls = static_cast<double>(callsPerBatch);
  const double baselineNs = medianOf(baselineTimes) / calls;
  const double measuredNs = medianOf(measuredTimes) / calls;
  state.counters["baseline_ns"] = baselineNs;
  state.counters["measured_ns"] = measuredNs;
  state.counters["ratio"] = baselineNs > 0 ? measuredNs / baselineNs : 0;
}

}  // namespace paired_timing

#endif  // TESSELINK_BENCH_PAIRED_TIMING_H_
