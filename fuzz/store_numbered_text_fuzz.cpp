// Reads arbitrary bytes as a numbered text file: the text is the file's bytes
// unchanged, of the file's size, with a NUL behind them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "store/catalog_maintenance.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

// Every input is written into one scratch directory, removed at the end.
static char scratchDirectory[] = "/tmp/tesselink-numbered-text-fuzz-XXXXXX";

static void removeScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDirectory, ignored);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (::mkdtemp(scratchDirectory) == nullptr || ::chdir(scratchDirectory) != 0) std::abort();
  std::atexit(removeScratchDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::open("007.042", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  require(fd >= 0);
  require(size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
  ::close(fd);

  tesselink::NumberedTextReader reader;
  const char* text = reader.loadNumberedText(7, 42);
  require(text != nullptr && reader.textSize() == size);
  require(size == 0 || std::memcmp(text, data, size) == 0);
  require(text[size] == '\0');
  require(reader.loadNumberedText(7, 43) == nullptr && reader.text() == nullptr);
  return 0;
}
