/*
 * Checks guessCodePage and codePageCost on short texts. Names written as raw bytes of code pages
 * 850, 852 and 866 are gathered in a CodePageSample, and the guess made against a chosen CodePage
 * is tested for its page, its counts and its example. A second test holds inputs that must give no
 * guess, and a third pins the cost figures of single texts.
 */
#include "check/code_page_guess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesselink {
namespace {

// A page that fails to load marks the test as failed but does not end it; the caller goes on with
// a default CodePage.
CodePage loaded(int number) {
  Result<CodePage> codePage = CodePage::load(number);
  EXPECT_TRUE(codePage.isOk()) << codePage.status().text();
  return codePage.isOk() ? std::move(codePage).value() : CodePage();
}

CodePageSample sampleOf(const std::vector<std::string>& texts) {
  CodePageSample sample;
  for (const std::string& text : texts) sample.add(text);
  return sample;
}

// Names of each language in the bytes of its own code page.
const std::vector<std::string> kDanish850 = {"J\x9Brgensen", "S\x9Bren Kierkegaard", "\x92r\x9B", "Smith",
                                             "\xB5ngel Mart\xA1nez"};
// The first name's literal is split because a hex escape takes in the hex digits that follow it:
// A2 with the d right behind it would be one escape, too large for a char.
const std::vector<std::string> kPolish852 = {
    "\x9D\xA2"
    "d\xAB",
    "Dvo\xFD\xA0k", "Krak\xA2w", "Gda\xE4sk", "Jones"};
const std::vector<std::string> kRussian866 = {"\x88\xA2\xA0\xAD\xAE\xA2", "\x8F\xA5\xE2\xE0\xAE\xA2",
                                              "\x8C\xAE\xE1\xAA\xA2\xA0"};

TEST(CodePageGuess, NamesTheCodePageThatReadsTheTextsAsLetters) {
  const struct {
    const std::vector<std::string>* texts;
    int chosen;
    int expected;
  } cases[] = {
      {&kDanish850, 437, 850},  {&kPolish852, 437, 852},  {&kPolish852, 850, 852},
      {&kRussian866, 437, 866}, {&kRussian866, 850, 866},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.chosen) + " for " + std::to_string(c.expected));
    const std::optional<CodePageGuess> guess = guessCodePage(sampleOf(*c.texts), loaded(c.chosen));
    // ASSERT ends the test here, since the lines below dereference the guess.
    ASSERT_TRUE(guess.has_value());
    EXPECT_EQ(guess->codePage, c.expected);
    // The Danish and Polish lists hold five texts with one ASCII name each, so 4 are counted; the
    // Russian list has no ASCII name and counts 3.
    EXPECT_EQ(guess->texts, c.texts->size() - (c.texts == &kRussian866 ? 0 : 1));  // the ASCII name says nothing
    EXPECT_GE(2 * guess->rescued, guess->texts);
  }
  const std::optional<CodePageGuess> danish = guessCodePage(sampleOf(kDanish850), CodePage());
  ASSERT_TRUE(danish.has_value());
  EXPECT_EQ(danish->misread, "J¢rgensen");
  EXPECT_EQ(danish->example, "Jørgensen");
}

TEST(CodePageGuess, SaysNothingForTheRightCodePageAsciiOrLettersBothReadAlike) {
  EXPECT_FALSE(guessCodePage(sampleOf(kDanish850), loaded(850)).has_value());
  EXPECT_FALSE(guessCodePage(sampleOf(kPolish852), loaded(852)).has_value());
  EXPECT_FALSE(guessCodePage(sampleOf(kRussian866), loaded(866)).has_value());
  EXPECT_FALSE(guessCodePage(sampleOf({"Smith", "Jones", "12 Elm Court"}), CodePage()).has_value());
  EXPECT_TRUE(sampleOf({"Smith", "Jones"}).texts().empty());
  // é, ü and ñ are the same bytes in 437 and 850: nothing tells them apart.
  EXPECT_FALSE(guessCodePage(sampleOf({"Jos\x82", "M\x81ller",
                                       "Pe\xA4"
                                       "a"}),
                             CodePage())
                   .has_value());
}

// In these rows one sign that is no letter costs 4. The Russian bytes read in 437 hold two of
// them, 8 together, and the accented letters side by side bring the cost to 10.
TEST(CodePageGuess, CostsWhatMakesATextUnlikeAName) {
  const CodePage pc437;
  const CodePage cp866 = loaded(866);
  const struct {
    const CodePage* codePage;
    std::string text;
    int cost;
  } cases[] = {
      {&pc437, "Smith", 0},
      {&pc437, "M\x81ller", 0},
      {&pc437, "J\x9Brgensen", 4},               // ¢ is no letter
      {&pc437, "\xB5ngel", 4},                   // ╡
      {&pc437, "\x88\xA2\xA0\xAD\xAE\xA2", 10},  // êóá¡«ó: ¡ and « are no letters, ê ó á side by side
      {&cp866, "\x88\xA2\xA0\xAD\xAE\xA2", 0},   // Иванов
      {&cp866, "Jo\x88n", 4},                    // a Latin word with a Cyrillic letter in it
  };
  for (const auto& c : cases) EXPECT_EQ(codePageCost(*c.codePage, c.text), c.cost) << c.text;
}

}  // namespace
}  // namespace tesselink
