/*
 * Checks the code page 437 tables and the text conversions built on them. Fixed samples pin
 * individual characters, while loops over the byte range prove general properties: distinct
 * characters, a way back, a printable fallback. The text tests then rely on those byte mappings,
 * comparing whole strings with results worked out by hand or built from the single-character
 * functions. The tests share no state, so their order does not matter.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tesselink {
namespace {

// The last entry is written as an escape because a no-break space would look like a plain space in
// the source.
TEST(Cp437, SpotChecksAcrossTheTable) {
  struct Case {
    std::uint8_t byte;
    char32_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {0x01, U'☺'}, {0x03, U'♥'}, {0x10, U'►'}, {0x1B, U'←'}, {0x1F, U'▼'},
      {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0x81, U'ü'}, {0x82, U'é'}, {0x8E, U'Ä'}, {0x9A, U'Ü'},
      {0x9C, U'£'}, {0x9E, U'₧'}, {0xA4, U'ñ'}, {0xA8, U'¿'}, {0xAB, U'½'},
      {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'}, {0xBA, U'║'},
      {0xBB, U'╗'}, {0xBC, U'╝'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xC4, U'─'},
      {0xC5, U'┼'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xCE, U'╬'}, {0xD6, U'╓'},
      {0xD9, U'┘'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDD, U'▌'},
      {0xDE, U'▐'}, {0xDF, U'▀'}, {0xE0, U'α'}, {0xE1, U'ß'}, {0xE3, U'π'},
      {0xEA, U'Ω'}, {0xF1, U'±'}, {0xF8, U'°'}, {0xFD, U'²'}, {0xFE, U'■'},
      {0xFF, U'\u00A0'},
  };
  // clang-format on
  for (const Case& c : cases) {
    // int{} makes a failure print the byte's number; a uint8_t would be streamed as a raw
    // character.
    EXPECT_EQ(cp437ToUnicode(c.byte), c.expected) << "byte " << int{c.byte};
  }
}

TEST(Cp437, AllBytesHaveDistinctCharactersThatMapBack) {
  std::set<char32_t> seen;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t ch = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    // insert reports false in second when an earlier byte already gave this character.
    EXPECT_TRUE(seen.insert(ch).second) << "byte " << byte << " repeats U+" << std::hex
                                        << static_cast<std::uint32_t>(ch);
    EXPECT_GE(ch, 0x20u) << "byte " << byte << " would reach the terminal as a control";
    // Characters below 0x80 are left out because the reverse lookup answers nullopt for them, as
    // the check on 'A' below shows.
    if (ch >= 0x80) {
      EXPECT_EQ(unicodeToCp437(ch), std::optional<std::uint8_t>(byte));
    }
  }
  EXPECT_EQ(unicodeToCp437(U'A'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(U'€'), std::nullopt);
}

TEST(Cp437Narrow, EveryBorderByteOfEveryBoxTypeHasALineDrawingCharacter) {
  const std::uint8_t borders[] = {
      0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9,  // single
      0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC,  // double
      0xD6, 0xB7, 0xD3, 0xBD,              // double vertical
      0xD5, 0xB8, 0xD4, 0xBE,              // double horizontal
      0xDC, 0xDD, 0xDE, 0xDF,              // half blocks
  };
  for (std::uint8_t byte : borders) {
    EXPECT_NE(cp437Narrow(byte).lineDrawing, 0) << "byte " << int{byte};
  }
}

// Mixed corners such as 0xD5 and 0xD6 must give the same letter as the pure single and double
// ones. A letter of 0 means there is no line-drawing form, so the ASCII look-alike has to serve.
TEST(Cp437Narrow, BoxCharactersKeepTheirShape) {
  struct Case {
    std::uint8_t byte;
    char letter;
  };
  // clang-format off
  const Case cases[] = {
      {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // top-left corners
      {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},  // top-right
      {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},  // bottom-left
      {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},  // bottom-right
      {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'},
      {0xC3, 't'}, {0xCC, 't'}, {0xB4, 'u'}, {0xB9, 'u'},
      {0xC2, 'w'}, {0xCB, 'w'}, {0xC1, 'v'}, {0xCA, 'v'},
      {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},
      {0x41, 0},   {0x82, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(cp437Narrow(c.byte).lineDrawing, c.letter) << "byte " << int{c.byte};
  }
}

TEST(Cp437Narrow, EveryByteHasAPrintableAsciiLookAlike) {
  for (int byte = 0; byte < 256; ++byte) {
    const char ascii = cp437Narrow(static_cast<std::uint8_t>(byte)).ascii;
    // Both bounds matter: where char is signed, a value from 0x80 up is negative and fails here;
    // where it is unsigned, it fails the upper bound.
    EXPECT_GE(ascii, 0x20) << "byte " << byte;
    EXPECT_LE(ascii, 0x7E) << "byte " << byte;
  }
  EXPECT_EQ(cp437Narrow('q').ascii, 'q');
  EXPECT_EQ(cp437Narrow(0x82).ascii, 'e');  // é
  EXPECT_EQ(cp437Narrow(0x9A).ascii, 'U');  // Ü
  // The ASCII form can still tell a double line from a single one, though its line-drawing letter
  // is the plain 'q'.
  EXPECT_EQ(cp437Narrow(0xCD).ascii, '=');  // ═
}

TEST(Cp437Text, EveryByteGoesToUtf8AndBack) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string utf8 = cp437ToUtf8(all);
  // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so one below 0x20 could only be a
  // control character. Without the cast, a signed char would make those high bytes negative and
  // fail the test.
  for (const char byte : utf8) EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20) << "a control byte";
  // The control bytes come back as their symbols' code page bytes, which
  // are the bytes themselves; ASCII stays ASCII.
  EXPECT_EQ(utf8ToCp437(utf8), all);
  // A terminal title sequence comes out as visible text: 0x1B turns into an arrow and 0x07 into a
  // bullet.
  EXPECT_EQ(cp437ToUtf8("Zo\x89 \x1B]0;x\x07"), "Zoë ←]0;x•");
}

// Appending keeps what the buffer held and gives each byte its character.
TEST(Cp437Text, AppendingAddsEachBytesCharacterBehindWhatIsThere) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string expected = "ab";
    appendUtf8(expected, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    expected += 'z';
    std::string out = "ab";
    // The one-character string carries its length, so byte 0 is passed on too instead of ending
    // the text.
    appendCp437AsUtf8(out, std::string(1, static_cast<char>(byte)) + "z");
    EXPECT_EQ(out, expected) << byte;
  }
  std::string out = "x";
  appendCp437AsUtf8(out, "");
  EXPECT_EQ(out, "x");
}

TEST(Cp437Text, Utf8ThatTheCodePageLacksOrThatIsMalformedBecomesTheReplacement) {
  struct Case {
    std::string_view utf8;
    std::string_view cp437;
  };
  // Literals are split before "b" because b is a hex digit and would be read as part of the
  // escape. The number of replacements shows how far reading moves: E0 80 AF has the shape of a
  // three-byte sequence and gives one, while F5 can start nothing, so it and its three
  // continuation bytes give four.
  const Case cases[] = {
      {"Fran\xC3\xA7ois", "Fran\x87ois"},  // ç
      {"\xE2\x82\xAC 5", "? 5"},           // the euro sign: not in the code page
      {"\xF0\x9F\x98\x80!", "?!"},         // an emoji
      {"a\x80"
       "b",
       "a?b"},  // a stray continuation byte
      {"a\xC3"
       "b",
       "a?b"},                       // a lead byte without its continuation
      {"\xC0\xAF", "??"},            // an overlong slash: two bytes no character starts
      {"\xE0\x80\xAF", "?"},         // an overlong slash in three bytes
      {"\xED\xA0\x80", "?"},         // a surrogate
      {"\xF5\x80\x80\x80", "????"},  // beyond U+10FFFF
      {"ab\xE2\x82", "ab"},          // cut short by the end
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8ToCp437(c.utf8), c.cp437) << c.utf8;
  }
  EXPECT_EQ(utf8ToCp437("\xE2\x82\xAC", '_'), "_");
}

TEST(Cp437Text, AppendUtf8WritesEachLength) {
  std::string out;
  // These take one, two, three and four bytes, ten in all.
  for (const char32_t ch : {U'A', U'é', U'═', U'😀'}) appendUtf8(out, ch);
  EXPECT_EQ(out, "Aé═😀");
}

}  // namespace
}  // namespace tesselink
