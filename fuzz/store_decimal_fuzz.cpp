// Arbitrary bytes through every conversion and the money formatter: the first
// 10 bytes as a DecimalNumber record, the next 10 as an 80-bit Extended
// pattern, the next 2 as a decimals limit and a power of ten. Where long
// double is the x87 format, the software Extended must also agree with it bit
// for bit on the operations applied to these patterns.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "number/decimal_number.h"
#include "number/extended.h"
#include "number/money_format.h"

namespace {

using namespace tesselink;

void format(Extended value) {
  char small[6];
  char wide[64];
  const std::size_t length = formatMoney(small, sizeof small, value, kMoneyFieldWidth);
  if (std::strlen(small) >= sizeof small) __builtin_trap();
  if (formatMoney(wide, sizeof wide, value, 0) > length) __builtin_trap();
  if (formatMoney(value, kMoneyFieldWidth).size() != length) __builtin_trap();
}

void convert(Extended value, std::int16_t maxDecimals) {
  DecimalNumber number;
  number.fromExtended(value, maxDecimals);
  if (number.exponentCode > 255) __builtin_trap();
  format(number.toExtended());
  number.fromExtended(value, kUnlimitedDecimals);
  format(number.toExtended());
}

#if TESSELINK_HAVE_NATIVE_EXTENDED
void compare(ExtendedBits a, ExtendedBits b) {
  const SoftExtended softA = softExtendedFromBits(a), softB = softExtendedFromBits(b);
  const long double nativeA = nativeExtendedFromBits(a), nativeB = nativeExtendedFromBits(b);
  if (extendedBits(softA + softB) != extendedBits(nativeA + nativeB)) __builtin_trap();
  if (extendedBits(softA - softB) != extendedBits(nativeA - nativeB)) __builtin_trap();
  if (extendedBits(softA * softB) != extendedBits(nativeA * nativeB)) __builtin_trap();
  if (extendedBits(softA / softB) != extendedBits(nativeA / nativeB)) __builtin_trap();
  if (extendedBits(roundToIntegral(softA)) != extendedBits(roundToIntegral(nativeA))) __builtin_trap();
  if (roundToInt64(softA) != roundToInt64(nativeA)) __builtin_trap();
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[22] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);

  DecimalNumber record;
  std::memcpy(&record, bytes, sizeof record);
  ExtendedBits pattern;
  std::memcpy(&pattern.significand, bytes + 10, 8);
  std::memcpy(&pattern.signExponent, bytes + 18, 2);
  std::int16_t limitAndPower;
  std::memcpy(&limitAndPower, bytes + 20, 2);

  const Extended fromRecord = record.toExtended();
  const Extended fromPattern = extendedFromBits(pattern);
  format(fromRecord);
  format(fromPattern);
  convert(fromRecord, limitAndPower);
  convert(fromPattern, limitAndPower);
  format(scaleByPowerOfTen(fromPattern, limitAndPower));
  format(fromRecord * fromPattern);
#if TESSELINK_HAVE_NATIVE_EXTENDED
  compare(pattern, extendedBits(fromRecord));
  compare(extendedBits(fromRecord), pattern);
#endif
  return 0;
}
