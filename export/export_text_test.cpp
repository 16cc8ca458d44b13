// The export's texts and amounts: trailing blanks, CSV fields of code page
// texts, and each amount's cents.
#include "export/export_text.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "export/json_writer.h"
#include "number/decimal_number.h"
#include "number/money_format.h"
#include "testing/store_code_page.h"

namespace tesselink {
namespace {

// Blanks at the start and between words belong to the text. A text of blanks alone becomes empty
// because the search for a last other character finds none.
TEST(ExportText, LosesTheBlanksAtItsEndOnly) {
  EXPECT_EQ(withoutTrailingBlanks(""), "");
  EXPECT_EQ(withoutTrailingBlanks("   "), "");
  EXPECT_EQ(withoutTrailingBlanks("Rake"), "Rake");
  EXPECT_EQ(withoutTrailingBlanks("  Rake,  wide   "), "  Rake,  wide");
  EXPECT_EQ(withoutTrailingBlanks("Rake\t"), "Rake\t");  // only blanks
  EXPECT_EQ(withoutTrailingBlanks("Rake\xFF"), "Rake\xFF");
  // Shows the order of the two steps: trimming the full width first would stop at the 'y' and
  // leave the blanks after the 'A'.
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
      {"12\" ruler", "\"12\"\" ruler\""},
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

// RFC 4180: a field is quoted when it holds a comma, a quote, CR or LF, each
// alone, and only then.
TEST(ExportText, TextsAreTheUtf8OfTheStoresCodePage) {
  const struct {
    int codePage;
    std::string_view stored;
    std::string_view csv;
    std::string_view json;
  } cases[] = {
      {437, "J\x9Brgensen", "J¢rgensen", "J¢rgensen"},
      {850, "J\x9Brgensen, \xB5ngel", "\"Jørgensen, Ángel\"", "Jørgensen, Ángel"},
      {852,
       "\x9D\xA2"
       "d\xAB \"\xDE\"",
       "\"Łódź \"\"Ů\"\"\"", "Łódź \\\"Ů\\\""},
      {866, "\x88\xA2\xA0\xAD\xAE\xA2\x01", "Иванов☺", "Иванов☺"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    const testing::ScopedStoreCodePage codePage(c.codePage);
    std::string csv;
    appendCsvCp437(csv, c.stored);
    EXPECT_EQ(csv, c.csv);
    std::string json;
    appendJsonCp437(json, c.stored);
    EXPECT_EQ(json, c.json);
  }
}

TEST(ExportText, FieldsAreQuotedForACommaAQuoteCrOrLfEachAlone) {
  struct Case {
    std::string_view field;
    std::string_view written;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"12\" ruler", "\"12\"\" ruler\""},
      {"\"", "\"\"\"\""},
      {"two\rlines", "\"two\rlines\""},
      {"two\nlines", "\"two\nlines\""},
  };
  for (const Case& c : cases) {
    std::string out = "x,";
    appendCsvField(out, c.field);
    EXPECT_EQ(out, "x," + std::string(c.written)) << c.field;
  }
}

// Under another delimiter that delimiter makes a field quoted, and a comma
// no longer does; the store's texts (as code page 437) follow the same rule.
TEST(ExportText, FieldsAreQuotedForTheDelimiterInUse) {
  struct Case {
    char delimiter;
    std::string_view field;
    std::string_view written;
    std::string_view writtenFromCp437;  // a tab byte of the store is its symbol
  };
  const Case cases[] = {
      {';', "a;b", "\"a;b\"", "\"a;b\""},
      {';', "a,b", "a,b", "a,b"},
      {';', "12\" ruler", "\"12\"\" ruler\"", "\"12\"\" ruler\""},
      {'\t', "a\tb", "\"a\tb\"",
       "a\xE2\x97\x8B"
       "b"},
      {'\t', "a,b;c", "a,b;c", "a,b;c"},
  };
  for (const Case& c : cases) {
    std::string field;
    appendCsvField(field, c.field, c.delimiter);
    EXPECT_EQ(field, c.written) << c.field;
    std::string text;
    appendCsvCp437(text, c.field, c.delimiter);
    EXPECT_EQ(text, c.writtenFromCp437) << c.field;
  }
}

// The cents are the text's digits, below 2^53 in magnitude, for every kind
// of value; the text is formatMoney's whatever its length.
TEST(MoneyText, GivesTheAmountsTextAndItsCentsWhenTheyAreExact) {
  // Sets the mantissa and exponent code directly, so the cases can reach the largest value and the
  // codes for infinity and not-a-number; the mantissa's sign gives the infinity its sign.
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
  // 1/8 is exactly 12.5 cents in binary, so it is a true tie and not a value slightly to one side.
  // The amounts at 2^53 cents stand one cent beyond the largest that still have cents, for both
  // signs, which pins down that the limit itself is excluded.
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
  // The first text has 304 characters and goes to the string. The short one set next must replace
  // it completely, in text and in cents.
  MoneyText reused;
  reused.set(scaleByPowerOfTen(1, 300));
  reused.set(centsToDecimal(5).toExtended());
  EXPECT_EQ(reused.text(), "0.05");
  EXPECT_EQ(reused.cents(), 5);
  // With a minus sign that makes 131 characters, which fits the 160 of MoneyText's own buffer.
  EXPECT_EQ(formatMoney(decimal(INT64_MAX, 255), 0).size(), 130u);  // the longest a DecimalNumber gives
}

// Each text breaks the form in its own way: too short once a minus is taken off ("1.5", "-inf"),
// the point not third from the end ("1.500", "1,50"), or something other than a digit elsewhere.
// "--1.00" fails since only one minus is removed.
TEST(MoneyText, ReadsCentsOnlyFromTheMoneyForm) {
  for (const char* text : {"", "1", "1.5", ".50", "1.500", "1,50", "a.bc", "--1.00", "1.0x", "nan", "inf", "-inf"}) {
    EXPECT_EQ(centsOfMoneyText(text), std::nullopt) << text;
  }
  EXPECT_EQ(centsOfMoneyText("0.05"), 5);
  EXPECT_EQ(centsOfMoneyText("-12.34"), -1234);
  EXPECT_EQ(centsOfMoneyText("90071992547409.91"), kExactCentsLimit - 1);
  EXPECT_EQ(centsOfMoneyText("90071992547409.92"), std::nullopt);
  // The digits run far past 64 bits, but reading stops as soon as the number reaches the limit, so
  // nothing overflows.
  EXPECT_EQ(centsOfMoneyText("99999999999999999999999.99"), std::nullopt);
}

// Each writer stays inside the room its bound gives, for texts of any one
// byte (the widest: box-drawing lines, quotes, control bytes) and for a
// mix of them: the bytes behind the bound are never touched, and what is
// written is what the std::string form appends.
TEST(ExportWriters, NoTextTakesMoreThanItsBound) {
  struct Writer {
    const char* name;
    std::size_t (*bound)(std::size_t);
    char* (*write)(char*, std::string_view);
    void (*append)(std::string&, std::string_view);
  };
  const Writer writers[] = {
      {"CSV code page", csvCp437Bound, writeCsvCp437, appendCsvCp437},
      {"CSV field", csvFieldBound, writeCsvField, appendCsvField},
      {"JSON code page", jsonCp437Bound, writeJsonCp437, appendJsonCp437},
      {"JSON escaped", jsonEscapedBound, writeJsonEscaped, appendJsonEscaped},
  };
  std::vector<std::string> texts = {"", "\"\xC4,\\\x01\n\xDB\"", "\xC4"};
  for (int byte = 0; byte < 256; ++byte) texts.emplace_back(9, static_cast<char>(byte));
  constexpr char kUntouched = '\x5A';
  for (const Writer& writer : writers) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(writer.name) + " of " + std::to_string(text.size()) + " bytes, first " +
                   std::to_string(text.empty() ? -1 : static_cast<unsigned char>(text[0])));
      const std::size_t bound = writer.bound(text.size());
      std::string room(bound + 8, kUntouched);
      const char* const end = writer.write(room.data(), text);
      EXPECT_LE(static_cast<std::size_t>(end - room.data()), bound);
      EXPECT_EQ(room.substr(bound), std::string(8, kUntouched));
      std::string appended;
      writer.append(appended, text);
      EXPECT_EQ(room.substr(0, static_cast<std::size_t>(end - room.data())), appended);
    }
  }
}

// What is committed stays as the buffer grows, and clear keeps the room.
TEST(ExportWriters, OutputBufferKeepsItsContentsAsItGrows) {
  OutputBuffer buffer;
  EXPECT_TRUE(buffer.empty());
  buffer.commit(writeLiteral(buffer.room(8), "head,"));
  std::string expected = "head,";
  for (std::int64_t i = 0; i < 3000; ++i) {
    char* at = buffer.room(kMaxNumberBytes + 1);
    at = writeNumber(at, -1234567 * i);
    buffer.commit(writeLiteral(at, ","));
    expected += std::to_string(-1234567 * i) + ",";
  }
  buffer.append("tail");
  EXPECT_EQ(buffer.view(), expected + "tail");
  const char* const room = buffer.room(1);
  buffer.clear();
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.room(expected.size()), room - (expected.size() + 4)) << "the room is the same, from its start";
}

}  // namespace
}  // namespace tesselink
