#include "base/cp437.h"

#include "base/code_page.h"

#include <array>
#include <cstring>

namespace tesselink {
namespace {

// 0x00-0x1F: the symbols the PC shows for the control bytes.
constexpr std::array<char32_t, 32> kLowSymbols = {
    0x2007, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// 0x80-0xFF: letters, lines, blocks, Greek and mathematical signs.
constexpr std::array<char32_t, 128> kHighCharacters = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// ASCII look-alikes, one character per byte, for 0x00-0x1F and 0x80-0xFF.
constexpr char kLowAscii[] = " oO****.#o#>+dd*><|!PS_|^v><L-^v";
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA"   // 80-8F
    "EaAooouuyOUcLYPf"   // 90-9F
    "aiounNao?--%%!<>"   // A0-AF
    ".:#|++++++|+++++"   // B0-BF
    "++++-++++++++=++"   // C0-CF
    "+++++++++++#####"   // D0-DF
    "aBGpSsutFOOd8fen"   // E0-EF
    "=+><()/~o..vn2# ";  // F0-FF
static_assert(sizeof(kLowAscii) == 32 + 1 && sizeof(kHighAscii) == 128 + 1);

// The line-drawing letter of a box character, from which arms it has. The
// VT100 alternate set names each shape by a letter: 'q' horizontal, 'x'
// vertical, 'l' 'k' 'm' 'j' the corners, 't' 'u' 'w' 'v' the tees, 'n' the
// cross. Single and double lines of one shape share it.
constexpr char kBoxLetters[] =
    "xuuukkuxkjjjk"  // B3-BF
    "mvwtqntt"
    "mlvwtqnv"      // C0-CF
    "vwwmmllnnjl";  // D0-DA
static_assert(sizeof(kBoxLetters) == (0xDA - 0xB3 + 1) + 1);

// clang-format off
char lineDrawingLetter(std::uint8_t byte) {
  if (byte >= 0xB3 && byte <= 0xDA) return kBoxLetters[byte - 0xB3];
  // clang-format off
  switch (byte) {
    case 0x04: return '`';  // diamond
    case 0x07: return '~';  // bullet
    case 0x10: case 0x1A: return '+';  // right arrow
    case 0x11: case 0x1B: return ',';  // left arrow
    case 0x18: case 0x1E: return '-';  // up arrow
    case 0x19: case 0x1F: return '.';  // down arrow
    case 0x9C: return '}';  // pound sign
      // clang-format on
    case 0xB0:
    case 0xB1:
    case 0xB2: return 'a';  // shades: checker board
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF: return '0';  // blocks
    case 0xE3: return '{';  // pi
    case 0xF1: return 'g';  // plus-minus
    case 0xF2: return 'z';  // greater or equal
    case 0xF3: return 'y';  // less or equal
    case 0xF8: return 'f';  // degree
    case 0xF9: return '~';  // bullet operator
    default:
      return 0;
      // clang-format on
  }
}

}  // namespace

char32_t cp437ToUnicode(std::uint8_t byte) {
  if (byte < 0x20) return kLowSymbols[byte];
  if (byte == 0x7F) return 0x2302;  // house
  if (byte < 0x80) return byte;
  return kHighCharacters[byte - 0x80];
}

std::optional<std::uint8_t> unicodeToCp437(char32_t ch) {
  if (ch < 0x80) return std::nullopt;
  for (int byte = 0; byte < 256; ++byte) {
    if ((byte < 0x20 || byte >= 0x7F) && cp437ToUnicode(static_cast<std::uint8_t>(byte)) == ch) {
      return static_cast<std::uint8_t>(byte);
    }
  }
  return std::nullopt;
}

NarrowGlyph cp437Narrow(std::uint8_t byte) {
  char ascii;
  if (byte < 0x20) {
    ascii = kLowAscii[byte];
  } else if (byte == 0x7F) {
    ascii = '^';
  } else if (byte < 0x80) {
    ascii = static_cast<char>(byte);
  } else {
    ascii = kHighAscii[byte - 0x80];
  }
  return NarrowGlyph{lineDrawingLetter(byte), ascii};
}

void appendUtf8(std::string& out, char32_t ch) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (ch < 0x80) {
    out += byte(ch);
  } else if (ch < 0x800) {
    out += byte(0xC0 | (ch >> 6));
    out += byte(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += byte(0xE0 | (ch >> 12));
    out += byte(0x80 | ((ch >> 6) & 0x3F));
    out += byte(0x80 | (ch & 0x3F));
  } else {
    out += byte(0xF0 | (ch >> 18));
    out += byte(0x80 | ((ch >> 12) & 0x3F));
    out += byte(0x80 | ((ch >> 6) & 0x3F));
    out += byte(0x80 | (ch & 0x3F));
  }
}

namespace {

// Code page 437's UTF-8 table, made once: the one CodePage() holds.
const CodePage& pc437() {
  static const CodePage codePage;
  return codePage;
}

}  // namespace

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  appendCp437AsUtf8(out, text);
  return out;
}

void appendCp437AsUtf8(std::string& out, std::string_view text) { pc437().appendAsUtf8(out, text); }

char* writeCp437AsUtf8(char* out, std::string_view text) {
  static_assert(kMaxUtf8BytesPerCodePageByte == kMaxUtf8BytesPerCp437Byte);
  return pc437().writeAsUtf8(out, text);
}

std::string utf8ToCp437(std::string_view utf8, char replacement) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += utf8[i++];
      continue;
    }
    // The length the lead byte announces and the least value of that length,
    // which tells an overlong form.
    std::size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, least = 0x10000;
    }
    if (length == 0) {  // a continuation byte or a lead byte no character has
      out += replacement;
      ++i;
      continue;
    }
    char32_t ch = lead & (0x7FU >> length);
    std::size_t k = 1;
    for (; k < length && i + k < utf8.size(); ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) break;
      ch = ch << 6 | (next & 0x3FU);
    }
    if (k < length && i + k == utf8.size()) break;  // cut short by the end of the text
    i += k;
    if (k < length || ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
      out += replacement;
      continue;
    }
    out += static_cast<char>(unicodeToCp437(ch).value_or(static_cast<std::uint8_t>(replacement)));
  }
  return out;
}

}  // namespace tesselink
