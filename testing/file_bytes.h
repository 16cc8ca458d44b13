// Test support: whole files as byte strings, and a record as the bytes it is
// stored as.
#ifndef TESSELINK_TESTING_FILE_BYTES_H_
#define TESSELINK_TESTING_FILE_BYTES_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tesselink::testing {

// Makes `name` hold exactly `bytes`, creating or truncating it.
inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The file's bytes, or nothing when it is not a regular file or cannot be read.
inline std::optional<std::string> readFile(const std::string& name) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(name, ignored)) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of `record` as a store file holds them: the records are plain
// structs written whole.
template <typename Record>
std::string bytesOf(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_FILE_BYTES_H_
