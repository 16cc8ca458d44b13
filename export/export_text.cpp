#include "export/export_text.h"

#include "base/cp437.h"
#include "number/money_format.h"

namespace tesselink {

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void appendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendCsvCp437(std::string& out, std::string_view cp437) {
  if (cp437.find_first_of(",\"") == std::string_view::npos) {
    appendCp437AsUtf8(out, cp437);
    return;
  }
  out += '"';
  std::size_t run = 0;  // the start of the bytes not yet written
  for (std::size_t quote; (quote = cp437.find('"', run)) != std::string_view::npos; run = quote + 1) {
    appendCp437AsUtf8(out, cp437.substr(run, quote + 1 - run));
    out += '"';
  }
  appendCp437AsUtf8(out, cp437.substr(run));
  out += '"';
}

std::optional<std::int64_t> centsOfMoneyText(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // At least "D.DD": the digits, then the point before the last two.
  if (text.size() < 4 || text[text.size() - 3] != '.') return std::nullopt;
  std::int64_t cents = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == text.size() - 3) continue;
    if (!isDigit(text[i])) return std::nullopt;
    cents = cents * 10 + (text[i] - '0');
    if (cents >= kExactCentsLimit) return std::nullopt;  // [0, 2^53), so the next step cannot overflow
  }
  return negative ? -cents : cents;
}

void MoneyText::set(Extended value) {
  const std::size_t length = formatMoney(text_, sizeof text_, value, 0);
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
