#include "number/decimal_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "number/extended.h"
#include "testing/extended_bits_text.h"
#include "testing/extended_operands.h"
#include "testing/file_bytes.h"

namespace tesselink {
namespace {

std::string show(Extended value) { return testing::bitsText(extendedBits(value)); }

std::string show(ExtendedBits bits) { return show(extendedFromBits(bits)); }

DecimalNumber encode(Extended x, std::int16_t maxDecimals = kUnlimitedDecimals) {
  DecimalNumber number;
  number.mantissa = 12345;  // both fields are overwritten
  number.exponentCode = 0xABCD;
  number.fromExtended(x, maxDecimals);
  return number;
}

DecimalNumber record(std::int64_t mantissa, std::uint16_t code) {
  DecimalNumber number;
  number.mantissa = mantissa;
  number.exponentCode = code;
  return number;
}

Extended ratio(std::int64_t numerator, std::int64_t denominator) {
  return static_cast<Extended>(numerator) / static_cast<Extended>(denominator);
}

Extended powerOfTwo(int exponent) {
  return extendedFromBits({kExtendedIntegerBit, static_cast<std::uint16_t>(kExtendedBias + exponent)});
}

// The largest Extended below 2^exponent.
Extended belowPowerOfTwo(int exponent) {
  return extendedFromBits({~0ULL, static_cast<std::uint16_t>(kExtendedBias + exponent - 1)});
}

#define EXPECT_RECORD(number, expectedMantissa, expectedCode) \
  do {                                                        \
    const DecimalNumber copy = (number);                      \
    EXPECT_EQ(copy.mantissa, (expectedMantissa));             \
    EXPECT_EQ(copy.exponentCode, (expectedCode));             \
  } while (false)

// A value and the record the writer gives it with unlimited decimals.
struct Encoding {
  const char* what;
  Extended x;
  std::int64_t mantissa;
  std::uint16_t code;
};

void expectEncodings(std::span<const Encoding> cases) {
  for (const Encoding& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_RECORD(encode(c.x), c.mantissa, c.code);
  }
}

TEST(DecimalNumber, WritesTheResultsTable) {
  const Encoding cases[] = {
      {"0", static_cast<Extended>(0), 0, 0},
      {"-0", -static_cast<Extended>(0), 0, 0},
      {"1", static_cast<Extended>(1), 1000000000000000000, 129},
      {"0.5", ratio(1, 2), 500000000000000000, 129},
      {"19.99", ratio(1999, 100), 199900000000000000, 131},
      {"100", static_cast<Extended>(100), 1000000000000000000, 131},
      {"-2.5", ratio(-5, 2), -250000000000000000, 130},
      {"0.075", ratio(75, 1000), 750000000000000000, 128},
      {"10^30", static_cast<Extended>(1000000000000000) * static_cast<Extended>(1000000000000000), 1000000000000000000,
       159},
  };
  expectEncodings(cases);
  SCOPED_TRACE("19.99 to 2 places");
  EXPECT_RECORD(encode(ratio(1999, 100), 2), 1999, 145);
}

TEST(DecimalNumber, StoresOneAndMinusTwoAndAHalfAsTheirBytes) {
  const std::string one("\x00\x00\x64\xA7\xB3\xB6\xE0\x0D\x81\x00", 10);
  const std::string minusTwoAndAHalf("\x00\x00\x27\x16\x53\xD2\x87\xFC\x82\x00", 10);
  EXPECT_EQ(testing::bytesOf(encode(static_cast<Extended>(1))), one);
  EXPECT_EQ(testing::bytesOf(encode(ratio(-5, 2))), minusTwoAndAHalf);
  EXPECT_EQ(testing::bytesOf(encode(static_cast<Extended>(0))), std::string(10, '\0'));

  DecimalNumber fromBytes;
  std::memcpy(&fromBytes, minusTwoAndAHalf.data(), sizeof fromBytes);
  EXPECT_EQ(show(fromBytes.toExtended()), show(ratio(-5, 2)));
}

TEST(DecimalNumber, RoundTripsNineteenNinetyNine) {
  const Extended nearest = ratio(1999, 100);
  // 1999 / 100 is a true division: 1999 x (1 / 100) would be a different value
  // for mantissas such as 5.
  EXPECT_EQ(show(record(1999, 145).toExtended()), show(nearest));
  EXPECT_EQ(show(record(5, 145).toExtended()), show(ratio(5, 100)));
  const DecimalNumber written = encode(record(1999, 145).toExtended());
  EXPECT_RECORD(written, 199900000000000000, 131);
  EXPECT_EQ(show(written.toExtended()), show(nearest));
}

TEST(DecimalNumber, KeepsAtMostMaxDecimalsPlacesRoundingTiesToEven) {
  // The limit lowers the scale before the range checks: a small limit can
  // saturate any value to infinity, and a limit of 144 keeps a value below
  // 2^-421 from going to zero.
  struct Case {
    const char* what;
    Extended x;
    std::int16_t maxDecimals;
    std::int64_t mantissa;
    std::uint16_t code;
  };
  const Case cases[] = {
      {"0.125 to 2 places ties down", ratio(1, 8), 2, 12, 145},
      {"0.375 to 2 places ties up", ratio(3, 8), 2, 38, 145},
      {"1234.5 to 0 places", ratio(2469, 2), 0, 1234, 147},
      {"-1250 to -2 places", static_cast<Extended>(-1250), -2, -12, 149},
      {"1 with a limit of -109 is too large", static_cast<Extended>(1), -109, 1, 1},
      {"2^-430 with a limit of 144", powerOfTwo(-430), 144, 360663227257255, 3},
      {"2^-430 without a limit is too small", powerOfTwo(-430), kUnlimitedDecimals, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_RECORD(encode(c.x, c.maxDecimals), c.mantissa, c.code);
  }
}

TEST(DecimalNumber, ReadsEveryKindOfRecord) {
  struct Case {
    const char* what;
    DecimalNumber number;
    Extended expected;
  };
  const Extended nan = extendedQuietNaN();
  const Case cases[] = {
      {"ten zero bytes", record(0, 0), static_cast<Extended>(0)},
      {"code 0 is not scaled", record(5, 0), static_cast<Extended>(5)},
      {"code 0 holds any integer", record(INT64_MIN, 0), static_cast<Extended>(INT64_MIN)},
      {"code 147 is not scaled either", record(5, 147), static_cast<Extended>(5)},
      {"code 1, negative", record(-7, 1), extendedInfinity(true)},
      {"code 1, positive", record(3, 1), extendedInfinity(false)},
      {"code 2 whatever the mantissa", record(-99, 2), nan},
      {"code 3", record(1, 3), scaleByPowerOfTen(static_cast<Extended>(1), -144)},
      {"code 255", record(INT64_MAX, 255), scaleByPowerOfTen(static_cast<Extended>(INT64_MAX), 108)},
      // Never written; read as the quiet not-a-number.
      {"code 1 with mantissa 0", record(0, 1), nan},
      {"code 256", record(1, 256), nan},
      {"code 0xFFFF", record(1, 0xFFFF), nan},
      {"code 0x0181, 129 in the low byte", record(1000000000000000000, 0x0181), nan},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(c.number.toExtended()), show(c.expected)) << c.what;
  }
}

TEST(DecimalNumber, WritesSpecialsAndSaturatesAtTheEdgesOfTheFormat) {
  const Encoding cases[] = {
      {"+infinity", extendedInfinity(false), 1, 1},
      {"-infinity", extendedInfinity(true), -1, 1},
      {"not-a-number", extendedQuietNaN(), 0, 2},
      {"negative not-a-number", -extendedQuietNaN(), 0, 2},
      {"2^419", powerOfTwo(419), 1, 1},
      {"-2^419", -powerOfTwo(419), -1, 1},
      {"below 2^-421", belowPowerOfTwo(-421), 0, 0},
      {"a denormal", extendedFromBits({0x0000000012345678ULL, 0}), 0, 0},
      {"a negative denormal", extendedFromBits({0x4000000000000000ULL, 0x8000}), 0, 0},
  };
  expectEncodings(cases);
  EXPECT_EQ(encode(belowPowerOfTwo(419)).exponentCode, 255);
  EXPECT_EQ(encode(-belowPowerOfTwo(419)).exponentCode, 255);
  EXPECT_EQ(encode(powerOfTwo(-421)).exponentCode, 3);
  EXPECT_EQ(encode(-powerOfTwo(-421)).exponentCode, 3);
}

TEST(DecimalNumber, WritesSeventeenToNineteenDigitsThatReadBackClose) {
  // Finite values across the whole range of codes: the writer's form, and a
  // value read back within one part in 10^16.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const int exponent = -421 + static_cast<int>(random() % 840);
    const std::uint16_t sign = (random() & 1) != 0 ? kExtendedSignBit : 0;
    const Extended x = extendedFromBits(
        {random() | kExtendedIntegerBit, static_cast<std::uint16_t>(sign | (kExtendedBias + exponent))});
    const DecimalNumber written = encode(x);
    const std::int64_t digits = written.mantissa;
    const std::uint64_t magnitude = digits < 0 ? 0 - static_cast<std::uint64_t>(digits) : digits;
    ASSERT_GE(written.exponentCode, 3) << show(x);
    ASSERT_LE(written.exponentCode, 255) << show(x);
    ASSERT_GE(magnitude, 115792089237316195ULL) << show(x);
    ASSERT_LE(magnitude, 2305843009213693952ULL) << show(x);
    const Extended back = written.toExtended();
    const Extended error = (back - x) / x;
    ASSERT_TRUE(error < ratio(1, 10000000000000000) && error > -ratio(1, 10000000000000000)) << show(x);
  }
}

TEST(DecimalNumber, KeepsTheLargePowersOfTenRoundedToNearest) {
  const ExtendedBits expected[10] = {
      {0xBEBC200000000000ULL, 0x4019}, {0x8E1BC9BF04000000ULL, 0x4034}, {0x9DC5ADA82B70B59EULL, 0x4069},
      {0xC2781F49FFCFA6D5ULL, 0x40D3}, {0x93BA47C980E98CE0ULL, 0x41A8}, {0xAA7EEBFB9DF9DE8EULL, 0x4351},
      {0xE319A0AEA60E91C7ULL, 0x46A3}, {0xC976758681750C17ULL, 0x4D48}, {0x9E8B3B5DC53D5DE5ULL, 0x5A92},
      {0xC46052028A20979BULL, 0x7525},
  };
  for (int k = 0; k < 10; ++k) EXPECT_EQ(show(kLargePowersOfTen[k]), show(expected[k])) << "10^" << (8 << k);
}

TEST(DecimalNumber, ScalesByOneSmallPowerAndOneTableFactorPerBit) {
  // Expected bits worked out with exact rational arithmetic, rounding each
  // table product and the final one to 64 bits. 10^100 by repeated
  // multiplication by ten would end in ...759.
  struct Case {
    std::int64_t x;
    std::int16_t n;
    ExtendedBits expected;
  };
  // clang-format off
  const Case cases[] = {
      {1, 100, {0x924D692CA61BE758ULL, 0x414B}},  {1, -100, {0xDFF9772470297EBEULL, 0x3EB2}},
      {3, 27, {0x9B18AB5DF7180B6CULL, 0x405A}},   {1, -144, {0xC7CABA6E7C5382C8ULL, 0x3E20}},
      {7, 108, {0xBEC1B09797227C2DULL, 0x4168}},  {1999, -2, {0x9FEB851EB851EB85ULL, 0x4003}},
      {1, 4931, {0xAC23C22116CBF8A4ULL, 0x7FFB}}, {-5, 0, {0xA000000000000000ULL, 0xC001}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(show(scaleByPowerOfTen(static_cast<Extended>(c.x), c.n)), show(c.expected)) << c.x << "e" << c.n;
  }
  // Up to 10^27 every product of the chain is exact, so the factor is 10^n
  // itself (5^n x 2^n): the software Extended takes it from a table of these.
  std::uint64_t fives = 1;
  for (std::int16_t n = 0; n < 28; ++n, fives *= 5) {
    const Extended exact = static_cast<Extended>(fives) * powerOfTwo(n);
    const Extended x = static_cast<Extended>(1999);
    EXPECT_EQ(show(scaleByPowerOfTen(static_cast<Extended>(1), n)), show(exact)) << "10^" << n;
    EXPECT_EQ(show(scaleByPowerOfTen(x, n)), show(x * exact)) << "1999e" << n;
    EXPECT_EQ(show(scaleByPowerOfTen(x, static_cast<std::int16_t>(-n))), show(x / exact)) << "1999e-" << n;
  }
  // |n| is clamped to 4999, whatever its sign, so the factor never needs a
  // table entry beyond 10^4096; beyond 10^4932 it is infinite.
  const Extended tiny = powerOfTwo(-16000);
  EXPECT_EQ(show(scaleByPowerOfTen(tiny, 32767)), show(extendedInfinity(false)));
  EXPECT_EQ(show(scaleByPowerOfTen(-tiny, 4999)), show(extendedInfinity(true)));
  EXPECT_EQ(show(scaleByPowerOfTen(powerOfTwo(16000), -32768)), show(static_cast<Extended>(0)));
}

// The conversions as first written, each step as the format describes it:
// the factor always built by the chain of table products, every scaling
// through it. The store takes the common scales from a table of exact powers
// of ten; the tests below hold it to these bit for bit.
Extended chainScale(Extended x, std::int16_t n) {
  if (n == 0) return x;
  int magnitude = n < 0 ? -static_cast<int>(n) : n;
  if (magnitude > 4999) magnitude = 4999;
  Extended factor = static_cast<Extended>(kSmallPowersOfTen[magnitude % 8]);
  for (int k = 0, largeBits = magnitude / 8; largeBits != 0; ++k, largeBits >>= 1) {
    if ((largeBits & 1) != 0) factor = factor * kLargePowersOfTen[k];
  }
  return n > 0 ? x * factor : x / factor;
}

Extended chainToExtended(DecimalNumber number) {
  const std::uint16_t code = number.exponentCode;
  if (code == kCodeInteger) return static_cast<Extended>(number.mantissa);
  if (code == kCodeInfinity && number.mantissa != 0) return extendedInfinity(number.mantissa < 0);
  if (code >= 3 && code <= 255) {
    return chainScale(static_cast<Extended>(number.mantissa), static_cast<std::int16_t>(code - kExponentBias));
  }
  return extendedQuietNaN();
}

DecimalNumber chainFromExtended(Extended x, std::int16_t maxDecimals) {
  const ExtendedBits bits = extendedBits(x);
  const int field = exponentField(bits);
  if (field == 0) return record(0, kCodeInteger);
  if (field == kExtendedExponentMask) {
    if (classify(bits) == ExtendedKind::kInfinity) return record(signBit(bits) ? -1 : 1, kCodeInfinity);
    return record(0, kCodeNotANumber);
  }
  std::int16_t scale = decimalExponentEstimate(static_cast<std::int16_t>(kExtendedBias + 60 - field));
  if (scale > maxDecimals) scale = maxDecimals;
  if (scale > 144) return record(0, kCodeInteger);
  if (scale < -108) return record(signBit(bits) ? -1 : 1, kCodeInfinity);
  return record(roundToInt64(chainScale(x, scale)), static_cast<std::uint16_t>(kExponentBias - scale));
}

TEST(DecimalNumber, ScalesAsTheChainOfProductsDoes) {
  ExtendedOperands operands(29);
  std::vector<Extended> values = {static_cast<Extended>(1), static_cast<Extended>(1999), -static_cast<Extended>(7),
                                  static_cast<Extended>(INT64_MAX), static_cast<Extended>(INT64_MIN)};
  for (int i = 0; i < 27; ++i) values.push_back(extendedFromBits(operands.next()));
  for (int n = INT16_MIN; n <= INT16_MAX; ++n) {
    // Every scale a conversion uses, and beyond it every 97th.
    if ((n < -200 || n > 200) && n % 97 != 0 && n != INT16_MIN && n != INT16_MAX) continue;
    for (const Extended x : values) {
      const auto scale = static_cast<std::int16_t>(n);
      ASSERT_EQ(show(scaleByPowerOfTen(x, scale)), show(chainScale(x, scale))) << show(x) << "e" << n;
    }
  }
}

TEST(DecimalNumber, ReadsEveryCodeAsTheChainDoes) {
  std::mt19937_64 random(31);
  const std::int64_t fixed[] = {0, 1, -1, 1999, -250000000000000000, 1000000000000000000, INT64_MAX, INT64_MIN};
  for (int code = 0; code <= 0xFFFF; ++code) {
    // Many mantissas for the codes that hold values, a few for the rest.
    const int randomCount = code <= 260 ? 400 : 2;
    for (int i = 0; i < 8 + randomCount; ++i) {
      // Any 64 bits, of any length, of either sign (negated as unsigned, which
      // takes INT64_MIN to itself).
      const std::uint64_t magnitude = i < 8 ? static_cast<std::uint64_t>(fixed[i]) : random() >> (random() % 64);
      const auto mantissa = static_cast<std::int64_t>((random() & 1) != 0 ? magnitude : 0 - magnitude);
      const DecimalNumber number = record(mantissa, static_cast<std::uint16_t>(code));
      ASSERT_EQ(show(number.toExtended()), show(chainToExtended(number))) << number.mantissa << " code " << code;
    }
  }
}

TEST(DecimalNumber, WritesAsTheChainDoes) {
  // Patterns of every kind and exponent, amounts in cents, and values read
  // from records of every code, each with the limit the system passes and
  // with others that lower the scale.
  ExtendedOperands operands(37);
  std::mt19937_64 random(41);
  std::vector<Extended> values;
  for (int i = 0; i < 100000; ++i) values.push_back(extendedFromBits(operands.next()));
  for (int i = 0; i < 50000; ++i) {
    const std::uint64_t cents = random() >> (random() % 64);
    values.push_back(ratio(static_cast<std::int64_t>((random() & 1) != 0 ? cents : 0 - cents), 100));
  }
  for (int code = 3; code <= 255; ++code) {
    for (int i = 0; i < 200; ++i) {
      values.push_back(record(static_cast<std::int64_t>(random()), static_cast<std::uint16_t>(code)).toExtended());
    }
  }
  const std::int16_t limits[] = {kUnlimitedDecimals, 144, 22, 2, 0, -5, INT16_MIN, INT16_MAX};
  for (const Extended x : values) {
    for (const std::int16_t maxDecimals : limits) {
      const DecimalNumber expected = chainFromExtended(x, maxDecimals);
      SCOPED_TRACE(show(x));
      EXPECT_RECORD(encode(x, maxDecimals), expected.mantissa, expected.exponentCode);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(DecimalExponentEstimate, IsTheFloorOfKLog10TwoOrOneOffAwayFromIt) {
  static_assert(decimalExponentEstimate(10) == 3 && decimalExponentEstimate(-1) == -1);
  const long double log10Of2 = std::log10(2.0L);
  int offBelow = 0, offAbove = 0;
  for (int k = INT16_MIN; k <= INT16_MAX; ++k) {
    const int exact = static_cast<int>(std::floor(k * log10Of2));
    const int estimate = decimalExponentEstimate(static_cast<std::int16_t>(k));
    if (estimate == exact) continue;
    ASSERT_GE(k >= 0 ? k : -k, 681) << k;
    ASSERT_EQ(estimate, k > 0 ? exact - 1 : exact + 1) << k;
    ++(k > 0 ? offBelow : offAbove);
  }
  // Off in both directions somewhere: a caller that needs the true exponent
  // must correct the estimate.
  EXPECT_GT(offBelow, 0);
  EXPECT_GT(offAbove, 0);
}

}  // namespace
}  // namespace tesselink
