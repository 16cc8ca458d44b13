// A count and its noun, as every message of the program writes them.
#ifndef TESSELINK_BASE_COUNTED_H_
#define TESSELINK_BASE_COUNTED_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tesselink {

// "1 record", "0 records", "3 records": `noun` is the singular, and its
// plural adds an 's'.
inline std::string counted(std::uint64_t count, std::string_view noun) {
  std::string text = std::to_string(count);
  text += ' ';
  text += noun;
  if (count != 1) text += 's';
  return text;
}

}  // namespace tesselink

#endif  // TESSELINK_BASE_COUNTED_H_
