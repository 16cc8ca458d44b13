// SoftExtended: the 80-bit double-extended format computed in software, for
// targets whose long double is not the x87 format (and, by choice, on x86-64
// too, so that both kinds of Extended are built and checked against each other).
//
// A value is the 80-bit pattern itself (number/extended_format.h). Every
// operation gives the very bits that the x87 unit gives with 64-bit precision,
// rounding to nearest, ties to even, and all exceptions masked:
//   - results that overflow become infinities; tiny results become denormals,
//     rounded once at their own precision;
//   - an invalid operation (infinity - infinity, 0 x infinity, 0 / 0,
//     infinity / infinity) gives the indefinite not-a-number, sign set,
//     significand 0xC000000000000000;
//   - a not-a-number operand is passed on quieted (quiet bit 62 set); of two,
//     the one with the larger significand, but a quiet one before a signalling one;
//   - patterns the x87 unit refuses as operands (operandKind's kRefused:
//     unnormals, pseudo-infinities, pseudo-NaNs) make the operation invalid;
//     a pseudo-denormal is taken as the denormal it stands for.
#ifndef TESSELINK_NUMBER_SOFT_EXTENDED_H_
#define TESSELINK_NUMBER_SOFT_EXTENDED_H_

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "number/extended_format.h"

namespace tesselink {

class SoftExtended {
 public:
  // +0.
  constexpr SoftExtended() = default;

  // Every integer of up to 64 bits converts exactly, as it does to long double.
  template <std::integral T>
  constexpr SoftExtended(T value) {  // NOLINT: implicit like long double
    if constexpr (std::is_signed_v<T>) {
      *this = fromInt64(static_cast<std::int64_t>(value));
    } else {
      *this = fromUint64(static_cast<std::uint64_t>(value));
    }
  }
  // No silent truncation of floating-point values: use fromDouble.
  template <std::floating_point T>
  SoftExtended(T) = delete;

  static constexpr SoftExtended fromBits(std::uint64_t significand, std::uint16_t signExponent) {
    SoftExtended value;
    value.significand_ = significand;
    value.signExponent_ = signExponent;
    return value;
  }
  // Exact: every double is an Extended value.
  static SoftExtended fromDouble(double value);
  static constexpr SoftExtended fromUint64(std::uint64_t value) {
    if (value == 0) return SoftExtended();
    const int shift = std::countl_zero(value);
    return fromBits(value << shift, static_cast<std::uint16_t>(kExtendedBias + 63 - shift));
  }
  static constexpr SoftExtended fromInt64(std::int64_t value) {
    // The magnitude of INT64_MIN is 2^63, which std::uint64_t holds.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    SoftExtended result = fromUint64(magnitude);
    if (value < 0) result.signExponent_ |= kExtendedSignBit;
    return result;
  }

  constexpr std::uint64_t significand() const { return significand_; }
  constexpr std::uint16_t signExponent() const { return signExponent_; }

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  // Flips the sign bit only, whatever the value (as the x87 unit's fchs).
  SoftExtended operator-() const { return fromBits(significand_, signExponent_ ^ kExtendedSignBit); }
  SoftExtended operator+() const { return *this; }
  SoftExtended& operator+=(SoftExtended other) { return *this = *this + other; }
  SoftExtended& operator-=(SoftExtended other) { return *this = *this - other; }
  SoftExtended& operator*=(SoftExtended other) { return *this = *this * other; }
  SoftExtended& operator/=(SoftExtended other) { return *this = *this / other; }

  // IEEE comparison: not-a-numbers and refused patterns are unordered, and
  // -0 equals +0.
  friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b);
  friend bool operator==(SoftExtended a, SoftExtended b) { return (a <=> b) == 0; }

 private:
  std::uint64_t significand_ = 0;
  std::uint16_t signExponent_ = 0;
};

constexpr ExtendedBits extendedBits(SoftExtended value) { return {value.significand(), value.signExponent()}; }
constexpr SoftExtended softExtendedFromBits(ExtendedBits bits) {
  return SoftExtended::fromBits(bits.significand, bits.signExponent);
}

// The nearest integral value, ties to even, keeping the sign of a zero result.
SoftExtended roundToIntegral(SoftExtended value);

// The nearest 64-bit integer, ties to even. A not-a-number, an infinity, a
// refused pattern or a value that rounds outside the 64-bit range gives
// INT64_MIN, the x87 unit's "integer indefinite".
std::int64_t roundToInt64(SoftExtended value);

}  // namespace tesselink

#endif  // TESSELINK_NUMBER_SOFT_EXTENDED_H_
