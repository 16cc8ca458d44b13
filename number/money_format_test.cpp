#include "number/money_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "number/decimal_number.h"
#include "number/extended.h"
#include "testing/extended_bits_text.h"
#include "testing/extended_operands.h"

namespace tesselink {
namespace {

Extended fromRecord(std::int64_t mantissa, std::uint16_t code) {
  DecimalNumber number;
  number.mantissa = mantissa;
  number.exponentCode = code;
  return number.toExtended();
}

// A value with three decimals as the store holds it: mantissa x 10^-3.
Extended thousandths(std::int64_t mantissa) { return fromRecord(mantissa, 144); }

TEST(MoneyFormat, RoundsToTheCentAsTheSystemDoes) {
  struct Case {
    const char* what;
    Extended value;
    const char* screen;  // "%9.2Lf"
    const char* plain;   // "%.2Lf"
  };
  const Case cases[] = {
      {"zero", static_cast<Extended>(0), "     0.00", "0.00"},
      {"19.99", fromRecord(1999, 145), "    19.99", "19.99"},
      {"0.015 goes to the even cent", thousandths(15), "     0.02", "0.02"},
      {"0.025 goes to the even cent", thousandths(25), "     0.02", "0.02"},
      {"0.035 goes to the even cent", thousandths(35), "     0.04", "0.04"},
      {"1.365 goes to the even cent", thousandths(1365), "     1.36", "1.36"},
      {"0.004 rounds down", thousandths(4), "     0.00", "0.00"},
      {"0.05", fromRecord(5, 145), "     0.05", "0.05"},
      {"-2.5", fromRecord(-25, 146), "    -2.50", "-2.50"},
      {"a negative value that rounds to zero keeps its sign", thousandths(-1), "    -0.00", "-0.00"},
      {"wider than the field", fromRecord(123456789, 145), "1234567.89", "1234567.89"},
      {"18 digits are exact", fromRecord(999999999999999999, 145), "9999999999999999.99", "9999999999999999.99"},
      // 922337203685477580700 cents, rounded to 64 bits and then to 18 digits.
      {"further digits print as 0", static_cast<Extended>(INT64_MAX), "9223372036854775810.00",
       "9223372036854775810.00"},
      {"+infinity", extendedInfinity(false), "      inf", "inf"},
      {"-infinity", extendedInfinity(true), "     -inf", "-inf"},
      {"not-a-number", extendedQuietNaN(), "      nan", "nan"},
      {"negative not-a-number", -extendedQuietNaN(), "      nan", "nan"},
      {"too large to take 100 times", extendedFromBits({~0ULL, 0x7FFE}), "      inf", "inf"},
      {"a denormal", extendedFromBits({1, 0}), "     0.00", "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatMoney(c.value, kMoneyFieldWidth), c.screen) << c.what;
    EXPECT_EQ(formatMoney(c.value, 0), c.plain) << c.what;
  }
}

TEST(MoneyFormat, PrintsWholeCentsExactlyAndFormsEighteenDigitsOfHugeValues) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 5000; ++i) {
    const std::int64_t cents = static_cast<std::int64_t>(random() % 2000000000000000000ULL) - 1000000000000000000;
    const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : cents;
    char expected[40];
    std::snprintf(expected, sizeof expected, "%s%llu.%02llu", cents < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    ASSERT_EQ(formatMoney(fromRecord(cents, 145), 0), expected);
  }
  // 10^100 carries 102 digits of cents: 18 formed, the rest zeros.
  const std::string huge = formatMoney(fromRecord(1, 247), 0);
  EXPECT_EQ(huge, "1" + std::string(100, '0') + ".00");
  // The 18 digits come from the exact integer of cents, rounded once: a
  // second rounding after a division in Extended made the 18th digit of the
  // first case a 2.
  struct Exact {
    Extended cents;
    const char* shown;
  };
  const Extended twoTo23 = static_cast<Extended>(1 << 23);
  const Exact exact[] = {
      {static_cast<Extended>(9737670227545505422ULL) * twoTo23,
       "816854983721500471000000.00"},                                           // 81685498372150047147032576
      {static_cast<Extended>(1000000000000000000ULL), "10000000000000000.00"},   // 19 digits, the last a 0
      {static_cast<Extended>(1000000000000000005ULL), "10000000000000000.00"},   // a tie after an even digit stays
      {static_cast<Extended>(1000000000000000015ULL), "10000000000000000.20"},   // a tie after an odd digit goes up
      {static_cast<Extended>(1000000000000000006ULL), "10000000000000000.10"},   // past the half
      {static_cast<Extended>(9999999999999999995ULL), "100000000000000000.00"},  // carried into a 20th digit
  };
  for (const Exact& c : exact) {
    // The value whose cents these are: a whole number of cents over 100 may
    // not be held exactly, so the case states the cents and checks them.
    const Extended value = c.cents / static_cast<Extended>(100);
    ASSERT_TRUE(roundToIntegral(value * static_cast<Extended>(100)) == c.cents) << c.shown;
    EXPECT_EQ(formatMoney(value, 0), c.shown);
  }
  const std::string largest = formatMoney(fromRecord(INT64_MAX, 255), 0);
  EXPECT_EQ(largest.substr(0, 20), "92233720368547758100");
  EXPECT_EQ(largest.size(), 19 + 108 + 3);
}

TEST(MoneyFormat, NeverWritesPastTheBuffer) {
  const Extended value = fromRecord(1999, 145);
  struct Case {
    std::size_t size;
    const char* expected;
  };
  const Case cases[] = {{1, ""}, {5, "    "}, {9, "    19.9"}, {10, "    19.99"}, {32, "    19.99"}};
  for (const Case& c : cases) {
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(formatMoney(buffer, c.size, value, kMoneyFieldWidth), 9U);
    EXPECT_STREQ(buffer, c.expected) << c.size;
    EXPECT_EQ(buffer[c.size], '#') << c.size;
  }
  EXPECT_EQ(formatMoney(nullptr, 0, extendedInfinity(true), kMoneyFieldWidth), 9U);
  char small[4];
  EXPECT_EQ(formatMoney(small, sizeof small, fromRecord(INT64_MAX, 255), 0), 130U);
  EXPECT_STREQ(small, "922");
}

// The text the exact way gives, whole.
std::string formedExactly(Extended value, int minWidth) {
  std::string text(internal::formatMoneyExactly(nullptr, 0, value, minWidth), '\0');
  internal::formatMoneyExactly(text.data(), text.size() + 1, value, minWidth);
  return text;
}

// The values next to value, count patterns up and down (as integers of the
// significand, staying in value's binade).
void addNeighbours(std::vector<Extended>& values, Extended value, int count) {
  const ExtendedBits bits = extendedBits(value);
  for (int step = -count; step <= count; ++step) {
    values.push_back(extendedFromBits({bits.significand + static_cast<std::uint64_t>(step), bits.signExponent}));
  }
}

TEST(MoneyFormat, FormsCommonAmountsAsTheExactWayDoes) {
  // formatMoney forms an amount whose cents fit in 18 digits straight from a
  // 64-bit integer, and every other value the exact way: both give the same
  // text, whole or cut, through both overloads, at any width.
  std::vector<Extended> values = {
      static_cast<Extended>(0),
      -static_cast<Extended>(0),
      extendedFromBits({1, 0}),
      extendedFromBits({1, 0x8000}),
      extendedInfinity(false),
      extendedInfinity(true),
      extendedQuietNaN(),
      -extendedQuietNaN(),
      extendedFromBits({0x1234, 0x3FFF}),
      static_cast<Extended>(INT64_MAX),
      static_cast<Extended>(INT64_MIN),
      extendedFromBits({~0ULL, 0x7FFE}),
  };
  // Half cents: k / 8 is k x 12.5 cents, a tie for every odd k; thousandths
  // as the store holds them, a tie or next to one for every fifth.
  for (int k = -4000; k <= 4000; ++k) {
    values.push_back(static_cast<Extended>(k) / static_cast<Extended>(8));
    values.push_back(thousandths(k * 5 + 1000000 * (k % 7)));
    addNeighbours(values, thousandths(k * 10 + 5), 2);
  }
  // Every number of digits, and the limit of 18: cents of 10^n - 1, 10^n and
  // 10^n + 1 and the patterns around the values whose hundredfold they are.
  for (int n = 0; n <= 19; ++n) {
    std::uint64_t power = 1;
    for (int i = 0; i < n; ++i) power *= 10;
    for (const std::uint64_t cents : {power - 1, power, power + 1}) {
      const Extended hundredfold = static_cast<Extended>(cents);
      addNeighbours(values, hundredfold / static_cast<Extended>(100), 40);
      addNeighbours(values, -(hundredfold / static_cast<Extended>(100)), 40);
    }
  }
  // Past 2^63 cents the integer conversion fails: around it.
  addNeighbours(values, static_cast<Extended>(INT64_MAX) / static_cast<Extended>(100), 40);
  addNeighbours(values, static_cast<Extended>(INT64_MIN) / static_cast<Extended>(100), 40);
  // Random amounts of every size, and random patterns of every kind.
  std::mt19937_64 random(19);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t magnitude = random() >> (random() % 64);
    values.push_back(fromRecord(static_cast<std::int64_t>((random() & 1) != 0 ? magnitude : 0 - magnitude),
                                static_cast<std::uint16_t>(120 + random() % 40)));
  }
  // Patterns of 2^100 and more have too many digits for the short way: a
  // few of them do, above, since their exact digits take long to form.
  ExtendedOperands operands(23);
  for (int i = 0; i < 20000; ++i) {
    const ExtendedBits bits = operands.next();
    if (exponentField(bits) < kExtendedBias + 100 || exponentField(bits) == kExtendedExponentMask) {
      values.push_back(extendedFromBits(bits));
    }
  }

  for (const Extended value : values) {
    for (const int width : {0, kMoneyFieldWidth, -5, 21, 32, 33, 48}) {
      const std::string expected = formedExactly(value, width);
      ASSERT_EQ(formatMoney(value, width), expected) << testing::bitsText(extendedBits(value)) << " " << width;
      const std::size_t length = expected.size();
      for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4}, length / 2, length, length + 1}) {
        std::string fast(length + 8, '#'), exact(length + 8, '#');
        ASSERT_EQ(formatMoney(fast.data(), size, value, width), length);
        ASSERT_EQ(internal::formatMoneyExactly(exact.data(), size, value, width), length);
        ASSERT_EQ(fast, exact) << testing::bitsText(extendedBits(value)) << " " << width << " " << size;
      }
    }
  }
}

}  // namespace
}  // namespace tesselink
