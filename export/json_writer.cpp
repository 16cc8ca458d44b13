#include "export/json_writer.h"

#include "base/cp437.h"

namespace tesselink {

namespace {

constexpr bool needsEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

void appendEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  constexpr char kHex[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(escape, sizeof escape);
}

}  // namespace

void appendJsonEscaped(std::string& out, std::string_view utf8) {
  std::size_t run = 0;  // the start of the bytes copied as they are
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (!needsEscape(byte)) continue;
    out.append(utf8.data() + run, i - run);
    appendEscape(out, byte);
    run = i + 1;
  }
  out.append(utf8.data() + run, utf8.size() - run);
}

void appendJsonCp437(std::string& out, std::string_view cp437) {
  // Of the code page's bytes only the quote and the backslash stand for
  // themselves and need a backslash; the control bytes are symbols.
  std::size_t run = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    if (cp437[i] != '"' && cp437[i] != '\\') continue;
    appendCp437AsUtf8(out, cp437.substr(run, i - run));
    out += '\\';
    out += cp437[i];
    run = i + 1;
  }
  appendCp437AsUtf8(out, cp437.substr(run));
}

}  // namespace tesselink
