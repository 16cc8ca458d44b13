#include "number/soft_extended.h"

#include <bit>
#include <cstring>

namespace tesselink {
namespace {

// A 128-bit unsigned working significand. GCC and Clang give every 64-bit
// target this type (__extension__ keeps -Wpedantic quiet about it); its
// products and quotients are single machine steps where the target has them.
__extension__ typedef unsigned __int128 Wide;

constexpr Wide wide(std::uint64_t high, std::uint64_t low) { return (static_cast<Wide>(high) << 64) | low; }
constexpr std::uint64_t highHalf(Wide value) { return static_cast<std::uint64_t>(value >> 64); }
constexpr std::uint64_t lowHalf(Wide value) { return static_cast<std::uint64_t>(value); }

int leadingZeros(Wide value) {
  const std::uint64_t high = highHalf(value);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(lowHalf(value));
}

// The quotient and remainder of dividend / divisor.
// REQUIRES: highHalf(dividend) < divisor, so that the quotient fits 64 bits.
struct Division {
  std::uint64_t quotient;
  std::uint64_t remainder;
};
Division divideWide(Wide dividend, std::uint64_t divisor) {
#if defined(__x86_64__)
  // One divq gives both: the compilers call a library routine for a 128-bit
  // division, not knowing that the quotient fits.
  Division result;
  __asm__("divq %[divisor]"
          : "=a"(result.quotient), "=d"(result.remainder)
          : "a"(lowHalf(dividend)), "d"(highHalf(dividend)), [divisor] "rm"(divisor));
  return result;
#else
  const std::uint64_t quotient = static_cast<std::uint64_t>(dividend / divisor);
  return {quotient, lowHalf(dividend - Wide{quotient} * divisor)};
#endif
}

// Shifts right by any count >= 0, OR-ing every bit shifted out into bit 0, so
// that rounding further up still sees that the value was inexact.
Wide shiftRightSticky(Wide value, int count) {
  if (count == 0) return value;
  if (count >= 128) return value != 0 ? 1U : 0U;
  const Wide lost = value << (128 - count);
  return (value >> count) | (lost != 0 ? 1U : 0U);
}

using Kind = ExtendedKind;

Kind kindOf(SoftExtended value) { return operandKind(extendedBits(value)); }

// A value other than zero that has a significand to work on.
constexpr bool isFiniteNonZero(Kind kind) { return kind == Kind::kNormal || kind == Kind::kDenormal; }

int fieldOf(SoftExtended value) { return exponentField(extendedBits(value)); }
bool isNegative(SoftExtended value) { return signBit(extendedBits(value)); }

// A finite non-zero value as significand x 2^(exponent - 16383 - 63) with the
// significand's bit 63 set; exponent falls below 1 for denormals.
struct Unpacked {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

Unpacked unpack(SoftExtended value) {
  const int field = fieldOf(value);
  const std::uint64_t significand = value.significand();
  const int shift = std::countl_zero(significand);
  return {isNegative(value), (field == 0 ? 1 : field) - shift, significand << shift};
}

SoftExtended zero(bool negative) { return SoftExtended::fromBits(0, negative ? kExtendedSignBit : 0); }

SoftExtended infinity(bool negative) {
  const std::uint16_t sign = negative ? kExtendedSignBit : 0;
  return SoftExtended::fromBits(kExtendedIntegerBit, static_cast<std::uint16_t>(sign | kExtendedExponentMask));
}

// The x87 unit's answer to an invalid operation.
SoftExtended indefinite() {
  return SoftExtended::fromBits(kExtendedIntegerBit | kExtendedQuietBit, kExtendedSignBit | kExtendedExponentMask);
}

SoftExtended quieted(SoftExtended value) {
  return SoftExtended::fromBits(value.significand() | kExtendedQuietBit, value.signExponent());
}

// REQUIRES: at least one of a, b is a not-a-number and neither is refused.
SoftExtended propagateNaN(SoftExtended a, Kind kindA, SoftExtended b, Kind kindB) {
  if (kindA != Kind::kNotANumber) return quieted(b);
  if (kindB != Kind::kNotANumber) return quieted(a);
  const bool quietA = (a.significand() & kExtendedQuietBit) != 0;
  const bool quietB = (b.significand() & kExtendedQuietBit) != 0;
  if (quietA != quietB) return quieted(quietA ? a : b);
  if (a.significand() != b.significand()) {
    return quieted(a.significand() > b.significand() ? a : b);
  }
  // Equal significands: the positive one.
  return quieted(isNegative(a) ? b : a);
}

// Rounds significand x 2^(exponent - 16383 - 127) (significand not zero) to
// 64 bits, ties to even, into an overflowing infinity, a normal or a denormal.
SoftExtended roundAndPack(bool negative, int exponent, Wide significand) {
  const int shift = leadingZeros(significand);
  significand <<= shift;
  exponent -= shift;
  bool denormal = false;
  if (exponent < 1) {
    // Below the normal range the result keeps the exponent of the smallest
    // normal and loses bits of precision: shifted once, rounded once.
    significand = shiftRightSticky(significand, 1 - exponent);
    exponent = 1;
    denormal = true;
  }
  std::uint64_t result = highHalf(significand);
  const std::uint64_t rest = lowHalf(significand);
  if (rest > kExtendedIntegerBit || (rest == kExtendedIntegerBit && (result & 1) != 0)) {
    ++result;
    if (result == 0) {
      result = kExtendedIntegerBit;
      ++exponent;
    }
  }
  const std::uint16_t sign = negative ? kExtendedSignBit : 0;
  if (denormal) {
    // Rounding up may have reached the smallest normal.
    return SoftExtended::fromBits(result, static_cast<std::uint16_t>(sign | ((result & kExtendedIntegerBit) ? 1 : 0)));
  }
  if (exponent >= kExtendedExponentMask) return infinity(negative);
  return SoftExtended::fromBits(result, static_cast<std::uint16_t>(sign | exponent));
}

SoftExtended addMagnitudes(SoftExtended a, SoftExtended b, bool negateB) {
  const Kind kindA = kindOf(a), kindB = kindOf(b);
  if (kindA == Kind::kRefused || kindB == Kind::kRefused) return indefinite();
  if (kindA == Kind::kNotANumber || kindB == Kind::kNotANumber) return propagateNaN(a, kindA, b, kindB);
  const bool negativeA = isNegative(a);
  const bool negativeB = isNegative(b) != negateB;
  if (kindA == Kind::kInfinity || kindB == Kind::kInfinity) {
    if (kindA == Kind::kInfinity && kindB == Kind::kInfinity && negativeA != negativeB) return indefinite();
    return infinity(kindA == Kind::kInfinity ? negativeA : negativeB);
  }
  if (kindA == Kind::kZero && kindB == Kind::kZero) return zero(negativeA && negativeB);
  if (kindB == Kind::kZero) return roundAndPack(negativeA, unpack(a).exponent + 1, Wide{unpack(a).significand} << 63);
  if (kindA == Kind::kZero) return roundAndPack(negativeB, unpack(b).exponent + 1, Wide{unpack(b).significand} << 63);

  Unpacked x = unpack(a), y = unpack(b);
  x.negative = negativeA;
  y.negative = negativeB;
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    const Unpacked larger = y;
    y = x;
    x = larger;
  }
  // Both significands sit at bits 126..63, leaving room for the carry.
  const Wide larger = Wide{x.significand} << 63;
  const Wide smaller = shiftRightSticky(Wide{y.significand} << 63, x.exponent - y.exponent);
  if (x.negative == y.negative) return roundAndPack(x.negative, x.exponent + 1, larger + smaller);
  const Wide difference = larger - smaller;  // larger >= smaller
  if (difference == 0) return zero(false);
  return roundAndPack(x.negative, x.exponent + 1, difference);
}

// Both operands normal: neither zero, denormal, infinite, a not-a-number nor
// a refused pattern. Every amount is; such operands need no unpacking.
bool bothNormal(SoftExtended a, SoftExtended b) {
  const unsigned fieldA = fieldOf(a), fieldB = fieldOf(b);
  return fieldA - 1 < kExtendedExponentMask - 1 && fieldB - 1 < kExtendedExponentMask - 1 &&
         (a.significand() & b.significand() & kExtendedIntegerBit) != 0;
}

// The product of two significands with bit 63 set, x 2^(exponent - 16383 - 126).
SoftExtended multiplyNormalized(bool negative, int exponent, std::uint64_t x, std::uint64_t y) {
  // The product lies in [2^126, 2^128).
  return roundAndPack(negative, exponent + 1, Wide{x} * y);
}

// The quotient x / y of two significands with bit 63 set, x 2^(exponent - 16383).
SoftExtended divideNormalized(bool negative, int exponent, std::uint64_t x, std::uint64_t y) {
  // 64 quotient bits, then a guard bit, then whether any remainder is left.
  // The dividend is doubled first when it is the smaller, so the quotient
  // lies in [1, 2). Each division has a high half below y, so its quotient
  // fits 64 bits: one division of 128 by 64 bits.
  std::uint64_t quotient, rest;  // rest: what remains after the guard bit
  bool guard;
  if (x >= y) {
    // x / y = 1 + (x - y) / y with x - y below y: bit 63 is that 1, and the
    // 64 bits of (x - y) x 2^64 / y are the 63 bits below it and the guard.
    const Division fraction = divideWide(wide(x - y, 0), y);
    quotient = kExtendedIntegerBit | (fraction.quotient >> 1);
    guard = (fraction.quotient & 1) != 0;
    rest = fraction.remainder;
  } else {
    --exponent;
    const Division division = divideWide(wide(x, 0), y);  // 2x x 2^63 / y
    quotient = division.quotient;
    const Wide twice = Wide{division.remainder} << 1;  // may take 65 bits
    guard = twice >= y;
    rest = lowHalf(guard ? twice - y : twice);
  }
  return roundAndPack(negative, exponent, wide(quotient, (guard ? kExtendedIntegerBit : 0) | (rest != 0 ? 1U : 0U)));
}

}  // namespace

SoftExtended SoftExtended::fromDouble(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint16_t sign = (bits >> 63) != 0 ? kExtendedSignBit : 0;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFULL;
  if (field == 0x7FF) {
    // A signalling not-a-number comes out quieted, as the x87 load gives it.
    const std::uint64_t significand = kExtendedIntegerBit | (fraction << 11) | (fraction != 0 ? kExtendedQuietBit : 0);
    return fromBits(significand, static_cast<std::uint16_t>(sign | kExtendedExponentMask));
  }
  if (field == 0 && fraction == 0) return fromBits(0, sign);
  // value = (integer bit + fraction) x 2^(field - 1023 - 52), or for a
  // denormal fraction x 2^(1 - 1023 - 52).
  std::uint64_t significand = field == 0 ? fraction : (fraction | (1ULL << 52));
  int exponent = (field == 0 ? 1 : field) - 1023 + kExtendedBias;
  const int shift = std::countl_zero(significand);
  significand <<= shift;
  exponent -= shift - 11;
  return fromBits(significand, static_cast<std::uint16_t>(sign | exponent));
}

SoftExtended operator+(SoftExtended a, SoftExtended b) { return addMagnitudes(a, b, false); }

SoftExtended operator-(SoftExtended a, SoftExtended b) { return addMagnitudes(a, b, true); }

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  if (bothNormal(a, b)) {
    return multiplyNormalized(isNegative(a) != isNegative(b), fieldOf(a) + fieldOf(b) - kExtendedBias, a.significand(),
                              b.significand());
  }
  const Kind kindA = kindOf(a), kindB = kindOf(b);
  if (kindA == Kind::kRefused || kindB == Kind::kRefused) return indefinite();
  if (kindA == Kind::kNotANumber || kindB == Kind::kNotANumber) return propagateNaN(a, kindA, b, kindB);
  const bool negative = isNegative(a) != isNegative(b);
  if (kindA == Kind::kInfinity || kindB == Kind::kInfinity) {
    if (kindA == Kind::kZero || kindB == Kind::kZero) return indefinite();
    return infinity(negative);
  }
  if (kindA == Kind::kZero || kindB == Kind::kZero) return zero(negative);
  const Unpacked x = unpack(a), y = unpack(b);
  return multiplyNormalized(negative, x.exponent + y.exponent - kExtendedBias, x.significand, y.significand);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  if (bothNormal(a, b)) {
    return divideNormalized(isNegative(a) != isNegative(b), fieldOf(a) - fieldOf(b) + kExtendedBias, a.significand(),
                            b.significand());
  }
  const Kind kindA = kindOf(a), kindB = kindOf(b);
  if (kindA == Kind::kRefused || kindB == Kind::kRefused) return indefinite();
  if (kindA == Kind::kNotANumber || kindB == Kind::kNotANumber) return propagateNaN(a, kindA, b, kindB);
  const bool negative = isNegative(a) != isNegative(b);
  if (kindA == Kind::kInfinity) return kindB == Kind::kInfinity ? indefinite() : infinity(negative);
  if (kindB == Kind::kInfinity) return zero(negative);
  if (kindB == Kind::kZero) return kindA == Kind::kZero ? indefinite() : infinity(negative);
  if (kindA == Kind::kZero) return zero(negative);
  const Unpacked x = unpack(a), y = unpack(b);
  return divideNormalized(negative, x.exponent - y.exponent + kExtendedBias, x.significand, y.significand);
}

