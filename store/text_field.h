// Fixed-width text fields of the store's records: a NUL-terminated code page
// 437 text within the field's width. Files may hold anything, so a field is
// read up to its first NUL and never beyond its width.
#ifndef TESSELINK_STORE_TEXT_FIELD_H_
#define TESSELINK_STORE_TEXT_FIELD_H_

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tesselink {

// The text of a field: its bytes up to the first NUL, or all of them.
inline std::string_view fieldText(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return {field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width};
}

template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
  return fieldText(field, N);
}

// Stores text into a field, cut to width - 1 bytes, NUL-padded to the end.
template <std::size_t N>
void setFieldText(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memset(field, 0, N);
  if (length > 0) std::memcpy(field, text.data(), length);  // an empty view may have no data
}

}  // namespace tesselink

#endif  // TESSELINK_STORE_TEXT_FIELD_H_
