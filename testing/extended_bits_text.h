// Test support: an Extended's bit pattern as text, "SSSS:MMMMMMMMMMMMMMMM"
// (the sign-and-exponent word, then the significand, in hexadecimal), so
// that a failed comparison shows the exact value, not a rounded decimal.
#ifndef TESSELINK_TESTING_EXTENDED_BITS_TEXT_H_
#define TESSELINK_TESTING_EXTENDED_BITS_TEXT_H_

#include <cstdio>
#include <string>

#include "number/extended.h"

namespace tesselink::testing {

inline std::string bitsText(ExtendedBits bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", bits.signExponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_EXTENDED_BITS_TEXT_H_
