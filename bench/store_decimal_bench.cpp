// The cost of the decimal conversions and of the money formatter per call,
// beside the C library's snprintf("%9.2Lf") on the same values.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "store/decimal_number.h"
#include "store/extended.h"
#include "store/money_format.h"

namespace tesselink {
namespace {

// Amounts as the store holds them: whole cents up to a million, in the writer's form.
const std::vector<DecimalNumber>& amounts() {
  static const std::vector<DecimalNumber> records = [] {
    std::vector<DecimalNumber> result(1024);
    std::mt19937_64 random(3);
    for (DecimalNumber& number : result) {
      const std::int64_t cents = static_cast<std::int64_t>(random() % 100000000) - 10000000;
      number.fromExtended(static_cast<Extended>(cents) / static_cast<Extended>(100), kUnlimitedDecimals);
    }
    return result;
  }();
  return records;
}

const std::vector<Extended>& values() {
  static const std::vector<Extended> result = [] {
    std::vector<Extended> converted;
    for (const DecimalNumber& number : amounts()) converted.push_back(number.toExtended());
    return converted;
  }();
  return result;
}

void toExtendedCall(benchmark::State& state) {
  const auto& records = amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(records[i++ & 1023].toExtended());
  }
}
BENCHMARK(toExtendedCall);

void fromExtendedCall(benchmark::State& state) {
  const auto& inputs = values();
  std::size_t i = 0;
  DecimalNumber number;
  for (auto _ : state) {
    number.fromExtended(inputs[i++ & 1023], kUnlimitedDecimals);
    benchmark::DoNotOptimize(number);
  }
}
BENCHMARK(fromExtendedCall);

void formatMoneyCall(benchmark::State& state) {
  const auto& inputs = values();
  std::size_t i = 0;
  char text[80];
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatMoney(text, sizeof text, inputs[i++ & 1023], kMoneyFieldWidth));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(formatMoneyCall);

#if defined(TESSELINK_HAVE_NATIVE_EXTENDED)
void snprintfCall(benchmark::State& state) {
  std::vector<long double> inputs;
  for (const Extended& value : values()) inputs.push_back(nativeExtendedFromBits(extendedBits(value)));
  std::size_t i = 0;
  char text[80];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%9.2Lf", inputs[i++ & 1023]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(snprintfCall);
#endif

}  // namespace
}  // namespace tesselink
