// The store's texts and amounts as every form of the export writes them.
//
// A text is its field's text up to its NUL and never past its width
// (store/text_field.h) without its trailing blanks (the catalogue pads item
// names to the screen's column), in UTF-8: each byte becomes its character in
// the store's code page (base/code_page.h; the writers' "Cp437" names are
// from when 437 was the only one), so the control bytes
// 0x01-0x1F and 0x7F come out as their symbols (0x01 U+263A, 0x0A U+25D9)
// and no text ever holds a control character, a CR or a LF among them.
//
// An amount is formatMoney(value, 0), the text the screen shows without the
// padding of its "%9.2Lf" ("17.50", "-3.00", "inf", "nan"), with beside it
// the same amount as a whole number of cents (1750, -300) when that number
// lies below 2^53 in magnitude, so that a reader holding numbers as binary
// doubles (JSON, spreadsheets) takes every such amount exactly.
#ifndef TESSELINK_EXPORT_EXPORT_TEXT_H_
#define TESSELINK_EXPORT_EXPORT_TEXT_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/output_buffer.h"
#include "invoice/card_number.h"  // the card numbers, masked as on the printed page
#include "number/extended.h"
#include "number/money_format.h"  // kExactCentsLimit, moneyTextCents
#include "store/text_field.h"

namespace tesselink {

// `text` without the blanks (' ') at its end.
constexpr std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// A field's text as the export takes it: fieldText without trailing blanks.
template <std::size_t N>
std::string_view exportedField(const char (&field)[N]) {
  return withoutTrailingBlanks(fieldText(field));
}

// Appends to `out` what `write` writes at the pointer it is given, at most
// `bound` bytes: the writers below on a std::string. `write` takes a char*
// and returns the end of what it wrote.
template <typename Write>
void appendWritten(std::string& out, std::size_t bound, Write&& write) {
  const std::size_t start = out.size();
  out.resize(start + bound);
  char* const end = write(out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// The writers behind the export's forms, each writing at `at` and returning
// the end of what it wrote. REQUIRES for each: room for what it can write,
// as its comment says.

// `bytes` as they are: bytes.size() bytes.
inline char* writeBytes(char* at, std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// A text known when compiled, without its NUL: N - 1 bytes.
template <std::size_t N>
char* writeLiteral(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

// The most bytes writeNumber writes.
inline constexpr std::size_t kMaxNumberBytes = 20;

// `value` in decimal: at most kMaxNumberBytes bytes.
inline char* writeNumber(char* at, std::int64_t value) { return std::to_chars(at, at + kMaxNumberBytes, value).ptr; }

// The most bytes writeCsvCp437 writes for a text of `bytes` bytes.
constexpr std::size_t csvCp437Bound(std::size_t bytes) { return 3 * bytes + 2; }

// The store's text `cp437` as one CSV field of its UTF-8, as
// appendCsvCp437 appends it: at most csvCp437Bound(cp437.size()) bytes.
char* writeCsvCp437(char* at, std::string_view cp437, char delimiter);
inline char* writeCsvCp437(char* at, std::string_view cp437) { return writeCsvCp437(at, cp437, ','); }

// The most bytes writeCsvField writes for a field of `bytes` bytes.
constexpr std::size_t csvFieldBound(std::size_t bytes) { return 2 * bytes + 2; }

// `field` as appendCsvField appends it: at most csvFieldBound(field.size())
// bytes.
char* writeCsvField(char* at, std::string_view field, char delimiter);
inline char* writeCsvField(char* at, std::string_view field) { return writeCsvField(at, field, ','); }

// Appends `field` to `out` as one CSV field (RFC 4180) of a CSV whose
// fields are separated by `delimiter` (',', ';' or a tab): in double
// quotes, its quotes doubled, when it holds the delimiter, a double quote,
// CR or LF.
void appendCsvField(std::string& out, std::string_view field, char delimiter);
inline void appendCsvField(std::string& out, std::string_view field) { appendCsvField(out, field, ','); }

// Appends the store's text `cp437` to `out` as one CSV field of its
// UTF-8 (only the delimiter or a double quote make it quoted: its UTF-8
// holds no CR, LF or tab).
void appendCsvCp437(std::string& out, std::string_view cp437, char delimiter);
inline void appendCsvCp437(std::string& out, std::string_view cp437) { appendCsvCp437(out, cp437, ','); }

// An amount as the export writes it: its text and, when it has one, its
// whole number of cents. Holds its text itself, so that setting one costs no
// allocation for any amount a DecimalNumber can hold (at most 131
// characters); longer texts are kept all the same.
class MoneyText {
 public:
  MoneyText() { set(0); }

  // formatMoney(value, 0) and its cents: the text's digits read as one
  // number, when it has digits (not "inf", "-inf" or "nan") and that number
  // lies below kExactCentsLimit in magnitude ("-0.00" gives 0).
  void set(Extended value);

  std::string_view text() const { return longText_.empty() ? std::string_view(text_, length_) : longText_; }
  const std::optional<std::int64_t>& cents() const { return cents_; }

 private:
  static constexpr std::size_t kTextRoom = 160;
  char text_[kTextRoom];
  std::size_t length_ = 0;
  std::string longText_;  // a text that did not fit text_
  std::optional<std::int64_t> cents_;
};

// The cents of a money text as MoneyText gives them: the digits of
// "[-]D.DD" read as one number below kExactCentsLimit in magnitude;
// nothing for any other text.
std::optional<std::int64_t> centsOfMoneyText(std::string_view text);

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_EXPORT_TEXT_H_
