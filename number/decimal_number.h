// DecimalNumber: the 10-byte decimal form of every amount and rate.
//
//   offset 0  mantissa      signed 64-bit, two's complement
//   offset 8  exponentCode  unsigned 16-bit: the kind of number and its power of ten
//
//   exponentCode  reads as
//   0             mantissa itself, unscaled (ten zero bytes are the number 0)
//   1             +infinity for a positive mantissa, -infinity for a negative one
//   2             the positive quiet not-a-number, whatever mantissa holds
//   3..255        mantissa x 10^(exponentCode - 147)
//
// Records decoded from files may hold anything. Two kinds are never written
// and read as defined values here: code 1 with mantissa 0 (neither infinity)
// and every code above 255 read as the positive quiet not-a-number, like code 2.
//
// A DecimalNumber only stores a value; arithmetic is done on Extended values
// and every stored result goes back through fromExtended with the limit
// kUnlimitedDecimals.
#ifndef TESSELINK_NUMBER_DECIMAL_NUMBER_H_
#define TESSELINK_NUMBER_DECIMAL_NUMBER_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "number/extended.h"

namespace tesselink {

static_assert(std::endian::native == std::endian::little, "Tesselink's records are little-endian; this target is not");

// The decimals limit the system passes everywhere; no Extended value calls
// for more than 4949 places, so it never limits.
inline constexpr std::int16_t kUnlimitedDecimals = 5000;

// mantissa (8 bytes, two's complement) then exponentCode (2 bytes).
#pragma pack(push, 1)
struct DecimalNumber {
  std::int64_t mantissa = 0;
  std::uint16_t exponentCode = 0;

  // The value of the record as an Extended (see the table above).
  Extended toExtended() const;

  // Overwrites both fields with the encoding of x, keeping at most
  // maxDecimals decimal places (x is rounded to that many where it would take
  // more). A finite non-zero x that fits gets a mantissa of 17 to 19 digits
  // and a code of 3..255; zeros, denormals and |x| below 2^-421 give ten zero
  // bytes; |x| from 2^419 on and infinities give mantissa +1 or -1 with code 1;
  // a not-a-number gives mantissa 0 with code 2. The high byte of the code is
  // always 0. (A pattern that no arithmetic produces, an unnormal, scales to a
  // not-a-number and so gets the mantissa INT64_MIN.)
  void fromExtended(Extended x, std::int16_t maxDecimals);
};
#pragma pack(pop)
static_assert(sizeof(DecimalNumber) == 10);
static_assert(offsetof(DecimalNumber, mantissa) == 0);
static_assert(offsetof(DecimalNumber, exponentCode) == 8);

inline constexpr int kExponentBias = 147;
inline constexpr std::uint16_t kCodeInteger = 0;
inline constexpr std::uint16_t kCodeInfinity = 1;
inline constexpr std::uint16_t kCodeNotANumber = 2;

// An amount of whole cents as the store keeps its amounts: cents / 100 in
// Extended (one rounding, so 1999 gives the Extended nearest 19.99), stored
// with fromExtended and kUnlimitedDecimals. The demo store and the tests
// make their prices, totals and rates with it.
DecimalNumber centsToDecimal(std::int64_t cents);

// 10^0 to 10^7, exact.
inline constexpr std::int32_t kSmallPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
// Entry k is 10^(8 x 2^k) rounded to the nearest Extended: 10^8, 10^16, 10^32,
// ... 10^4096 (the first two exact).
extern const Extended kLargePowersOfTen[10];

// floor(k x 19728 / 65536): the decimal exponent of 2^k, estimated with
// 19728 / 65536 for log10 2 (right to five digits, a little below it). The
// error is under 0.16 over the whole 16-bit range, so the result is
// floor(k log10 2) for |k| below 681 and beyond that sometimes one off: one
// less for k > 0, one more for k < 0. Each step is a 16-bit or 32-bit integer one, so that every caller
// gets the very numbers the store has always used.
constexpr std::int16_t decimalExponentEstimate(std::int16_t k) {
  static_assert(INT16_MAX * 19728LL <= INT32_MAX && INT16_MIN * 19728LL >= INT32_MIN);
  const std::int32_t product = static_cast<std::int32_t>(k) * 19728;  // [-646447104, 646427376]
  return static_cast<std::int16_t>(product >> 16);                    // floor: [-9864, 9863]
}

// x x 10^n for n > 0, x / 10^-n for n < 0 (a true division), x for n = 0.
// |n| is clamped to 4999. The factor is one exact small power times at most
// one table entry per set bit of |n| div 8, each product rounded; the final
// product or quotient is rounded once. (Up to 10^27 every one of those
// products is exact, so the factor is 10^|n| itself, and is taken as such.)
Extended scaleByPowerOfTen(Extended x, std::int16_t n);

}  // namespace tesselink

#endif  // TESSELINK_NUMBER_DECIMAL_NUMBER_H_
