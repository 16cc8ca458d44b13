/*
 * Hands the buffered bytes to writeAll and remembers the first failure, after which flush()
 * returns false at once.
 */
#include "base/output_writer.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/write_all.h"

namespace tesselink {

OutputWriter::OutputWriter(int fd, int errorFd, std::string what, std::size_t flushBytes)
    : fd_(fd), errorFd_(errorFd), what_(std::move(what)), flushBytes_(flushBytes) {
  // The extra 64 KiB lets the last piece before a flush run past flushBytes without making the
  // buffer grow.
  buffer_.reserve(flushBytes + (std::size_t{64} << 10));
}

bool OutputWriter::flush() {
  if (failed_) return false;
  const int error = buffer_.empty() ? 0 : writeAll(fd_, buffer_.view());
  // Emptied after a failure too: the bytes are dropped, not kept for another try.
  buffer_.clear();
  if (error == 0) return true;
  failed_ = true;
  if (error != EPIPE) {
    // Nothing more can be told when the error stream fails too.
    (void)writeAll(errorFd_, "tesselink: cannot write " + what_ + ": " + std::strerror(error) + "\n");
  }
  return false;
}

}  // namespace tesselink
