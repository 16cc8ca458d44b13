#include "number/extended_format.h"

#include <gtest/gtest.h>

namespace tesselink {
namespace {

// Every kind of pattern, with what the store's readers make of it (classify)
// and what the x87 unit makes of it as an operand (operandKind): they differ
// only on the patterns with a non-zero field and the integer bit clear.
TEST(ExtendedFormat, ClassifiesEveryKindOfPattern) {
  using enum ExtendedKind;
  struct Case {
    const char* what;
    ExtendedBits bits;
    ExtendedKind kind;
    ExtendedKind asOperand;
  };
  const Case cases[] = {
      {"+0", {0, 0}, kZero, kZero},
      {"-0", {0, kExtendedSignBit}, kZero, kZero},
      {"a denormal", {1, 0}, kDenormal, kDenormal},
      {"a pseudo-denormal", {kExtendedIntegerBit | 1, kExtendedSignBit}, kDenormal, kDenormal},
      {"the smallest normal", {kExtendedIntegerBit, 1}, kNormal, kNormal},
      {"1", {kExtendedIntegerBit, kExtendedBias}, kNormal, kNormal},
      {"the largest normal", {~0ULL, kExtendedExponentMask - 1}, kNormal, kNormal},
      {"an unnormal", {kExtendedQuietBit, kExtendedBias}, kNormal, kRefused},
      {"-infinity", {kExtendedIntegerBit, kExtendedSignBit | kExtendedExponentMask}, kInfinity, kInfinity},
      {"a pseudo-infinity", {0, kExtendedExponentMask}, kInfinity, kRefused},
      {"a quiet NaN", {kExtendedIntegerBit | kExtendedQuietBit, kExtendedExponentMask}, kNotANumber, kNotANumber},
      {"a signalling NaN", {kExtendedIntegerBit | 1, kExtendedExponentMask}, kNotANumber, kNotANumber},
      {"a pseudo-NaN", {kExtendedQuietBit, kExtendedExponentMask}, kNotANumber, kRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify(c.bits), c.kind) << c.what;
    EXPECT_EQ(operandKind(c.bits), c.asOperand) << c.what;
  }
}

}  // namespace
}  // namespace tesselink
