// The PC character set, code page 437, as the terminal shows it, and texts
// converted between it and UTF-8.
//
// Every one of the 256 bytes has its own Unicode character: the symbols of
// 0x01-0x1F and 0x7F, the accented letters, the box-drawing lines, the shade
// and half blocks, the Greek letters and mathematical signs. Byte 0x00 shows
// blank like a space; it is FIGURE SPACE so that no two bytes share a
// character and a screen can be read back unambiguously.
//
// For a terminal whose locale cannot show Unicode, each byte also has a
// stand-in: the terminal's line-drawing character (its alternate character
// set, named by the VT100 letter terminfo's acsc uses) for lines, corners,
// blocks and the few signs that set has, and a plain ASCII look-alike for
// everything else, so that borders never vanish.
#ifndef TESSELINK_BASE_CP437_H_
#define TESSELINK_BASE_CP437_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesselink {

// The Unicode character of a code page 437 byte.
char32_t cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte whose character is `ch`, if there is one. Plain
// ASCII (below 0x80) is not looked up: it has no second spelling.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

// Appends the UTF-8 bytes of `ch` (a Unicode scalar value) to `out`.
void appendUtf8(std::string& out, char32_t ch);

// A code page 437 text in UTF-8, each byte as the character the screen
// shows for it (cp437ToUnicode): the control bytes 0x01-0x1F and 0x7F become
// their symbols, so the result never holds a control character, and every
// result is valid UTF-8.
std::string cp437ToUtf8(std::string_view text);

// Appends cp437ToUtf8(text) to `out`, for writers that build their output in
// one buffer.
void appendCp437AsUtf8(std::string& out, std::string_view text);

// The most UTF-8 bytes a code page 437 byte becomes (the box-drawing lines,
// U+2500 on, take three).
inline constexpr std::size_t kMaxUtf8BytesPerCp437Byte = 3;

// Writes cp437ToUtf8(text) at `out` and returns the end of what it wrote,
// for writers that keep their own room. REQUIRES: `out` has room for
// kMaxUtf8BytesPerCp437Byte bytes per byte of `text`.
char* writeCp437AsUtf8(char* out, std::string_view text);

// A UTF-8 text in code page 437: plain ASCII as it is, every other
// character as its code page byte (unicodeToCp437), or `replacement` where
// the code page has none. A malformed sequence (a stray continuation byte,
// an overlong or surrogate form, a lead byte without its continuation) gives
// one `replacement` and reading goes on after it; a sequence cut short by
// the end of the text is dropped.
std::string utf8ToCp437(std::string_view utf8, char replacement = '?');

// How a byte is shown without Unicode.
struct NarrowGlyph {
  char lineDrawing;  // VT100 alternate-set letter ('l' is the top-left corner), or 0
  char ascii;        // printable ASCII look-alike, always set
};

// The stand-in of a byte. Double lines are drawn as the single lines of the
// same shape, since the alternate set has no double lines.
NarrowGlyph cp437Narrow(std::uint8_t byte);

}  // namespace tesselink

#endif  // TESSELINK_BASE_CP437_H_
