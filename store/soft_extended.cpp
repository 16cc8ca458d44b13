/*
 * Computes with 80-bit extended numbers in integer arithmetic alone, rounding to nearest with ties
 * to even. An arithmetic operator first sorts its operands with kindOf and answers refused,
 * not-a-number, infinite and zero ones by rule. Finite operands are then unpacked to a common
 * normalized form, combined exactly or with a sticky bit in a 128-bit Wide, and rounded once by
 * roundAndPack. Refused operands must be tested before not-a-numbers, because propagateNaN does
 * not expect them. Comparison and the conversions to integers use the same kinds and the same
 * unpacked form.
 */
#include "store/soft_extended.h"

#include <bit>
#include <cstring>

namespace tesselink {
namespace {

constexpr int kBias = 16383;
constexpr int kMaxField = 0x7FFF;
constexpr std::uint16_t kSign = 0x8000;
// The format stores the leading 1 of the significand explicitly, unlike a double, so it can
// disagree with the exponent; kindOf checks for that.
constexpr std::uint64_t kIntegerBit = 0x8000000000000000ULL;
constexpr std::uint64_t kQuietBit = 0x4000000000000000ULL;

// A 128-bit unsigned working significand.
struct Wide {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

bool isZero(Wide value) { return (value.high | value.low) == 0; }

int leadingZeros(Wide value) {
  return value.high != 0 ? std::countl_zero(value.high) : 64 + std::countl_zero(value.low);
}

// REQUIRES: 0 <= count < 128.
Wide shiftLeft(Wide value, int count) {
  // Returned early because the last line would otherwise shift a 64-bit word by 64, which is
  // undefined.
  if (count == 0) return value;
  if (count >= 64) return {value.low << (count - 64), 0};
  return {(value.high << count) | (value.low >> (64 - count)), value.low << count};
}

// Shifts right by any count >= 0, OR-ing every bit shifted out into bit 0, so
// that rounding further up still sees that the value was inexact.
Wide shiftRightSticky(Wide value, int count) {
  if (count == 0) return value;
  if (count >= 128) return {0, isZero(value) ? 0U : 1U};
  Wide result;
  std::uint64_t lost;
  if (count >= 64) {
    result = {0, count == 64 ? value.high : value.high >> (count - 64)};
    // The bits lost are the whole low word and the low count - 64 bits of high. At exactly 64 none
    // of high is lost, and the shift by 128 - count would be undefined.
    lost = value.low | (count == 64 ? 0 : value.high << (128 - count));
  } else {
    result = {value.high >> count, (value.low >> count) | (value.high << (64 - count))};
    lost = value.low << (64 - count);
  }
  if (lost != 0) result.low |= 1;
  return result;
}

Wide add(Wide a, Wide b) {
  const std::uint64_t low = a.low + b.low;
  // Unsigned addition wraps, so a low sum smaller than one of its terms means a carry into the
  // high word.
  return {a.high + b.high + (low < a.low ? 1U : 0U), low};
}

// REQUIRES: a >= b.
Wide subtract(Wide a, Wide b) {
  // A borrow is taken from the high word exactly when a.low is smaller than b.low.
  return {a.high - b.high - (a.low < b.low ? 1U : 0U), a.low - b.low};
}

// Builds the full 128-bit product from four products of 32-bit halves, with nothing lost.
Wide multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & 0xFFFFFFFFU, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFU, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t highHigh = aHigh * bHigh;
  // Each partial product is below 2^64; the middle sum needs one carry more.
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFU) + (highLow & 0xFFFFFFFFU);
  return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & 0xFFFFFFFFU)};
}

// kFinite covers denormals as well as normals. kRefused is an encoding with a non-zero exponent
// field but no integer bit, which the arithmetic answers with the indefinite not-a-number.
enum class Kind { kZero, kFinite, kInfinity, kNotANumber, kRefused };

