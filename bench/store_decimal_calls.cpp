/*
 * Builds a fixed set of amounts and hands out, as plain function pointers, the batches that run
 * each conversion or formatter once over all of them. The records are generated on first use and
 * the values are converted from those records, so every batch works through the same amounts in
 * the same order. decimalCalls gathers the batches into one table for the kind of Extended this
 * build has.
 */
#include "bench/store_decimal_calls.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "number/decimal_number.h"
#include "number/extended.h"
#include "number/money_format.h"

namespace tesselink {
namespace {

using store_decimal_calls::kAmounts;

// Both kinds of Extended give the same bits, so both builds of this file hold
// the same records and values.
const std::vector<DecimalNumber>& amounts() {
  static const std::vector<DecimalNumber> records = [] {
    std::vector<DecimalNumber> result(kAmounts);
    std::mt19937_64 random(3);
    for (DecimalNumber& number : result) {
      // The fixed seed gives the same amounts in every run. Cents run from -10,000,000 to
      // 89,999,999, so the amounts lie between -100,000.00 and 899,999.99 and include negative
      // ones.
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

void toExtendedBatch() {
  for (const DecimalNumber& number : amounts()) benchmark::DoNotOptimize(number.toExtended());
}

void fromExtendedBatch() {
  DecimalNumber number;
  for (const Extended& value : values()) {
    number.fromExtended(value, kUnlimitedDecimals);
    benchmark::DoNotOptimize(number);
  }
}

void formatMoneyBatch() {
  char text[80];
  for (const Extended& value : values()) {
    benchmark::DoNotOptimize(formatMoney(text, sizeof text, value, kMoneyFieldWidth));
    // Nothing reads the buffer afterwards, so this keeps the compiler from dropping the writes to
    // it.
    benchmark::ClobberMemory();
  }
}

void formatMoneyTextBatch() {
  for (const Extended& value : values()) benchmark::DoNotOptimize(formatMoney(value, kMoneyFieldWidth));
}

#if TESSELINK_EXTENDED_IS_NATIVE
void snprintfBatch() {
  char text[80];
  for (const Extended& value : values()) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%9.2Lf", value));
    benchmark::ClobberMemory();
  }
}
#endif

}  // namespace

store_decimal_calls::DecimalCalls decimalCalls() {
#if TESSELINK_EXTENDED_IS_NATIVE
  return {"native", toExtendedBatch, fromExtendedBatch, formatMoneyBatch, formatMoneyTextBatch, snprintfBatch};
#else
  return {"software", toExtendedBatch, fromExtendedBatch, formatMoneyBatch, formatMoneyTextBatch, nullptr};
#endif
}

}  // namespace tesselink
