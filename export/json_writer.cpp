#include "export/json_writer.h"

#include "base/code_page.h"
#include "export/export_text.h"

namespace tesselink {

namespace {

constexpr bool needsEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

char* writeEscape(char* at, unsigned char byte) {
  *at++ = '\\';
  switch (byte) {
    case '"': *at++ = '"'; return at;
    case '\\': *at++ = '\\'; return at;
    case '\b': *at++ = 'b'; return at;
    case '\t': *at++ = 't'; return at;
    case '\n': *at++ = 'n'; return at;
    case '\f': *at++ = 'f'; return at;
    case '\r': *at++ = 'r'; return at;
    default: break;
  }
  constexpr char kHex[] = "0123456789abcdef";
  const char escape[] = {'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
  std::memcpy(at, escape, sizeof escape);
  return at + sizeof escape;
}

}  // namespace

char* writeJsonEscaped(char* at, std::string_view utf8) {
  std::size_t run = 0;  // the start of the bytes copied as they are
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (!needsEscape(byte)) continue;
    std::memcpy(at, utf8.data() + run, i - run);
    at = writeEscape(at + (i - run), byte);
    run = i + 1;
  }
  std::memcpy(at, utf8.data() + run, utf8.size() - run);
  return at + (utf8.size() - run);
}

char* writeJsonCp437(char* at, std::string_view cp437) {
  static_assert(kMaxUtf8BytesPerCodePageByte == 3, "jsonCp437Bound counts three bytes a byte");
  const CodePage& codePage = storeCodePage();
  // Of the code page's bytes only the quote and the backslash stand for
  // themselves and need a backslash (two bytes of their room of three); the
  // control bytes are symbols.
  std::size_t run = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    if (cp437[i] != '"' && cp437[i] != '\\') continue;
    at = codePage.writeAsUtf8(at, cp437.substr(run, i - run));
    *at++ = '\\';
    *at++ = cp437[i];
    run = i + 1;
  }
  return codePage.writeAsUtf8(at, cp437.substr(run));
}

void appendJsonEscaped(std::string& out, std::string_view utf8) {
  appendWritten(out, jsonEscapedBound(utf8.size()), [utf8](char* at) { return writeJsonEscaped(at, utf8); });
}

void appendJsonCp437(std::string& out, std::string_view cp437) {
  appendWritten(out, jsonCp437Bound(cp437.size()), [cp437](char* at) { return writeJsonCp437(at, cp437); });
}

}  // namespace tesselink