Kind kindOf(SoftExtended value) {
  const int field = value.signExponent() & kMaxField;
  const std::uint64_t significand = value.significand();
  // Field 0 is judged before the integer bit, since denormals rightly lack that bit.
  if (field == 0) return significand == 0 ? Kind::kZero : Kind::kFinite;
  if ((significand & kIntegerBit) == 0) return Kind::kRefused;
  if (field == kMaxField) {
    return (significand & ~kIntegerBit) == 0 ? Kind::kInfinity : Kind::kNotANumber;
  }
  return Kind::kFinite;
}

bool isNegative(SoftExtended value) { return (value.signExponent() & kSign) != 0; }

// A finite non-zero value as significand x 2^(exponent - 16383 - 63) with the
// significand's bit 63 set; exponent falls below 1 for denormals.
struct Unpacked {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

// REQUIRES: the value is of kind kFinite; a zero significand would be shifted by 64. Field 0 has
// the same scale as field 1, so the smallest denormal (significand 1) gets shift 63 and exponent 1
// - 63 = -62.
Unpacked unpack(SoftExtended value) {
  const int field = value.signExponent() & kMaxField;
  const std::uint64_t significand = value.significand();
  const int shift = std::countl_zero(significand);
  return {isNegative(value), (field == 0 ? 1 : field) - shift, significand << shift};
}

SoftExtended zero(bool negative) { return SoftExtended::fromBits(0, negative ? kSign : 0); }

SoftExtended infinity(bool negative) {
  return SoftExtended::fromBits(kIntegerBit, static_cast<std::uint16_t>(kMaxField | (negative ? kSign : 0)));
}

// The x87 unit's answer to an invalid operation.
SoftExtended indefinite() { return SoftExtended::fromBits(kIntegerBit | kQuietBit, kSign | kMaxField); }

// Keeps the sign and the other significand bits, so the not-a-number stays recognizable.
SoftExtended quieted(SoftExtended value) {
  return SoftExtended::fromBits(value.significand() | kQuietBit, value.signExponent());
}

// REQUIRES: at least one of a, b is a not-a-number and neither is refused.
SoftExtended propagateNaN(SoftExtended a, Kind kindA, SoftExtended b, Kind kindB) {
  if (kindA != Kind::kNotANumber) return quieted(b);
  if (kindB != Kind::kNotANumber) return quieted(a);
  const bool quietA = (a.significand() & kQuietBit) != 0;
  const bool quietB = (b.significand() & kQuietBit) != 0;
  // With one quiet and one signalling operand the quiet one is taken, whatever their significands;
  // only operands alike in this are compared by significand.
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
  // With the top bit at bit 127, the high word is the 64-bit result and the low word is what
  // rounding decides on.
  significand = shiftLeft(significand, shift);
  exponent -= shift;
  bool denormal = false;
  if (exponent < 1) {
    // Below the normal range the result keeps the exponent of the smallest
    // normal and loses bits of precision: shifted once, rounded once.
    significand = shiftRightSticky(significand, 1 - exponent);
    exponent = 1;
    denormal = true;
  }
  std::uint64_t result = significand.high;
  const std::uint64_t rest = significand.low;
  // kIntegerBit is half a unit of the result here: above it rounds up, and exactly on it rounds up
  // only an odd result.
  if (rest > kIntegerBit || (rest == kIntegerBit && (result & 1) != 0)) {
    ++result;
    // An all-ones significand has wrapped to 0 and stands for 2^64, which is 2^63 with the
    // exponent one higher. A denormal cannot get here, as its shift left bit 63 clear.
    if (result == 0) {
      result = kIntegerBit;
      ++exponent;
    }
  }
  const std::uint16_t sign = negative ? kSign : 0;
  if (denormal) {
    // Rounding up may have reached the smallest normal.
    return SoftExtended::fromBits(result, static_cast<std::uint16_t>(sign | ((result & kIntegerBit) ? 1 : 0)));
  }
  // Tested after rounding, because the carry above may be what takes the exponent out of range.
  if (exponent >= kMaxField) return infinity(negative);
  return SoftExtended::fromBits(result, static_cast<std::uint16_t>(sign | exponent));
}

// Serves both + and -: negateB turns the sign of b for a subtraction. The turned sign is used only
// after the not-a-number case, so such an operand keeps its own sign.
SoftExtended addMagnitudes(SoftExtended a, SoftExtended b, bool negateB) {
  const Kind kindA = kindOf(a), kindB = kindOf(b);
  if (kindA == Kind::kRefused || kindB == Kind::kRefused) return indefinite();
  if (kindA == Kind::kNotANumber || kindB == Kind::kNotANumber) return propagateNaN(a, kindA, b, kindB);
  const bool negativeA = isNegative(a);
  const bool negativeB = isNegative(b) != negateB;
  if (kindA == Kind::kInfinity || kindB == Kind::kInfinity) {
    // Infinities of opposite sign have no meaningful sum.
    if (kindA == Kind::kInfinity && kindB == Kind::kInfinity && negativeA != negativeB) return indefinite();
    return infinity(kindA == Kind::kInfinity ? negativeA : negativeB);
  }
  // The sum of two zeros is negative only when both are: -0 + -0 gives -0, while -0 + +0 gives +0.
  if (kindA == Kind::kZero && kindB == Kind::kZero) return zero(negativeA && negativeB);
  // The significand is placed at bits 126..63, one below the top, so the exponent is raised by one
  // to keep the value.
  if (kindB == Kind::kZero) return roundAndPack(negativeA, unpack(a).exponent + 1, shiftLeft({0, unpack(a).significand}, 63));
  if (kindA == Kind::kZero) return roundAndPack(negativeB, unpack(b).exponent + 1, shiftLeft({0, unpack(b).significand}, 63));

  Unpacked x = unpack(a), y = unpack(b);
  x.negative = negativeA;
  y.negative = negativeB;
  // Putting the larger magnitude in x meets the precondition of subtract and makes the sign of x
  // the sign of the result.
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    const Unpacked larger = y;
    y = x;
    x = larger;
  }
  // Both significands sit at bits 126..63, leaving room for the carry.
  const Wide larger = shiftLeft({0, x.significand}, 63);
  // The 63 zero bits below the significand absorb an exponent difference up to 63 without loss. At
  // 70 the lowest 7 bits fall off and survive only as the sticky bit, far below the place where
  // rounding looks.
  const Wide smaller = shiftRightSticky(shiftLeft({0, y.significand}, 63), x.exponent - y.exponent);
  if (x.negative == y.negative) return roundAndPack(x.negative, x.exponent + 1, add(larger, smaller));
  const Wide difference = subtract(larger, smaller);
  // Equal magnitudes of opposite sign give +0, whichever operand was negative.
  if (isZero(difference)) return zero(false);
  return roundAndPack(x.negative, x.exponent + 1, difference);
}

}  // namespace

