#include "export/export_text.h"

#include "base/code_page.h"
#include "number/money_format.h"

#include <utility>

namespace tesselink {

char* writeCsvField(char* at, std::string_view field, char delimiter) {
  const char quoted[] = {delimiter, '"', '\r', '\n'};
  if (field.find_first_of(std::string_view(quoted, sizeof quoted)) == std::string_view::npos) {
    return writeBytes(at, field);
  }
  *at++ = '"';
  for (const char c : field) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  return at;
}

void appendCsvField(std::string& out, std::string_view field, char delimiter) {
  appendWritten(out, csvFieldBound(field.size()),
                [field, delimiter](char* at) { return writeCsvField(at, field, delimiter); });
}

char* writeCsvCp437(char* at, std::string_view cp437, char delimiter) {
  static_assert(kMaxUtf8BytesPerCodePageByte == 3, "csvCp437Bound counts three bytes a byte");
  const CodePage& codePage = storeCodePage();
  // A tab byte comes out as its symbol (U+25CB), never as a tab: only a
  // printable delimiter can be met in a store's text.
  const char quoted[] = {'"', delimiter};
  const std::string_view quotedBy(quoted, delimiter == '\t' ? 1 : 2);
  if (cp437.find_first_of(quotedBy) == std::string_view::npos) {
    return codePage.writeAsUtf8(at, cp437);
  }
  // A quote doubled takes two bytes of its room of three.
  *at++ = '"';
  std::size_t run = 0;  // the start of the bytes not yet written
  for (std::size_t quote; (quote = cp437.find('"', run)) != std::string_view::npos; run = quote + 1) {
    at = codePage.writeAsUtf8(at, cp437.substr(run, quote + 1 - run));
    *at++ = '"';
  }
  at = codePage.writeAsUtf8(at, cp437.substr(run));
  *at++ = '"';
  return at;
}

void appendCsvCp437(std::string& out, std::string_view cp437, char delimiter) {
  appendWritten(out, csvCp437Bound(cp437.size()),
                [cp437, delimiter](char* at) { return writeCsvCp437(at, cp437, delimiter); });
}

std::optional<std::int64_t> centsOfMoneyText(std::string_view text) { return moneyTextCents(text); }

void MoneyText::set(Extended value) {
  const std::size_t length = formatMoney(text_, sizeof text_, value, 0);
  // A length that reaches the buffer's size means the text did not fit. The clear matters on
  // reuse: text() prefers longText_ whenever it is not empty, so an old long text would hide the
  // new short one.
  if (length < sizeof text_) {
    length_ = length;
    longText_.clear();
  } else {
    longText_ = formatMoney(value, 0);
    length_ = 0;
  }
  cents_ = centsOfMoneyText(text());
}

}  // namespace tesselink
