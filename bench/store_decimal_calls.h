// The decimal conversions and the money formatter, each called once for every
// one of the same 1024 amounts (whole cents up to a million, in the writer's
// form), for one kind of Extended.
//
// store_decimal_calls.cpp is built twice: into the benchmark with the
// Extended of this build, in namespace tesselink, and into the library
// tesselink_store_soft with the software Extended, in namespace tesselink_soft
// (the store's code built again with TESSELINK_SOFT_EXTENDED and its namespace
// renamed, so that both kinds live in one program and are timed in one run).
#ifndef TESSELINK_BENCH_STORE_DECIMAL_CALLS_H_
#define TESSELINK_BENCH_STORE_DECIMAL_CALLS_H_

#include <cstddef>

namespace store_decimal_calls {

inline constexpr std::size_t kAmounts = 1024;

// Each runs its call kAmounts times, once per amount.
using Batch = void (*)();
struct DecimalCalls {
  const char* kind;       // "native" or "software"
  Batch toExtended;       // DecimalNumber::toExtended
  Batch fromExtended;     // DecimalNumber::fromExtended with kUnlimitedDecimals
  Batch formatMoney;      // formatMoney into a buffer, with kMoneyFieldWidth
  Batch formatMoneyText;  // formatMoney as a std::string, with kMoneyFieldWidth
  Batch snprintfMoney;    // the C library's "%9.2Lf" into a buffer; null for the software Extended
};

}  // namespace store_decimal_calls

namespace tesselink {
// For the Extended of this build.
store_decimal_calls::DecimalCalls decimalCalls();
}  // namespace tesselink

namespace tesselink_soft {
// For the software Extended, built beside it.
store_decimal_calls::DecimalCalls decimalCalls();
}  // namespace tesselink_soft

#endif  // TESSELINK_BENCH_STORE_DECIMAL_CALLS_H_