SoftExtended SoftExtended::fromDouble(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint16_t sign = (bits >> 63) != 0 ? kSign : 0;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFULL;
  // An infinity has fraction 0 and comes out as the integer bit alone, which is the pattern kindOf
  // looks for.
  if (field == 0x7FF) {
    // A signalling not-a-number comes out quieted, as the x87 load gives it.
    const std::uint64_t significand = kIntegerBit | (fraction << 11) | (fraction != 0 ? kQuietBit : 0);
    return fromBits(significand, static_cast<std::uint16_t>(sign | kMaxField));
  }
  if (field == 0 && fraction == 0) return fromBits(0, sign);
  // value = (integer bit + fraction) x 2^(field - 1023 - 52), or for a
  // denormal fraction x 2^(1 - 1023 - 52).
  std::uint64_t significand = field == 0 ? fraction : (fraction | (1ULL << 52));
  int exponent = (field == 0 ? 1 : field) - 1023 + kBias;
  const int shift = std::countl_zero(significand);
  significand <<= shift;
  // A normal double has its top bit at bit 52, so shift is 11 and the exponent stays: 1.0 gives
  // 16383. The smallest denormal, 2^-1074, has shift 63 and gives 15361 - 52 = 15309, still a
  // normal here, so nothing is ever rounded.
  exponent -= shift - 11;
  return fromBits(significand, static_cast<std::uint16_t>(sign | exponent));
}

