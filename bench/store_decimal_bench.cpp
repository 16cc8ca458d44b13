// The cost of the decimal conversions and of the money formatter per call,
// for the native Extended (long double in the x87 format) and the software
// one in the same program, and their ratio measured side by side; beside them
// the C library's snprintf("%9.2Lf") on the same values, on its own and side
// by side with formatMoney.
#include <benchmark/benchmark.h>

#include "bench/paired_timing.h"
#include "bench/store_decimal_calls.h"

namespace {

using store_decimal_calls::Batch;
using store_decimal_calls::kAmounts;

const store_decimal_calls::DecimalCalls kNative = tesselink::decimalCalls();
const store_decimal_calls::DecimalCalls kSoftware = tesselink_soft::decimalCalls();

void perCall(benchmark::State& state, Batch batch) {
  for (auto _ : state) batch();
  state.counters["per_call"] = benchmark::Counter(
      static_cast<double>(kAmounts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ratio: the software call's time over the native one's.
void softwareOverNative(benchmark::State& state, Batch native, Batch software) {
  paired_timing::timePaired(state, kAmounts, native, software);
}

BENCHMARK_CAPTURE(perCall, toExtended_native, kNative.toExtended);
BENCHMARK_CAPTURE(perCall, toExtended_software, kSoftware.toExtended);
BENCHMARK_CAPTURE(softwareOverNative, toExtended, kNative.toExtended, kSoftware.toExtended);
BENCHMARK_CAPTURE(perCall, fromExtended_native, kNative.fromExtended);
BENCHMARK_CAPTURE(perCall, fromExtended_software, kSoftware.fromExtended);
BENCHMARK_CAPTURE(softwareOverNative, fromExtended, kNative.fromExtended, kSoftware.fromExtended);
BENCHMARK_CAPTURE(perCall, formatMoney_native, kNative.formatMoney);
BENCHMARK_CAPTURE(perCall, formatMoney_software, kSoftware.formatMoney);
BENCHMARK_CAPTURE(softwareOverNative, formatMoney, kNative.formatMoney, kSoftware.formatMoney);
BENCHMARK_CAPTURE(perCall, formatMoneyText_native, kNative.formatMoneyText);
BENCHMARK_CAPTURE(perCall, formatMoneyText_software, kSoftware.formatMoneyText);
BENCHMARK_CAPTURE(softwareOverNative, formatMoneyText, kNative.formatMoneyText, kSoftware.formatMoneyText);

void snprintfCall(benchmark::State& state) {
  if (kNative.snprintfMoney == nullptr) {
    state.SkipWithError("long double is not the x87 format in this build");
    return;
  }
  perCall(state, kNative.snprintfMoney);
}
BENCHMARK(snprintfCall);

// ratio: formatMoney's time over snprintf("%9.2Lf")'s, on the same values and
// the same width, the native Extended against the C library's long double
// (bench/summary.py shows the inverse, how many times faster formatMoney is).
// Repeated, so that the summary gives the least and the median of the runs.
constexpr int kRepetitions = 5;
void formatMoneyAgainstSnprintf(benchmark::State& state, Batch formatMoney) {
  if (kNative.snprintfMoney == nullptr) {
    state.SkipWithError("long double is not the x87 format in this build");
    return;
  }
  paired_timing::timePaired(state, kAmounts, kNative.snprintfMoney, formatMoney);
}
BENCHMARK_CAPTURE(formatMoneyAgainstSnprintf, buffer, kNative.formatMoney)->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(formatMoneyAgainstSnprintf, text, kNative.formatMoneyText)->Repetitions(kRepetitions);

}  // namespace
