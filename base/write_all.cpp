/*
 * Advances through the buffer by the count each write() returns until nothing remains.
 */
#include "base/write_all.h"

#include <errno.h>
#include <unistd.h>

namespace tesselink {

int writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      // Nothing was written, so the pointer and size still hold.
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace tesselink