SoftExtended operator+(SoftExtended a, SoftExtended b) { return addMagnitudes(a, b, false); }

SoftExtended operator-(SoftExtended a, SoftExtended b) { return addMagnitudes(a, b, true); }

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  const Kind kindA = kindOf(a), kindB = kindOf(b);
  if (kindA == Kind::kRefused || kindB == Kind::kRefused) return indefinite();
  if (kindA == Kind::kNotANumber || kindB == Kind::kNotANumber) return propagateNaN(a, kindA, b, kindB);
  const bool negative = isNegative(a) != isNegative(b);
  if (kindA == Kind::kInfinity || kindB == Kind::kInfinity) {
    // Zero times infinity is invalid, so it must be caught before the infinite result.
    if (kindA == Kind::kZero || kindB == Kind::kZero) return indefinite();
    return infinity(negative);
  }
  if (kindA == Kind::kZero || kindB == Kind::kZero) return zero(negative);
  const Unpacked x = unpack(a), y = unpack(b);
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
  return roundAndPack(negative, x.exponent + y.exponent - kBias + 1, multiply(x.significand, y.significand));
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  const Kind kindA = kindOf(a), kindB = kindOf(b);
  if (kindA == Kind::kRefused || kindB == Kind::kRefused) return indefinite();
  if (kindA == Kind::kNotANumber || kindB == Kind::kNotANumber) return propagateNaN(a, kindA, b, kindB);
  const bool negative = isNegative(a) != isNegative(b);
  if (kindA == Kind::kInfinity) return kindB == Kind::kInfinity ? indefinite() : infinity(negative);
  if (kindB == Kind::kInfinity) return zero(negative);
  // A finite non-zero dividend over zero gives a signed infinity; only 0 / 0 is invalid.
  if (kindB == Kind::kZero) return kindA == Kind::kZero ? indefinite() : infinity(negative);
  if (kindA == Kind::kZero) return zero(negative);
  const Unpacked x = unpack(a), y = unpack(b);
  // Long division, one quotient bit per step. The dividend is doubled first
  // when it is the smaller, so the quotient lies in [1, 2): 64 bits, then a
  // guard bit, then whether any remainder is left.
  int exponent = x.exponent - y.exponent + kBias;
  std::uint64_t remainder = x.significand;
  // After a subtraction the remainder is below the divisor, but doubled it may need 65 bits.
  bool carry = false;  // the remainder's 65th bit
  const auto shiftRemainder = [&] {
    carry = (remainder & kIntegerBit) != 0;
    remainder <<= 1;
  };
  const auto quotientBit = [&] {
    const bool bit = carry || remainder >= y.significand;
    if (bit) remainder -= y.significand;  // modulo 2^64, taking the carry away
    return bit;
  };
  // For 1 / 3 the exponent starts at 16382. The dividend's significand 2^63 is below 3 x 2^62, so
  // it is doubled and the exponent becomes 16381, a quotient of 1.33... times 2^-2.
  if (remainder < y.significand) {
    shiftRemainder();
    --exponent;
  }
  std::uint64_t quotient = 0;
  for (int step = 0; step < 64; ++step) {
    quotient = (quotient << 1) | (quotientBit() ? 1U : 0U);
    shiftRemainder();
  }
  const bool guard = quotientBit();
  // The guard bit lands on the half-unit place and the remainder on bit 0, so roundAndPack can
  // tell a tie from a quotient just above it.
  const Wide significand = {quotient, (guard ? kIntegerBit : 0) | (remainder != 0 ? 1U : 0U)};
  return roundAndPack(negative, exponent, significand);
}

