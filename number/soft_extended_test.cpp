/*
 * Checks the software 80-bit float in two ways: against a table of results written out as bits,
 * and, where long double is the x87 format, against the same operations done natively. Values are
 * built from raw sign-exponent and significand words and compared as text made from their bits, so
 * a wrong zero sign or NaN payload counts as a mismatch. In the differential half, generated bit
 * patterns are loaded into both types and each pair of results is compared. Elsewhere that half
 * shrinks to a compile-time type check and a skipped test.
 */
#include "number/soft_extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "number/extended.h"
#include "testing/extended_bits_text.h"
#include "testing/extended_operands.h"

namespace tesselink {
namespace {

std::string show(ExtendedBits bits) { return testing::bitsText(bits); }

// Takes the sign and exponent word first, the reverse of fromBits and of the ExtendedBits
// initializers below, which put the significand first.
SoftExtended soft(std::uint16_t signExponent, std::uint64_t significand) {
  return SoftExtended::fromBits(significand, signExponent);
}

// The format stores the leading 1 of the significand explicitly, in bit 63. With exponent word
// 0x3FFF this is 1.0; other exponent words make it a bare power of two.
constexpr std::uint64_t kOne = 0x8000000000000000ULL;
// Bit 63 plus bit 62, the bit that marks a NaN as quiet. With the word 0xFFFF it forms the NaN
// that invalid operations produce.
constexpr std::uint64_t kIndefinite = 0xC000000000000000ULL;

enum class Op { kAdd, kSubtract, kMultiply, kDivide };

SoftExtended apply(Op op, SoftExtended a, SoftExtended b) {
  switch (op) {
    case Op::kAdd: return a + b;
    case Op::kSubtract: return a - b;
    case Op::kMultiply: return a * b;
    // Division leaves the switch so that the function ends in a return on every path.
    case Op::kDivide: break;
  }
  return a / b;
}

// Cases whose bits are known without the x87 unit at hand.
TEST(SoftExtended, RoundsTiesToEvenAndHandlesTheEdgesOfTheFormat) {
  struct Case {
    const char* what;
    Op op;
    SoftExtended a, b;
    ExtendedBits expected;
  };
  // 0x403E - 0x3FFF = 63. At this size the last significand bit is worth exactly 1, so adding 0.5
  // is a tie.
  const SoftExtended two63 = soft(0x403E, kOne);  // 2^63
  const SoftExtended half = soft(0x3FFE, kOne);   // 0.5
  // 1 + 2^-63, the next value above 1.
  const SoftExtended oneAndHalfUlp = soft(0x3FFF, kOne | 1);
  const SoftExtended smallestNormal = soft(0x0001, kOne);
  const SoftExtended largest = soft(0x7FFE, ~0ULL);
  const SoftExtended infinity = soft(0x7FFF, kOne);
  const SoftExtended quietNaN = soft(0x7FFF, kIndefinite | 5);
  // Bit 62 is clear, which makes it signalling. Its sign and payload differ from those of
  // quietNaN, so the result shows which operand was passed on.
  const SoftExtended signallingNaN = soft(0xFFFF, kOne | 9);
  // The ties show the even rule in both directions: the smallest denormal times 0.5 is half a unit
  // and goes to 0, while three of them give 1.5 units and go to 2. For 1 / 3 the significand is an
  // endless run of 0xA digits, whose remainder is above one half, so the last digit becomes B.
  const Case cases[] = {
      {"2^63 + 0.5 ties down to even", Op::kAdd, two63, half, {kOne, 0x403E}},
      {"2^63 + 1 + 0.5 ties up to even", Op::kAdd, two63 + SoftExtended(1), half, {kOne | 2, 0x403E}},
      {"x - x is +0", Op::kSubtract, oneAndHalfUlp, oneAndHalfUlp, {0, 0}},
      {"-0 + -0 is -0", Op::kAdd, soft(0x8000, 0), soft(0x8000, 0), {0, 0x8000}},
      {"1 / 3", Op::kDivide, SoftExtended(1), SoftExtended(3), {0xAAAAAAAAAAAAAAABULL, 0x3FFD}},
      {"half the smallest normal is a denormal", Op::kMultiply, smallestNormal, half, {kOne >> 1, 0}},
      {"the smallest denormal halved ties to 0", Op::kMultiply, soft(0, 1), half, {0, 0}},
      {"three smallest denormals halved tie to 2", Op::kMultiply, soft(0, 3), half, {2, 0}},
      {"overflow gives infinity", Op::kAdd, largest, largest, {kOne, 0x7FFF}},
      {"1 / 0 is infinity", Op::kDivide, SoftExtended(1), SoftExtended(0), {kOne, 0x7FFF}},
      {"inf - inf is the indefinite", Op::kSubtract, infinity, infinity, {kIndefinite, 0xFFFF}},
      {"0 x inf is the indefinite", Op::kMultiply, SoftExtended(0), infinity, {kIndefinite, 0xFFFF}},
      {"0 / 0 is the indefinite", Op::kDivide, SoftExtended(0), SoftExtended(0), {kIndefinite, 0xFFFF}},
      {"a quiet NaN wins over a signalling one", Op::kAdd, signallingNaN, quietNaN, {kIndefinite | 5, 0x7FFF}},
      {"a signalling NaN comes out quieted", Op::kMultiply, signallingNaN, SoftExtended(2), {kIndefinite | 9, 0xFFFF}},
      {"an unnormal is refused", Op::kAdd, soft(0x3FFF, 0x4000000000000000ULL), SoftExtended(1), {kIndefinite, 0xFFFF}},
      {"a pseudo-denormal reads as its value", Op::kAdd, soft(0, kOne), soft(0, 0), {kOne, 0x0001}},
  };
  for (const Case& c : cases) {
    // Comparing the values themselves would not do: -0 equals +0, and a NaN equals nothing, itself
    // included.
    EXPECT_EQ(show(extendedBits(apply(c.op, c.a, c.b))), show(c.expected)) << c.what;
  }
  // 0xA000000000000000 is 1.25 and exponent 0x4000 doubles it. 2.5 lies midway between 2 and 3,
  // and the even one is taken.
  EXPECT_EQ(roundToInt64(soft(0x4000, 0xA000000000000000ULL)), 2) << "2.5";
  EXPECT_EQ(roundToInt64(soft(0xC000, 0xE000000000000000ULL)), -4) << "-3.5";
  // INT64_MAX is 2^63 - 1, so this is the first positive value out of range. The NaN below yields
  // the same INT64_MIN.
  EXPECT_EQ(roundToInt64(soft(0x403E, kOne)), INT64_MIN) << "2^63 does not fit";
  EXPECT_EQ(roundToInt64(quietNaN), INT64_MIN);
  EXPECT_EQ(show(extendedBits(roundToIntegral(soft(0xBFFD, kOne)))), show({0, 0x8000})) << "-0.25";
  // Widening is exact: the double's 53 bits fill the top of the significand and the low 11 stay
  // zero, so the error of 0.1 as a double is kept instead of being rounded anew to 64 bits.
  EXPECT_EQ(show(extendedBits(SoftExtended::fromDouble(0.1))), show({0xCCCCCCCCCCCCD000ULL, 0x3FFB}));
  EXPECT_TRUE(SoftExtended(-1) < SoftExtended(0));
  EXPECT_TRUE(soft(0, 0) == soft(0x8000, 0));
  EXPECT_FALSE(quietNaN == quietNaN);
}

#if TESSELINK_HAVE_NATIVE_EXTENDED

// Each operation on 100,000 operands or pairs, against the x87 unit; every bit
// must agree, not-a-number payloads and signs included.
constexpr int kDifferentialCount = 100000;

using SoftBinary = SoftExtended (*)(SoftExtended, SoftExtended);
using NativeBinary = long double (*)(long double, long double);

// Runs both functions on the same bit patterns, drawn from a generator started with seed, and
// compares the results as bits.
void expectSameBinary(const char* name, std::uint64_t seed, SoftBinary softOp, NativeBinary nativeOp) {
  ExtendedOperands operands(seed);
  int differences = 0;
  for (int i = 0; i < kDifferentialCount; ++i) {
    const auto [a, b] = operands.nextPair();
    const ExtendedBits expected = extendedBits(nativeOp(nativeExtendedFromBits(a), nativeExtendedFromBits(b)));
    const ExtendedBits actual = extendedBits(softOp(softExtendedFromBits(a), softExtendedFromBits(b)));
    // The count is raised for every mismatch, but only the first five are printed; the check after
    // the loop reports the total.
    if (actual != expected && ++differences <= 5) {
      ADD_FAILURE() << name << " " << show(a) << " " << show(b) << ": soft " << show(actual) << ", x87 "
                    << show(expected);
    }
  }
  EXPECT_EQ(differences, 0) << name;
}

// Each operator has its own seed. The lambdas capture nothing, which is what lets them convert to
// the plain function pointers expected here.
TEST(SoftExtended, ArithmeticMatchesTheX87Unit) {
  expectSameBinary(
      "+", 1, [](SoftExtended a, SoftExtended b) { return a + b; }, [](long double a, long double b) { return a + b; });
  expectSameBinary(
      "-", 2, [](SoftExtended a, SoftExtended b) { return a - b; }, [](long double a, long double b) { return a - b; });
  expectSameBinary(
      "*", 3, [](SoftExtended a, SoftExtended b) { return a * b; }, [](long double a, long double b) { return a * b; });
  expectSameBinary(
      "/", 4, [](SoftExtended a, SoftExtended b) { return a / b; }, [](long double a, long double b) { return a / b; });
}

TEST(SoftExtended, ConversionsRoundingAndComparisonMatchTheX87Unit) {
  ExtendedOperands operands(5);
  int differences = 0;
  // Captures the counter by reference, so all the checks in this test share one allowance of five
  // printed mismatches.
  const auto report = [&](const char* what, ExtendedBits input, const std::string& soft, const std::string& x87) {
    if (soft != x87 && ++differences <= 5) {
      ADD_FAILURE() << what << " " << show(input) << ": soft " << soft << ", x87 " << x87;
    }
  };
  for (int i = 0; i < kDifferentialCount; ++i) {
    const auto [a, b] = operands.nextPair();
    const long double nativeA = nativeExtendedFromBits(a), nativeB = nativeExtendedFromBits(b);
    const SoftExtended softA = softExtendedFromBits(a), softB = softExtendedFromBits(b);
    report("roundToIntegral", a, show(extendedBits(roundToIntegral(softA))),
           show(extendedBits(roundToIntegral(nativeA))));
    report("roundToInt64", a, std::to_string(roundToInt64(softA)), std::to_string(roundToInt64(nativeA)));
    // Odd rounds flip the sign, so that the conversion is tried on both signs.
    const std::int64_t integer = operands.nextInteger() * ((i & 1) != 0 ? -1 : 1);
    // The integer travels in the significand field only so that a failure message can show it; it
    // is not an extended value there.
    report("from integer", {static_cast<std::uint64_t>(integer), 0}, show(extendedBits(SoftExtended(integer))),
           show(extendedBits(static_cast<long double>(integer))));
    // The cast comes before the product, so the multiplication wraps modulo 2^64 instead of
    // overflowing a signed type. An integer of -1 becomes 2^64 - 3, a value beyond the signed
    // range.
    const std::uint64_t unsignedInteger = static_cast<std::uint64_t>(integer) * 3;
    report("from unsigned", {unsignedInteger, 0}, show(extendedBits(SoftExtended(unsignedInteger))),
           show(extendedBits(static_cast<long double>(unsignedInteger))));
    // Joins the three answers into one text: 1 against 2 gives "<". With a NaN on either side none
    // holds and the text is empty, so unordered pairs are checked too.
    const auto order = [](bool less, bool equal, bool greater) {
      return std::string(less ? "<" : "") + (equal ? "=" : "") + (greater ? ">" : "");
    };
    report("compare", a, order(softA<softB, softA == softB, softA> softB),
           order(nativeA<nativeB, nativeA == nativeB, nativeA> nativeB));
    double asDouble;
    // Folds the 80 bits into 64 by mixing the sign and exponent word into the top 16, where a
    // double keeps its sign and exponent. The pattern of 1.0 becomes 0xBFFF000000000000, which is
    // -1.9375 as a double.
    const std::uint64_t doubleBits = a.significand ^ (static_cast<std::uint64_t>(a.signExponent) << 48);
    std::memcpy(&asDouble, &doubleBits, sizeof asDouble);
    if (asDouble == asDouble) {  // the x87 load of a signalling NaN differs by CPU vendor: skip NaNs
      report("from double", a, show(extendedBits(SoftExtended::fromDouble(asDouble))),
             show(extendedBits(static_cast<long double>(asDouble))));
    }
  }
  EXPECT_EQ(differences, 0);
}

#else

// Where long double is not the x87 format (arm64, say) the software one is
// chosen by itself, with no define.
static_assert(std::is_same_v<Extended, SoftExtended>);

// Bears the same name as the native test, so it is listed as skipped here instead of vanishing.
TEST(SoftExtended, ArithmeticMatchesTheX87Unit) {
  GTEST_SKIP() << "long double is not the x87 format here: nothing to compare against";
}

#endif

}  // namespace
}  // namespace tesselink
