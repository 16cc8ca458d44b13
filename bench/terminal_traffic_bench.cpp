// The bytes the terminal back end sends an operator's terminal for the
// viewer's typical screen changes, under the terminal types operators use
// most, counted exactly in a pseudo-terminal (see testing/terminal_traffic.h).
// The screens are synthetic; viewer_pgdn_bench counts the viewer's own.
// Each benchmark runs once; its counters are byte counts, not rates.
#include <benchmark/benchmark.h>

#include "bench/traffic_counters.h"
#include "testing/terminal_traffic.h"

namespace {

void terminalBytes(benchmark::State& state, const char* terminalType) {
  traffic_counters::countTraffic(state, tesselink::testing::trafficFrames(), terminalType);
}

BENCHMARK_CAPTURE(terminalBytes, tmux_256color, "tmux-256color")->Iterations(1);
BENCHMARK_CAPTURE(terminalBytes, xterm_256color, "xterm-256color")->Iterations(1);
BENCHMARK_CAPTURE(terminalBytes, screen_256color, "screen-256color")->Iterations(1);
BENCHMARK_CAPTURE(terminalBytes, linux, "linux")->Iterations(1);

}  // namespace