std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
  const Kind kindA = kindOf(a), kindB = kindOf(b);
  if (kindA == Kind::kRefused || kindB == Kind::kRefused || kindA == Kind::kNotANumber ||
      kindB == Kind::kNotANumber) {
    return std::partial_ordering::unordered;
  }
  // The sign (-1, 0, +1) and, for equal signs, the magnitudes.
  const auto signOf = [](SoftExtended value, Kind kind) { return kind == Kind::kZero ? 0 : isNegative(value) ? -1 : 1; };
  const int signA = signOf(a, kindA), signB = signOf(b, kindB);
  if (signA != signB) return signA < signB ? std::partial_ordering::less : std::partial_ordering::greater;
  if (signA == 0) return std::partial_ordering::equivalent;
  const auto magnitude = [](SoftExtended value, Kind kind) {
    // The exponent lies above that of any finite value, so infinity compares as the largest
    // magnitude and equal to itself.
    if (kind == Kind::kInfinity) return Unpacked{false, kMaxField + 64, kIntegerBit};
    return unpack(value);
  };
  const Unpacked x = magnitude(a, kindA), y = magnitude(b, kindB);
  std::partial_ordering order = std::partial_ordering::equivalent;
  // Significands are normalized, for denormals too, so the exponents decide first and significands
  // matter only when these agree.
  if (x.exponent != y.exponent) {
    order = x.exponent < y.exponent ? std::partial_ordering::less : std::partial_ordering::greater;
  } else if (x.significand != y.significand) {
    order = x.significand < y.significand ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  // Among negatives the larger magnitude is the smaller number: -2 is less than -1.
  if (signA < 0 && order != std::partial_ordering::equivalent) {
    order = order == std::partial_ordering::less ? std::partial_ordering::greater : std::partial_ordering::less;
  }
  return order;
}

SoftExtended roundToIntegral(SoftExtended value) {
  const Kind kind = kindOf(value);
  if (kind == Kind::kRefused) return indefinite();
  if (kind == Kind::kNotANumber) return quieted(value);
  if (kind != Kind::kFinite) return value;
  const Unpacked x = unpack(value);
  const int scale = x.exponent - kBias;  // value = significand x 2^(scale - 63)
  if (scale >= 63) return value;  // a normal: already integral
  if (scale < -1) return zero(x.negative);  // below one half
  // It is 64 for values in [0.5, 1), where the whole significand is fraction; the shifts below
  // treat that count apart because shifting by 64 is undefined.
  const int fractionBits = 63 - scale;      // [1, 64]
  std::uint64_t integer = fractionBits == 64 ? 0 : x.significand >> fractionBits;
  const std::uint64_t fraction =
      fractionBits == 64 ? x.significand : x.significand & ((1ULL << fractionBits) - 1);
  const std::uint64_t half = 1ULL << (fractionBits - 1);
  // 2.5 has integer 2 and a fraction of exactly half, so it stays 2; 3.5 has the odd integer 3 and
  // goes to 4. 0.5 goes to 0, and 0.75 to 1.
  if (fraction > half || (fraction == half && (integer & 1) != 0)) ++integer;
  // The sign is kept even when nothing else is left: -0.5 gives -0.
  if (integer == 0) return zero(x.negative);
  const SoftExtended magnitude = SoftExtended::fromUint64(integer);
  return x.negative ? -magnitude : magnitude;
}

std::int64_t roundToInt64(SoftExtended value) {
  const Kind kind = kindOf(value);
  if (kind == Kind::kZero) return 0;
  // Infinities, not-a-numbers and refused encodings share INT64_MIN with values out of range, so a
  // caller cannot tell these apart by the result.
  if (kind != Kind::kFinite) return INT64_MIN;
  const SoftExtended integral = roundToIntegral(value);
  // A value such as 0.3 is finite but rounds to zero, which unpack cannot take.
  if (kindOf(integral) == Kind::kZero) return 0;
  const Unpacked x = unpack(integral);
  const int scale = x.exponent - kBias;
  // From 2^63 on nothing fits; -2^63 itself is INT64_MIN as well.
  if (scale >= 63) return INT64_MIN;
  // The scale is now in [0, 62] and the value integral, so the bits shifted out are all zero.
  const std::uint64_t magnitude = x.significand >> (63 - scale);
  return x.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace tesselink
