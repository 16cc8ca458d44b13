// The code page the store's texts are written in: a DOS PC character set
// (437, the US one and the default; 850 in Western Europe; 852, 865, 866...),
// each of its 256 bytes as the Unicode character it stands for.
//
// The tables come from the C library's iconv, which holds every DOS code
// page: each of the 128 upper bytes is converted once, when the code page is
// loaded. The printable ASCII bytes 0x20-0x7E must convert to themselves
// (which turns away EBCDIC and other sets that are not PC code pages), and
// the control bytes 0x00-0x1F and 0x7F keep the PC's symbols of code page
// 437 (base/cp437.h) in every code page, as the screen has always shown
// them. An upper byte that the code page leaves undefined shows as U+FFFD.
//
// The store's code page is chosen once, at start, before any store text is
// read (storeCodePage, useStoreCodePage): it is a property of the store
// being read, like the C library's locale is of the process, and every
// writer of store texts (the screen's back end, the export, the printout,
// find and the check) reads it from there rather than having it handed
// through every layer. Until a code page is chosen it is 437, made from
// base/cp437.h's table without iconv, so the default never depends on the
// C library's conversion modules.
//
// What the code page does not apply to: the program's own drawing (the
// window frames, the item window's half blocks, the labels), which is code
// page 437's whatever the store's code page.
#ifndef TESSELINK_BASE_CODE_PAGE_H_
#define TESSELINK_BASE_CODE_PAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace tesselink {

class CodePage {
 public:
  // Code page 437, from base/cp437.h's table.
  CodePage();

  // The code page `number` through iconv ("IBM850", then "CP850"). Fails,
  // with a sentence naming the code page, when iconv knows no such code page
  // or its module is missing on this machine, when it is not a single-byte
  // set (a byte alone is an incomplete character, as in 932 or 936), or when
  // it does not keep ASCII in its lower half.
  static Result<CodePage> load(int number);

  int number() const { return number_; }

  // The character byte `byte` stands for.
  char32_t glyph(std::uint8_t byte) const { return glyphs_[byte]; }

  // The byte whose character is `ch`, if there is one; plain ASCII (below
  // 0x80) is not looked up, as unicodeToCp437 does.
  std::optional<std::uint8_t> byteOf(char32_t ch) const;

  // A text of the code page in UTF-8, each byte as its glyph: never a control
  // character, always valid UTF-8.
  std::string toUtf8(std::string_view text) const;
  void appendAsUtf8(std::string& out, std::string_view text) const;
  // Writes toUtf8(text) at `out` and returns the end of what it wrote.
  // REQUIRES: room for kMaxUtf8BytesPerCodePageByte bytes per byte of `text`.
  char* writeAsUtf8(char* out, std::string_view text) const;

  // Each byte with its case ignored, by Unicode's simple lower-case mapping
  // of its glyph: a byte whose glyph's small letter is in the code page (or
  // is ASCII) gives that letter's byte, every other byte is itself. No byte
  // has more than one capital that folds to it: where a second would (in
  // 857, both I and İ have the small letter i), the one met later in the
  // code page keeps its own case, so that every folded byte has at most two
  // spellings. Code page 437 made by CodePage() folds the same way; find
  // keeps its own narrower folding for 437 (invoice/invoice_search.h).
  const std::array<std::uint8_t, 256>& caseFolding() const { return folding_; }

  friend bool operator==(const CodePage& a, const CodePage& b) { return a.glyphs_ == b.glyphs_; }

 private:
  struct Utf8Glyph {
    char bytes[3];
    std::uint8_t length;
  };
  void makeTables();

  int number_ = 437;
  std::array<char32_t, 256> glyphs_{};
  std::array<Utf8Glyph, 256> utf8_{};
  std::array<std::uint8_t, 256> folding_{};
};

// Every DOS code page's character lies below U+10000, so three UTF-8 bytes
// at most; U+FFFD for an undefined byte takes three too.
inline constexpr std::size_t kMaxUtf8BytesPerCodePageByte = 3;

// The code pages named in a usage error, the DOS ones that iconv holds. Any
// other single-byte code page iconv knows is accepted as well.
inline constexpr std::string_view kNamedCodePages =
    "437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869";

// The code page a word names: its number. Nothing for a word that is not a
// number from 1 to 65535.
std::optional<int> parseCodePageNumber(std::string_view word);

// Whether `ch` is a letter by Unicode's character classes.
bool isUnicodeLetter(char32_t ch);

// The store's code page: 437 until useStoreCodePage chose another.
const CodePage& storeCodePage();
// Chooses the store's code page. Called once, at start, before any store
// text is read and before any thread is started.
void useStoreCodePage(const CodePage& codePage);

}  // namespace tesselink

#endif  // TESSELINK_BASE_CODE_PAGE_H_