std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
  const Kind kindA = kindOf(a), kindB = kindOf(b);
  if (kindA == Kind::kRefused || kindB == Kind::kRefused || kindA == Kind::kNotANumber || kindB == Kind::kNotANumber) {
    return std::partial_ordering::unordered;
  }
  // The sign (-1, 0, +1) and, for equal signs, the magnitudes.
  const auto signOf = [](SoftExtended value, Kind kind) {
    return kind == Kind::kZero ? 0 : isNegative(value) ? -1 : 1;
  };
  const int signA = signOf(a, kindA), signB = signOf(b, kindB);
  if (signA != signB) return signA < signB ? std::partial_ordering::less : std::partial_ordering::greater;
  if (signA == 0) return std::partial_ordering::equivalent;
  const auto magnitude = [](SoftExtended value, Kind kind) {
    if (kind == Kind::kInfinity) return Unpacked{false, kExtendedExponentMask + 64, kExtendedIntegerBit};
    return unpack(value);
  };
  const Unpacked x = magnitude(a, kindA), y = magnitude(b, kindB);
  std::partial_ordering order = std::partial_ordering::equivalent;
  if (x.exponent != y.exponent) {
    order = x.exponent < y.exponent ? std::partial_ordering::less : std::partial_ordering::greater;
  } else if (x.significand != y.significand) {
    order = x.significand < y.significand ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  if (signA < 0 && order != std::partial_ordering::equivalent) {
    order = order == std::partial_ordering::less ? std::partial_ordering::greater : std::partial_ordering::less;
  }
  return order;
}

