// The bytes the terminal back end sends an operator's terminal for the
// viewer's typical screen changes, under the terminal types operators use
// most, counted exactly in a pseudo-terminal (see testing/terminal_traffic.h).
// Each benchmark runs once; its counters are byte counts, not rates.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "testing/terminal_traffic.h"

namespace {

using namespace tesselink::testing;

void terminalBytes(benchmark::State& state, const char* terminalType) {
  const std::vector<TrafficFrame> frames = trafficFrames();
  TrafficRun run;
  for (auto _ : state) run = runTraffic(frames, terminalType);
  if (!run.ok) {
    state.SkipWithError("the back end's run in the pseudo-terminal failed");
    return;
  }
  for (std::size_t step = 0; step < kTrafficSteps; ++step) {
    state.counters[kTrafficStepNames[step]] = static_cast<double>(run.bytes[step]);
  }
}

BENCHMARK_CAPTURE(terminalBytes, tmux_256color, "tmux-256color")->Iterations(1);
BENCHMARK_CAPTURE(terminalBytes, xterm_256color, "xterm-256color")->Iterations(1);
BENCHMARK_CAPTURE(terminalBytes, screen_256color, "screen-256color")->Iterations(1);
BENCHMARK_CAPTURE(terminalBytes, linux, "linux")->Iterations(1);

}  // namespace
