// A command's output on its way to a file descriptor (standard output, as a
// rule): appended to a buffer and handed to write() in large pieces, every
// piece written whole (writeAll). A failed write is told once, in one line
// on the error stream, except a closed pipe: the reader has gone
// (`tesselink export | head`), which wants no more and needs no word. The
// command then ends with its write-failure status.
//
// The writer writes only; a command that wants a closed pipe to be a failed
// write rather than its death ignores SIGPIPE (and SIGXFSZ, for a file past
// the size limit) before it writes.
#ifndef TESSELINK_BASE_OUTPUT_WRITER_H_
#define TESSELINK_BASE_OUTPUT_WRITER_H_

#include <cstddef>
#include <string>

#include "base/output_buffer.h"

namespace tesselink {

class OutputWriter {
 public:
  // Writes to `fd` once `flushBytes` are buffered, telling a failure on
  // `errorFd` as "tesselink: cannot write WHAT: REASON", `what` naming the
  // output ("the export").
  OutputWriter(int fd, int errorFd, std::string what, std::size_t flushBytes);
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // What is not written yet; the caller appends to it.
  OutputBuffer& buffer() { return buffer_; }

  // Writes what is buffered once it is flushBytes or more. False once a
  // write has failed (the failure told as the header says).
  bool flushWhenFull() { return buffer_.size() < flushBytes_ ? !failed_ : flush(); }

  // Writes what is buffered. False once a write has failed; nothing is
  // written after a failure.
  bool flush();

 private:
  int fd_;
  int errorFd_;
  std::string what_;
  std::size_t flushBytes_;
  OutputBuffer buffer_;
  bool failed_ = false;
};

}  // namespace tesselink

#endif  // TESSELINK_BASE_OUTPUT_WRITER_H_
