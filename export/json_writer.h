// JSON written as it goes, into a string the caller keeps: objects, arrays,
// strings, integers and null, with the commas between members and elements
// put in by the writer. No document is built in memory, so a writer costs
// nothing per value beyond the bytes it appends.
//
// Strings are escaped as RFC 8259 asks and no more: `"` and `\` with a
// backslash, the control bytes with a short escape where JSON has one (\b
// \t \n \f \r) and as \u00XX otherwise; every other byte, UTF-8 sequences
// among them, is copied as it is. The writer takes the caller's word that a
// string is UTF-8: the export's texts all come from the code page table
// (base/code_page.h), which gives nothing else.
#ifndef TESSELINK_EXPORT_JSON_WRITER_H_
#define TESSELINK_EXPORT_JSON_WRITER_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tesselink {

// Appends `utf8` to `out` as a JSON string's contents, escaped, without the
// quotes around it.
void appendJsonEscaped(std::string& out, std::string_view utf8);

// Appends the store's text `cp437` to `out` as a JSON string's contents:
// its UTF-8 in the store's code page, escaped (only `"` and `\` need it, the
// control bytes being symbols there), without the quotes.
void appendJsonCp437(std::string& out, std::string_view cp437);

// The same written at `at`, for writers that keep their own room
// (OutputBuffer, export/export_text.h); each returns the end of what it
// wrote. REQUIRES: room for the bound beside it.
constexpr std::size_t jsonEscapedBound(std::size_t bytes) { return 6 * bytes; }  // \u00XX
char* writeJsonEscaped(char* at, std::string_view utf8);
constexpr std::size_t jsonCp437Bound(std::size_t bytes) { return 3 * bytes; }
char* writeJsonCp437(char* at, std::string_view cp437);

// Its calls are small and made for every value of every line, so they are
// defined here, where the writer's callers can have them inlined.
class JsonWriter {
 public:
  // Appends to `out`, which must outlive the writer.
  explicit JsonWriter(std::string& out) : out_(out) {}

  // REQUIRES for every call: the calls make one JSON value, at most 64
  // objects and arrays deep, and a value inside an object follows its key.
  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }

  // A member's name. REQUIRES: `name` needs no escaping (the export's own
  // names, made of letters and '_').
  void key(std::string_view name) {
    // The comma, the quoted name and the colon in one piece.
    const bool comma = separate(false);
    const std::size_t start = out_.size();
    out_.resize(start + comma + name.size() + 3);
    char* at = out_.data() + start;
    if (comma) *at++ = ',';
    *at++ = '"';
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    *at++ = '"';
    *at = ':';
    afterKey_ = true;
  }

  void string(std::string_view utf8) {
    separate();
    out_ += '"';
    appendJsonEscaped(out_, utf8);
    out_ += '"';
  }

  // appendJsonCp437 in quotes.
  void cp437String(std::string_view cp437) {
    separate();
    out_ += '"';
    appendJsonCp437(out_, cp437);
    out_ += '"';
  }

  void number(std::int64_t value) {
    separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
  }

  void null() {
    separate();
    out_ += "null";
  }

  // Members written by another writer into a text of their own (`"a":1,"b":2`,
  // no braces), put into the current object as they are.
  void members(std::string_view fragment) {
    if (fragment.empty()) return;
    separate();
    out_ += fragment;
  }

 private:
  // A comma before a value or member that follows another at this depth:
  // written, or with `write` false only said.
  bool separate(bool write = true) {
    if (afterKey_) {
      afterKey_ = false;
      return false;
    }
    const std::uint64_t bit = std::uint64_t{1} << depth_;
    const bool comma = (hasValue_ & bit) != 0;
    if (comma && write) out_ += ',';
    hasValue_ |= bit;
    return comma;
  }

  void open(char bracket) {
    separate();
    out_ += bracket;
    ++depth_;
    hasValue_ &= ~(std::uint64_t{1} << depth_);
  }

  void close(char bracket) {
    --depth_;
    out_ += bracket;
  }

  std::string& out_;
  std::uint64_t hasValue_ = 0;  // bit d: the container at depth d holds a value already
  int depth_ = 0;
  bool afterKey_ = false;
};

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_JSON_WRITER_H_
