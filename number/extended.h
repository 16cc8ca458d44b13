// Extended: the 80-bit double-extended value in which all money arithmetic is
// done (the format of number/extended_format.h; round to nearest, ties to even,
// in every operation).
//
// Where long double is the x87 format it is Extended; elsewhere, or when
// TESSELINK_SOFT_EXTENDED is defined, Extended is SoftExtended, which gives the
// same bits. Code written against Extended uses + - * /, comparisons, integer
// conversions (static_cast<Extended>(i) is exact for every 64-bit integer) and
// the helpers below, which exist for both kinds so that they can be compared.
#ifndef TESSELINK_NUMBER_EXTENDED_H_
#define TESSELINK_NUMBER_EXTENDED_H_

#include <cfloat>
#include <cstdint>

#include "number/extended_format.h"
#include "number/soft_extended.h"

// The one switch between the two kinds; everything else asks these two
// macros, each always defined as 0 or 1, with #if:
//   TESSELINK_HAVE_NATIVE_EXTENDED  long double is the x87 format here, so the
//                                   native kind exists to be used or compared with;
//   TESSELINK_EXTENDED_IS_NATIVE    Extended is long double (the native kind
//                                   exists and TESSELINK_SOFT_EXTENDED is not
//                                   defined), else SoftExtended.
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define TESSELINK_HAVE_NATIVE_EXTENDED 1
#include <cmath>
#include <cstring>
#else
#define TESSELINK_HAVE_NATIVE_EXTENDED 0
#endif
#if TESSELINK_HAVE_NATIVE_EXTENDED && !defined(TESSELINK_SOFT_EXTENDED)
#define TESSELINK_EXTENDED_IS_NATIVE 1
#else
#define TESSELINK_EXTENDED_IS_NATIVE 0
#endif

namespace tesselink {

#if TESSELINK_HAVE_NATIVE_EXTENDED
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

// The selected Extended, made from its bits and (exactly) from a double.
#if TESSELINK_EXTENDED_IS_NATIVE
using Extended = long double;
inline Extended extendedFromBits(ExtendedBits bits) { return nativeExtendedFromBits(bits); }
inline Extended extendedFromDouble(double value) { return value; }
#else
using Extended = SoftExtended;
inline Extended extendedFromBits(ExtendedBits bits) { return softExtendedFromBits(bits); }
inline Extended extendedFromDouble(double value) { return SoftExtended::fromDouble(value); }
#endif

inline int exponentField(Extended value) { return exponentField(extendedBits(value)); }
inline bool signBit(Extended value) { return signBit(extendedBits(value)); }
inline ExtendedKind classify(Extended value) { return classify(extendedBits(value)); }

// +infinity or -infinity.
inline Extended extendedInfinity(bool negative) {
  const std::uint16_t sign = negative ? kExtendedSignBit : 0;
  return extendedFromBits({kExtendedIntegerBit, static_cast<std::uint16_t>(sign | kExtendedExponentMask)});
}
// The positive quiet not-a-number with no payload.
inline Extended extendedQuietNaN() {
  return extendedFromBits({kExtendedIntegerBit | kExtendedQuietBit, kExtendedExponentMask});
}

}  // namespace tesselink

#endif  // TESSELINK_NUMBER_EXTENDED_H_
