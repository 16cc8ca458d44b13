#include "number/decimal_number.h"

#include <array>

namespace tesselink {

#if TESSELINK_EXTENDED_IS_NATIVE
// The compiler rounds each literal to the nearest long double.
const Extended kLargePowersOfTen[10] = {1e8L, 1e16L, 1e32L, 1e64L, 1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};
#else
// The same values as bit patterns: significand, sign and exponent field.
constexpr Extended kLargePowersOfTen[10] = {
    SoftExtended::fromBits(0xBEBC200000000000ULL, 0x4019), SoftExtended::fromBits(0x8E1BC9BF04000000ULL, 0x4034),
    SoftExtended::fromBits(0x9DC5ADA82B70B59EULL, 0x4069), SoftExtended::fromBits(0xC2781F49FFCFA6D5ULL, 0x40D3),
    SoftExtended::fromBits(0x93BA47C980E98CE0ULL, 0x41A8), SoftExtended::fromBits(0xAA7EEBFB9DF9DE8EULL, 0x4351),
    SoftExtended::fromBits(0xE319A0AEA60E91C7ULL, 0x46A3), SoftExtended::fromBits(0xC976758681750C17ULL, 0x4D48),
    SoftExtended::fromBits(0x9E8B3B5DC53D5DE5ULL, 0x5A92), SoftExtended::fromBits(0xC46052028A20979BULL, 0x7525),
};
#endif

namespace {

constexpr int kMaxScale = 4999;

// 10^0 to 10^(kExactPowers - 1), each exact: 10^n is 5^n x 2^n. For these
// powers every product of the factor's chain in scaleByPowerOfTen is exact
// too (each is a power of ten no larger than 10^27, and 5^27 < 2^64), so the
// chain gives them unchanged; they come from a table instead, one load in
// place of a conversion and up to two products.
#if TESSELINK_EXTENDED_IS_NATIVE
// As doubles, which hold 10^0 to 10^22 exactly (5^22 < 2^53): the x87 unit
// loads a double in less time than the chain takes, but an 80-bit value in
// more, so the powers from 10^23 on keep the chain.
constexpr int kExactPowers = 23;
constexpr double kExactPowersOfTen[kExactPowers] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
static_assert([] {
  double power = 1;  // exact all the way: each product is below 2^53 x 2^22
  for (const double entry : kExactPowersOfTen) {
    if (entry != power) return false;
    power *= 10;
  }
  return true;
}());
#else
// A product of the software Extended costs several times a table load.
constexpr int kExactPowers = 28;
constexpr auto kExactPowersOfTen = [] {
  std::array<Extended, kExactPowers> powers{};
  std::uint64_t fives = 1;  // 5^n, below 2^63
  for (int n = 0; n < kExactPowers; ++n, fives *= 5) {
    const SoftExtended value = SoftExtended::fromUint64(fives);
    powers[n] = SoftExtended::fromBits(value.significand(), static_cast<std::uint16_t>(value.signExponent() + n));
  }
  return powers;
}();
#endif

// 10^n. REQUIRES: 0 <= n < kExactPowers.
inline Extended exactPowerOfTen(int n) { return static_cast<Extended>(kExactPowersOfTen[n]); }

// Codes 3..255 hold decimal exponents from -144 to +108.
constexpr int kSmallestExponent = 3 - kExponentBias;
constexpr int kLargestExponent = 255 - kExponentBias;

void store(DecimalNumber& number, std::int64_t mantissa, std::uint16_t code) {
  number.mantissa = mantissa;
  number.exponentCode = code;
}

}  // namespace

Extended scaleByPowerOfTen(Extended x, std::int16_t n) {
  if (n == 0) return x;
  int magnitude = n < 0 ? -static_cast<int>(n) : n;  // [1, 32768]
  if (magnitude > kMaxScale) magnitude = kMaxScale;  // [1, 4999]
  if (magnitude < kExactPowers) {
    const Extended factor = exactPowerOfTen(magnitude);
    return n > 0 ? x * factor : x / factor;
  }
  Extended factor = static_cast<Extended>(kSmallPowersOfTen[magnitude % 8]);
  int largeBits = magnitude / 8;  // [0, 624]: bits 0..9, one per table entry
  for (int k = 0; largeBits != 0; ++k, largeBits >>= 1) {
    if ((largeBits & 1) != 0) factor = factor * kLargePowersOfTen[k];
  }
  return n > 0 ? x * factor : x / factor;
}

Extended DecimalNumber::toExtended() const {
  const std::int64_t digits = mantissa;
  const std::uint16_t code = exponentCode;
  // The codes the writer gives every |x| from about 10^-10 (10^-5 for the
  // native Extended) to 10^17: scaleByPowerOfTen's quotient, taken directly.
  if (code < kExponentBias && code > kExponentBias - kExactPowers) {
    return static_cast<Extended>(digits) / exactPowerOfTen(kExponentBias - code);
  }
  if (code == kCodeInteger) return static_cast<Extended>(digits);
  if (code == kCodeInfinity && digits != 0) return extendedInfinity(digits < 0);
  if (code >= 3 && code <= 255) {
    return scaleByPowerOfTen(static_cast<Extended>(digits), static_cast<std::int16_t>(code - kExponentBias));
  }
  // Code 2, and the records never written: code 1 with mantissa 0, codes above 255.
  return extendedQuietNaN();
}

void DecimalNumber::fromExtended(Extended x, std::int16_t maxDecimals) {
  const ExtendedBits bits = extendedBits(x);
  const int field = exponentField(bits);  // [0, 0x7FFF]
  if (field == 0) return store(*this, 0, kCodeInteger);
  if (field == kExtendedExponentMask) {
    if (classify(bits) == ExtendedKind::kInfinity) return store(*this, signBit(bits) ? -1 : 1, kCodeInfinity);
    return store(*this, 0, kCodeNotANumber);
  }
  // The decimal scale that brings |x| to about 2^56.7 .. 2^61: the decimal
  // exponent of 2^(16443 - E), E the exponent field in [1, 0x7FFE].
  constexpr int kScaleBase = kExtendedBias + 60;  // 16443
  static_assert(kScaleBase - 1 <= INT16_MAX && kScaleBase - (kExtendedExponentMask - 1) >= INT16_MIN);
  const std::int16_t offset = static_cast<std::int16_t>(kScaleBase - field);  // [-16323, 16442]
  std::int16_t scale = decimalExponentEstimate(offset);                       // [-4914, 4949]
  if (scale > maxDecimals) scale = maxDecimals;
  if (scale > -kSmallestExponent) return store(*this, 0, kCodeInteger);                       // too small
  if (scale < -kLargestExponent) return store(*this, signBit(bits) ? -1 : 1, kCodeInfinity);  // too large
  // scale in [-108, 144]: the scaled value stays below 2^62.
  const auto code = static_cast<std::uint16_t>(kExponentBias - scale);
  if (scale > 0 && scale < kExactPowers) {
    // Every |x| from about 10^-10 (10^-5 for the native Extended) to 10^17:
    // scaleByPowerOfTen's product, taken directly.
    return store(*this, roundToInt64(x * exactPowerOfTen(scale)), code);
  }
  store(*this, roundToInt64(scaleByPowerOfTen(x, scale)), code);
}

DecimalNumber centsToDecimal(std::int64_t cents) {
  DecimalNumber number;
  number.fromExtended(static_cast<Extended>(cents) / static_cast<Extended>(100), kUnlimitedDecimals);
  return number;
}

}  // namespace tesselink
