// What the file-reading fuzz targets share: a check that stops the run when
// a promise is broken, a scratch directory to work in, and a whole-file write.
#ifndef TESSELINK_FUZZ_FUZZ_FILES_H_
#define TESSELINK_FUZZ_FUZZ_FILES_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "testing/scratch_directory.h"

namespace tesselink::fuzzing {

inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Makes a fresh directory named after `prefix` and works in it; it is
// removed when the fuzzer exits. The store's files are named relative to the
// current directory, so each input is written there. Called once, from
// LLVMFuzzerInitialize.
inline void enterScratchDirectory(const char* prefix) {
  static const testing::ScratchDirectory directory(prefix);
}

// Replaces the file `name` with exactly `size` bytes of `data`.
inline void writeWholeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  require(fd >= 0);
  require(size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
  ::close(fd);
}

}  // namespace tesselink::fuzzing

#endif  // TESSELINK_FUZZ_FUZZ_FILES_H_
