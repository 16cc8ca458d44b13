// The 80-bit double-extended format of every Extended value, native or
// software, and what a pattern of it holds.
//
//   bits 0..63   significand: bit 63 the explicit integer bit, bit 62 the
//                quiet bit of a not-a-number, bits 0..62 the fraction bits
//   bits 64..78  exponent field, biased by 16383
//   bit 79       sign
//
// A value is significand x 2^(field - 16383 - 63); field 0 holds zeros and
// denormals (read as field 1), field 0x7FFF infinities and not-a-numbers.
// Kept in memory as ExtendedBits: the significand, then the sign and the
// exponent field together in one 16-bit word (sign in bit 15), as the x87
// unit stores them.
#ifndef TESSELINK_NUMBER_EXTENDED_FORMAT_H_
#define TESSELINK_NUMBER_EXTENDED_FORMAT_H_

#include <cstdint>

namespace tesselink {

struct ExtendedBits {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

inline constexpr int kExtendedBias = 16383;
inline constexpr std::uint16_t kExtendedExponentMask = 0x7FFF;  // also the field of infinities and NaNs
inline constexpr std::uint16_t kExtendedSignBit = 0x8000;
inline constexpr std::uint64_t kExtendedIntegerBit = 0x8000000000000000ULL;
inline constexpr std::uint64_t kExtendedQuietBit = 0x4000000000000000ULL;

// What a pattern holds. classify judges by the exponent field and the
// fraction bits alone:
//   field 0:       kZero when the whole significand is 0, else kDenormal;
//   field 0x7FFF:  kInfinity when the fraction bits are 0, else kNotANumber;
//   anything else: kNormal.
// It never gives kRefused; operandKind does (see there).
enum class ExtendedKind { kZero, kDenormal, kNormal, kInfinity, kNotANumber, kRefused };

constexpr int exponentField(ExtendedBits bits) { return bits.signExponent & kExtendedExponentMask; }
constexpr bool signBit(ExtendedBits bits) { return (bits.signExponent & kExtendedSignBit) != 0; }
constexpr ExtendedKind classify(ExtendedBits bits) {
  const int field = exponentField(bits);
  if (field == 0) return bits.significand == 0 ? ExtendedKind::kZero : ExtendedKind::kDenormal;
  if (field == kExtendedExponentMask) {
    return (bits.significand & ~kExtendedIntegerBit) == 0 ? ExtendedKind::kInfinity : ExtendedKind::kNotANumber;
  }
  return ExtendedKind::kNormal;
}

// What the x87 unit takes a pattern for as an operand: as classify, except
// that an exponent field other than 0 with the integer bit clear (an
// unnormal, a pseudo-infinity or a pseudo-NaN) is kRefused, which makes any
// operation on it invalid. Field 0 with the integer bit set (a
// pseudo-denormal) stays the kDenormal it stands for.
constexpr ExtendedKind operandKind(ExtendedBits bits) {
  if (exponentField(bits) != 0 && (bits.significand & kExtendedIntegerBit) == 0) return ExtendedKind::kRefused;
  return classify(bits);
}

}  // namespace tesselink

#endif  // TESSELINK_NUMBER_EXTENDED_FORMAT_H_
