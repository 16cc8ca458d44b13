/*
 * Builds the tables of a DOS code page and answers lookups and conversions from them. The
 * constructor fills glyphs_ from code page 437; load() starts from that object and replaces the
 * upper half with what iconv gives. Both finish with makeTables(), which derives the case folding
 * and the UTF-8 forms from glyphs_ and so must run after the last change to it. The store's choice
 * is one process-wide object that useStoreCodePage() overwrites without a lock.
 */
#include "base/code_page.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstring>

#include "base/cp437.h"

namespace tesselink {
namespace {

// An iconv conversion descriptor, closed when it goes.
class Converter {
 public:
  // From the code page `number`, by either of the names iconv may know it by.
  explicit Converter(int number) {
    // For 850 this tries "IBM850" and then "CP850". A failed iconv_open returns the -1 that open()
    // tests for.
    for (const char* prefix : {"IBM", "CP"}) {
      cd_ = iconv_open("UTF-32LE", (prefix + std::to_string(number)).c_str());
      if (open()) return;
    }
  }
  ~Converter() {
    if (open()) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // What one byte alone converts to: the characters, or the errno iconv gave
  // (EILSEQ for a byte the code page leaves undefined, EINVAL for the first
  // byte of a longer character).
  struct Converted {
    int error = 0;
    std::size_t count = 0;
    char32_t first = 0;
  };
  Converted convert(std::uint8_t byte) {
    // One descriptor serves every byte, so an error or half-read character left by the previous
    // call must not affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[16] = {};
    char* inAt = in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    Converted converted;
    // The second call, without input, makes iconv write out a character it may be holding back to
    // combine with a following one, so count includes it.
    if (iconv(cd_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
      converted.error = errno;
    } else if (iconv(cd_, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
      converted.error = errno;
    }
    // UTF-32LE takes four bytes per character and, with its byte order named, has no byte order
    // mark: 12 bytes left of 16 means one character.
    converted.count = (sizeof out - outLeft) / 4;
    // Put together byte by byte, so the host's byte order does not matter; the top byte is widened
    // first to keep the shift out of int's sign bit.
    converted.first = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24);
    return converted;
  }

 private:
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

constexpr char32_t kUndefined = 0xFFFD;

// Built on first use, so a caller gets code page 437 whatever the order of static initialization.
CodePage& chosen() {
  static CodePage codePage;
  return codePage;
}

}  // namespace

CodePage::CodePage() {
  for (int byte = 0; byte < 256; ++byte)
    glyphs_[static_cast<std::size_t>(byte)] = cp437ToUnicode(static_cast<std::uint8_t>(byte));
  makeTables();
}

Result<CodePage> CodePage::load(int number) {
  const std::string name = "code page " + std::to_string(number);
  Converter converter(number);
  if (!converter.open()) {
    return Status::failure(
        name + " is not known to this system's iconv (no such code page, or its conversion module is missing)", errno);
  }
  // Starting from 437 supplies the control symbols, 0x7F and ASCII; the next loop only checks and
  // stores nothing.
  CodePage codePage;
  codePage.number_ = number;
  for (int byte = 0x20; byte < 0x7F; ++byte) {
    const Converter::Converted converted = converter.convert(static_cast<std::uint8_t>(byte));
    if (converted.error == EINVAL) return Status::failure(name + " is a multi-byte character set, not a DOS code page");
    if (converted.error != 0 || converted.count != 1 || converted.first != static_cast<char32_t>(byte)) {
      return Status::failure(name + " does not keep ASCII in its lower half: it is not a DOS code page");
    }
  }
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const Converter::Converted converted = converter.convert(static_cast<std::uint8_t>(byte));
    if (converted.error == EINVAL) return Status::failure(name + " is a multi-byte character set, not a DOS code page");
    if (converted.count > 1) return Status::failure(name + " gives a byte more than one character");
    // Characters below 0xA0 would put control characters into the output, those from 0x10000 up
    // need four UTF-8 bytes, and surrogates have no valid UTF-8. Such a byte, like one iconv
    // rejects with EILSEQ, becomes undefined without failing the load.
    const bool defined = converted.error == 0 && converted.count == 1 && converted.first >= 0xA0 &&
                         converted.first < 0x10000 && (converted.first < 0xD800 || converted.first > 0xDFFF);
    codePage.glyphs_[static_cast<std::size_t>(byte)] = defined ? converted.first : kUndefined;
  }
  codePage.makeTables();
  return codePage;
}

// Unicode's case mapping, from the C library's UTF-8 locale, whatever the
// process's own locale is; nullptr where the locale cannot be had, when
// only ASCII folds.
namespace {
// Tried once; the result, nullptr included, is kept for the life of the process.
locale_t caseLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}
}  // namespace

void CodePage::makeTables() {
  for (std::size_t byte = 0; byte < 256; ++byte) folding_[byte] = static_cast<std::uint8_t>(byte);
  for (int capital = 'A'; capital <= 'Z'; ++capital) {
    folding_[static_cast<std::size_t>(capital)] = static_cast<std::uint8_t>(capital - 'A' + 'a');
  }
  std::array<int, 256> spellings{};  // how many bytes fold to each byte
  // After the ASCII pass 'a' counts 2, 'A' counts 0 and each upper byte 1.
  for (std::size_t byte = 0; byte < 256; ++byte) ++spellings[folding_[byte]];
  const locale_t locale = caseLocale();
  for (std::size_t byte = 0x80; locale != nullptr && byte < 256; ++byte) {
    const char32_t glyph = glyphs_[byte];
    const auto small = static_cast<char32_t>(towlower_l(static_cast<wint_t>(glyph), locale));
    if (small == glyph) continue;
    const std::optional<std::uint8_t> target = small < 0x80 ? std::optional<std::uint8_t>(small) : byteOf(small);
    // In 850, Ø (0x9D) folds to ø (0x9B), whose count goes from 1 to 2. In 857, İ (0x98) finds 'i'
    // already at 2 and stays itself.
    if (!target || spellings[*target] >= 2) continue;
    --spellings[byte];
    ++spellings[*target];
    folding_[byte] = *target;
  }

  for (std::size_t byte = 0; byte < 256; ++byte) {
    std::string bytes;
    appendUtf8(bytes, glyphs_[byte]);
    Utf8Glyph& glyph = utf8_[byte];
    // Cleared first because writeAsUtf8() copies all three bytes, even those beyond the length.
    glyph = Utf8Glyph{};
    glyph.length = static_cast<std::uint8_t>(bytes.size());
    std::memcpy(glyph.bytes, bytes.data(), bytes.size() < sizeof glyph.bytes ? bytes.size() : sizeof glyph.bytes);
  }
}

// A linear search that gives the lowest matching byte, which matters for U+FFFD, as several
// undefined bytes may share it.
std::optional<std::uint8_t> CodePage::byteOf(char32_t ch) const {
  if (ch < 0x80) return std::nullopt;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if ((byte < 0x20 || byte >= 0x7F) && glyphs_[byte] == ch) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

std::string CodePage::toUtf8(std::string_view text) const {
  std::string out;
  appendAsUtf8(out, text);
  return out;
}

// `text` must not point into `out`, since the resize may move its storage.
void CodePage::appendAsUtf8(std::string& out, std::string_view text) const {
  // Room for the longest form, so each glyph is stored without a check.
  const std::size_t start = out.size();
  out.resize(start + text.size() * kMaxUtf8BytesPerCodePageByte);
  char* const end = writeAsUtf8(out.data() + start, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// A one-byte glyph still stores three bytes; the next glyph overwrites the surplus, and after the
// last one up to two stray bytes lie beyond the returned end. Hence the full room is needed even
// for plain ASCII.
char* CodePage::writeAsUtf8(char* out, std::string_view text) const {
  static_assert(sizeof(Utf8Glyph::bytes) == kMaxUtf8BytesPerCodePageByte);
  for (const char byte : text) {
    const Utf8Glyph& glyph = utf8_[static_cast<std::uint8_t>(byte)];
    // All three bytes go in one store; the length tells how many count.
    std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
    out += glyph.length;
  }
  return out;
}

// Five digits at most keep the sum far from overflow; leading zeros pass, so "00850" gives 850.
std::optional<int> parseCodePageNumber(std::string_view word) {
  if (word.empty() || word.size() > 5) return std::nullopt;
  int number = 0;
  for (const char digit : word) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');  // [0, 99999]
  }
  if (number < 1 || number > 65535) return std::nullopt;
  return number;
}

// Without the locale the answer is false for every character, ASCII letters included.
bool isUnicodeLetter(char32_t ch) {
  const locale_t locale = caseLocale();
  return locale != nullptr && iswalpha_l(static_cast<wint_t>(ch), locale) != 0;
}

const CodePage& storeCodePage() { return chosen(); }

// Copies into the existing object, so references from storeCodePage() stay valid but show the new
// tables from then on.
void useStoreCodePage(const CodePage& codePage) { chosen() = codePage; }

}  // namespace tesselink
