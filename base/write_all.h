// Writing a whole buffer to a file descriptor, whatever write() does on the
// way: short writes are carried on, interrupted ones retried.
#ifndef TESSELINK_BASE_WRITE_ALL_H_
#define TESSELINK_BASE_WRITE_ALL_H_

#include <cstddef>
#include <string_view>

namespace tesselink {

// Writes the `size` bytes at `data` to `fd`. Returns 0 when all were
// written, otherwise the errno of the write that failed (EIO for a write
// that wrote nothing without saying why, so a caller never spins on it);
// what came before the failure has been written. Calls nothing but write(),
// so a signal handler may use it; errno is left as that write set it.
// A write to a pipe whose reader has gone raises SIGPIPE as usual: a caller
// that wants EPIPE instead ignores SIGPIPE.
int writeAll(int fd, const void* data, std::size_t size);

inline int writeAll(int fd, std::string_view bytes) { return writeAll(fd, bytes.data(), bytes.size()); }

}  // namespace tesselink

#endif  // TESSELINK_BASE_WRITE_ALL_H_
