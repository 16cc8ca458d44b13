// Extended: the 80-bit double-extended value in which all money arithmetic is
// done (a sign, a 15-bit exponent field biased by 16383 and a 64-bit
// significand with an explicit integer bit; round to nearest, ties to even, in
// every operation).
//
// Where long double is the x87 format it is Extended; elsewhere, or when
// TESSELINK_SOFT_EXTENDED is defined, Extended is SoftExtended, which gives the
// same bits. Code written against Extended uses + - * /, comparisons, integer
// conversions (static_cast<Extended>(i) is exact for every 64-bit integer) and
// the helpers below, which exist for both kinds so that they can be compared.
#ifndef TESSELINK_STORE_EXTENDED_H_
#define TESSELINK_STORE_EXTENDED_H_

#include <cfloat>
#include <cstdint>

#include "store/soft_extended.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define TESSELINK_HAVE_NATIVE_EXTENDED 1
#include <cmath>
#include <cstring>
#endif

namespace tesselink {

#if defined(TESSELINK_HAVE_NATIVE_EXTENDED) && !defined(TESSELINK_SOFT_EXTENDED)
using Extended = long double;
#else
using Extended = SoftExtended;
#endif

// The 80 bits of a value: significand (bit 63 the integer bit), then the sign
// (bit 15) and the exponent field (bits 0..14).
struct ExtendedBits {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

inline constexpr std::uint16_t kExtendedExponentMask = 0x7FFF;
inline constexpr std::uint16_t kExtendedSignBit = 0x8000;
inline constexpr std::uint64_t kExtendedIntegerBit = 0x8000000000000000ULL;
inline constexpr std::uint64_t kExtendedQuietBit = 0x4000000000000000ULL;

// What a pattern holds, judged by its exponent field and its fraction bits
// (the 63 bits below the integer bit) alone:
//   field 0:       kZero when the whole significand is 0, else kDenormal;
//   field 0x7FFF:  kInfinity when the fraction bits are 0, else kNotANumber;
//   anything else: kNormal.
enum class ExtendedKind { kZero, kDenormal, kNormal, kInfinity, kNotANumber };

constexpr int exponentField(ExtendedBits bits) { return bits.signExponent & kExtendedExponentMask; }
constexpr bool signBit(ExtendedBits bits) { return (bits.signExponent & kExtendedSignBit) != 0; }
constexpr ExtendedKind classify(ExtendedBits bits) {
  const int field = exponentField(bits);
  if (field == 0) return bits.significand == 0 ? ExtendedKind::kZero : ExtendedKind::kDenormal;
  if (field == kExtendedExponentMask) {
    return (bits.significand & ~kExtendedIntegerBit) == 0 ? ExtendedKind::kInfinity
                                                          : ExtendedKind::kNotANumber;
  }
  return ExtendedKind::kNormal;
}

// SoftExtended.
inline ExtendedBits extendedBits(SoftExtended value) {
  return {value.significand(), value.signExponent()};
}
inline SoftExtended softExtendedFromBits(ExtendedBits bits) {
  return SoftExtended::fromBits(bits.significand, bits.signExponent);
}

#if defined(TESSELINK_HAVE_NATIVE_EXTENDED)
// long double in the x87 format: the 80 bits are its first 10 bytes.
inline ExtendedBits extendedBits(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  ExtendedBits bits;
  std::memcpy(&bits.significand, bytes, 8);
  std::memcpy(&bits.signExponent, bytes + 8, 2);
  return bits;
}
inline long double nativeExtendedFromBits(ExtendedBits bits) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &bits.significand, 8);
  std::memcpy(bytes + 8, &bits.signExponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
// The nearest integral value, ties to even (the default rounding mode).
inline long double roundToIntegral(long double value) { return std::rint(value); }
// The nearest 64-bit integer, ties to even; INT64_MIN for a not-a-number, an
// infinity, a refused pattern or a value outside the 64-bit range.
inline std::int64_t roundToInt64(long double value) {
  // Every Extended value below 2^63 rounds to at most 2^63 - 1.
  if (!(value >= -0x1p63L && value < 0x1p63L)) return INT64_MIN;
  return std::llrint(value);
}
#endif

// For the selected Extended.
inline Extended extendedFromBits(ExtendedBits bits) {
#if defined(TESSELINK_HAVE_NATIVE_EXTENDED) && !defined(TESSELINK_SOFT_EXTENDED)
  return nativeExtendedFromBits(bits);
#else
  return softExtendedFromBits(bits);
#endif
}
inline Extended extendedFromDouble(double value) {
#if defined(TESSELINK_HAVE_NATIVE_EXTENDED) && !defined(TESSELINK_SOFT_EXTENDED)
  return value;
#else
  return SoftExtended::fromDouble(value);
#endif
}
inline int exponentField(Extended value) { return exponentField(extendedBits(value)); }
inline bool signBit(Extended value) { return signBit(extendedBits(value)); }
inline ExtendedKind classify(Extended value) { return classify(extendedBits(value)); }

// +infinity or -infinity.
inline Extended extendedInfinity(bool negative) {
  return extendedFromBits({kExtendedIntegerBit, static_cast<std::uint16_t>(
                                                    negative ? 0xFFFF : kExtendedExponentMask)});
}
// The positive quiet not-a-number with no payload.
inline Extended extendedQuietNaN() {
  return extendedFromBits({kExtendedIntegerBit | kExtendedQuietBit, kExtendedExponentMask});
}

}  // namespace tesselink

#endif  // TESSELINK_STORE_EXTENDED_H_
