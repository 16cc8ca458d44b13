// The export's texts and amounts: trailing blanks, CSV fields of code page
// texts, and each amount's cents.
#include "export/export_text.h"

#include <string>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "number/decimal_number.h"
#include "number/money_format.h"

namespace tesselink {
namespace {

TEST(ExportText, LosesTheBlanksAtItsEndOnly) {
  EXPECT_EQ(withoutTrailingBlanks(""), "");
  EXPECT_EQ(withoutTrailingBlanks("   "), "");
  EXPECT_EQ(withoutTrailingBlanks("Rake"), "Rake");
  EXPECT_EQ(withoutTrailingBlanks("  Rake,  wide   "), "  Rake,  wide");
  EXPECT_EQ(withoutTrailingBlanks("Rake\t"), "Rake\t");  // only blanks
  EXPECT_EQ(withoutTrailingBlanks("Rake\xFF"), "Rake\xFF");
  const char field[8] = {'A', ' ', ' ', '\0', 'x', 'y', ' ', ' '};
  EXPECT_EQ(exportedField(field), "A");  // up to the NUL, then trimmed
  const char full[4] = {'A', 'B', ' ', ' '};
  EXPECT_EQ(exportedField(full), "AB");  // no NUL: to the width
}

TEST(ExportText, CodePageTextsAreQuotedOnlyForACommaOrAQuote) {
  struct Case {
    std::string_view cp437;
    std::string_view written;
  };
  const Case cases[] = {
      {"", ""},
      {"Zo\x89 Davis", "Zo\xC3\xAB Davis"},
      {"Lantern, battery", "\"Lantern, battery\""},
      {"12\" ruler, \"oak\"", "\"12\"\" ruler, \"\"oak\"\"\""},
      // CR and LF are symbols in the code page, so they need no quotes.
      {"two\r\nlines", "two\xE2\x99\xAA\xE2\x97\x99lines"},
  };
  for (const Case& c : cases) {
    std::string out = "x,";
    appendCsvCp437(out, c.cp437);
    EXPECT_EQ(out, "x," + std::string(c.written)) << c.cp437;
    std::string viaUtf8 = "x,";
    appendCsvField(viaUtf8, cp437ToUtf8(c.cp437));
    EXPECT_EQ(out, viaUtf8) << c.cp437;
  }
}

// The cents are the text's digits, below 2^53 in magnitude, for every kind
// of value; the text is formatMoney's whatever its length.
TEST(MoneyText, GivesTheAmountsTextAndItsCentsWhenTheyAreExact) {
  const auto decimal = [](std::int64_t mantissa, int code) {
    DecimalNumber number;
    number.mantissa = mantissa;
    number.exponentCode = static_cast<std::uint16_t>(code);
    return number.toExtended();
  };
  constexpr std::int64_t kLimit = kExactCentsLimit;
  struct Case {
    const char* what;
    Extended value;
    std::optional<std::int64_t> cents;
  };
  const Case cases[] = {
      {"17.50", centsToDecimal(1750).toExtended(), 1750},
      {"0.00", 0, 0},
      {"-3.00", centsToDecimal(-300).toExtended(), -300},
      {"a tie to the even cent", Extended(1) / 8, 12},
      {"below half a cent, negative", Extended(-1) / 1000, 0},  // "-0.00"
      {"the largest exact cents", static_cast<Extended>(kLimit - 1) / 100, kLimit - 1},
      {"the smallest exact cents", -static_cast<Extended>(kLimit - 1) / 100, -(kLimit - 1)},
      {"2^53 cents", static_cast<Extended>(kLimit) / 100, std::nullopt},
      {"-2^53 cents", -static_cast<Extended>(kLimit) / 100, std::nullopt},
      {"the largest a DecimalNumber holds", decimal(INT64_MAX, 255), std::nullopt},
      {"past every buffer", scaleByPowerOfTen(1, 300), std::nullopt},
      {"infinity", decimal(1, kCodeInfinity), std::nullopt},
      {"minus infinity", decimal(-1, kCodeInfinity), std::nullopt},
      {"not a number", decimal(0, kCodeNotANumber), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoneyText money;
    money.set(c.value);
    EXPECT_EQ(money.text(), formatMoney(c.value, 0));
    EXPECT_EQ(money.cents(), c.cents);
    EXPECT_EQ(centsOfMoneyText(formatMoney(c.value, 0)), c.cents);
  }
  MoneyText reused;
  reused.set(scaleByPowerOfTen(1, 300));
  reused.set(centsToDecimal(5).toExtended());
  EXPECT_EQ(reused.text(), "0.05");
  EXPECT_EQ(reused.cents(), 5);
  EXPECT_EQ(formatMoney(decimal(INT64_MAX, 255), 0).size(), 130u);  // the longest a DecimalNumber gives
}

TEST(MoneyText, ReadsCentsOnlyFromTheMoneyForm) {
  for (const char* text : {"", "1", "1.5", ".50", "1.500", "1,50", "a.bc", "--1.00", "1.0x", "nan", "inf", "-inf"}) {
    EXPECT_EQ(centsOfMoneyText(text), std::nullopt) << text;
  }
  EXPECT_EQ(centsOfMoneyText("0.05"), 5);
  EXPECT_EQ(centsOfMoneyText("-12.34"), -1234);
  EXPECT_EQ(centsOfMoneyText("90071992547409.91"), kExactCentsLimit - 1);
  EXPECT_EQ(centsOfMoneyText("90071992547409.92"), std::nullopt);
  EXPECT_EQ(centsOfMoneyText("99999999999999999999999.99"), std::nullopt);
}

}  // namespace
}  // namespace tesselink
