/*
 * Checks the code page tables against known characters, the 437 table and the expected error
 * texts. Most tests load pages through the system's iconv, so they need its conversion modules
 * installed. The last test changes the process-wide store code page and has to put it back.
 */
#include "base/code_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/cp437.h"

namespace tesselink {
namespace {

TEST(CodePage, Iconv437IsTheScreensTableByteForByte) {
  const Result<CodePage> loaded = CodePage::load(437);
  ASSERT_TRUE(loaded.isOk()) << loaded.status().text();
  // Compared byte by byte first, so that a failure names the byte; the equality below compares
  // glyphs only.
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(loaded->glyph(static_cast<std::uint8_t>(byte)), cp437ToUnicode(static_cast<std::uint8_t>(byte)))
        << "byte " << byte;
  }
  EXPECT_EQ(*loaded, CodePage());
}

TEST(CodePage, UpperBytesComeFromTheCodePage) {
  struct Case {
    int number;
    std::uint8_t byte;
    char32_t expected;
  };
  // Bytes where 437 has something else, so a table left at its default would fail: 0x9B is ¢
  // there, and 0xDD and 0xDE are half blocks.
  const Case cases[] = {
      {850, 0x9B, U'ø'}, {850, 0xB5, U'Á'}, {850, 0xDD, U'¦'}, {850, 0xDE, U'Ì'}, {850, 0x9D, U'Ø'},
      {858, 0xD5, U'€'}, {852, 0x9B, U'Ť'}, {852, 0xA5, U'ą'}, {865, 0x9B, U'ø'}, {865, 0x9D, U'Ø'},
      {866, 0x88, U'И'}, {866, 0xA8, U'и'}, {866, 0xE2, U'т'}, {857, 0x98, U'İ'},
  };
  for (const Case& c : cases) {
    const Result<CodePage> loaded = CodePage::load(c.number);
    ASSERT_TRUE(loaded.isOk()) << loaded.status().text();
    EXPECT_EQ(loaded->glyph(c.byte), c.expected) << c.number << " byte " << int{c.byte};
    EXPECT_EQ(loaded->number(), c.number);
  }
}

TEST(CodePage, ControlBytesKeepThePcSymbolsInEveryCodePage) {
  for (const int number : {850, 852, 866}) {
    const Result<CodePage> loaded = CodePage::load(number);
    ASSERT_TRUE(loaded.isOk()) << loaded.status().text();
    // Also covers printable ASCII and 0x7F, which load() leaves as the constructor set them.
    for (int byte = 0; byte < 0x80; ++byte) {
      EXPECT_EQ(loaded->glyph(static_cast<std::uint8_t>(byte)), cp437ToUnicode(static_cast<std::uint8_t>(byte)))
          << number << " byte " << byte;
    }
  }
}

TEST(CodePage, WhatIsNotASingleByteDosCodePageIsAnError) {
  struct Case {
    int number;
    std::string_view says;
  };
  // Each case ends at a different check: iconv_open fails, a lone byte gives EINVAL, a printable
  // ASCII byte converts to something else.
  const Case cases[] = {
      {9999, "not known"},           // no such code page
      {932, "multi-byte"},           // Shift JIS
      {500, "does not keep ASCII"},  // EBCDIC
  };
  for (const Case& c : cases) {
    const Result<CodePage> loaded = CodePage::load(c.number);
    ASSERT_FALSE(loaded.isOk()) << c.number;
    EXPECT_NE(loaded.status().message().find("code page " + std::to_string(c.number)), std::string::npos);
    EXPECT_NE(loaded.status().message().find(c.says), std::string::npos) << loaded.status().message();
  }
}

TEST(CodePage, TextsBecomeTheUtf8OfTheirGlyphs) {
  const Result<CodePage> loaded = CodePage::load(850);
  ASSERT_TRUE(loaded.isOk());
  // A hex escape runs on through every hex digit, so the letter after it must not be one of a to
  // f; 'r' and 'n' end it here.
  EXPECT_EQ(loaded->toUtf8("J\x9Brgensen \xB5ngel\x01"), "Jørgensen Ángel☺");
  EXPECT_EQ(CodePage().toUtf8("J\x9Brgensen"), "J¢rgensen");
  EXPECT_EQ(loaded->byteOf(U'Ø'), std::uint8_t{0x9D});
  // Byte 0x41 does stand for 'A', but byteOf() turns ASCII away before searching.
  EXPECT_EQ(loaded->byteOf(U'A'), std::nullopt);
}

TEST(CodePage, NumbersParseFromOneTo65535) {
  EXPECT_EQ(parseCodePageNumber("850"), 850);
  EXPECT_EQ(parseCodePageNumber("65535"), 65535);
  // "123456" fails on length, "65536" and "0" on range, and the words with letters or a sign on
  // the digit test.
  for (const std::string_view word : {"", "0", "65536", "cp850", "850x", "-850", "123456"}) {
    EXPECT_EQ(parseCodePageNumber(word), std::nullopt) << word;
  }
}

TEST(CodePage, TheStoresCodePageIs437UntilOneIsChosen) {
  // Holds only while no earlier test in the same process has left another code page chosen.
  EXPECT_EQ(storeCodePage().number(), 437);
  const Result<CodePage> loaded = CodePage::load(866);
  ASSERT_TRUE(loaded.isOk());
  useStoreCodePage(*loaded);
  EXPECT_EQ(storeCodePage().glyph(0x88), U'И');
  // Restores the default for tests that run later in this process.
  useStoreCodePage(CodePage());
}

}  // namespace
}  // namespace tesselink