SoftExtended roundToIntegral(SoftExtended value) {
  const Kind kind = kindOf(value);
  if (kind == Kind::kRefused) return indefinite();
  if (kind == Kind::kNotANumber) return quieted(value);
  if (!isFiniteNonZero(kind)) return value;  // a zero or an infinity
  const Unpacked x = unpack(value);
  const int scale = x.exponent - kExtendedBias;  // value = significand x 2^(scale - 63)
  if (scale >= 63) return value;                 // a normal: already integral
  if (scale < -1) return zero(x.negative);       // below one half
  const int fractionBits = 63 - scale;           // [1, 64]
  std::uint64_t integer = fractionBits == 64 ? 0 : x.significand >> fractionBits;
  const std::uint64_t fraction = fractionBits == 64 ? x.significand : x.significand & ((1ULL << fractionBits) - 1);
  const std::uint64_t half = 1ULL << (fractionBits - 1);
  if (fraction > half || (fraction == half && (integer & 1) != 0)) ++integer;
  if (integer == 0) return zero(x.negative);
  const SoftExtended magnitude = SoftExtended::fromUint64(integer);
  return x.negative ? -magnitude : magnitude;
}

std::int64_t roundToInt64(SoftExtended value) {
  const Kind kind = kindOf(value);
  if (kind == Kind::kZero) return 0;
  if (!isFiniteNonZero(kind)) return INT64_MIN;
  const SoftExtended integral = roundToIntegral(value);
  if (kindOf(integral) == Kind::kZero) return 0;
  const Unpacked x = unpack(integral);
  const int scale = x.exponent - kExtendedBias;
  // From 2^63 on nothing fits; -2^63 itself is INT64_MIN as well.
  if (scale >= 63) return INT64_MIN;
  const std::uint64_t magnitude = x.significand >> (63 - scale);
  return x.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace tesselink
