// The buffered output writer: pieces once full, a closed pipe quiet, every
// other failure told once.
#include "base/output_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace tesselink {
namespace {

// What the read end of a non-blocking pipe holds now.
std::string drain(int fd) {
  std::string bytes;
  char chunk[4096];
  // Stops at -1 as well as at 0: an empty non-blocking pipe gives EAGAIN while its write end is
  // open, where a blocking one would hang the test.
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

// Owns both ends of a pipe and closes them when it goes; -1 marks an end that is not open. A copy
// would close the same descriptors twice, so there is none.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    closeRead();
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void closeRead() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    // Keeps the destructor from closing this number again, when another file may have taken it.
    fds_[0] = -1;
  }

 private:
  int fds_[2];
};

TEST(OutputWriter, WritesOnceAPieceIsFullAndTheRestOnFlush) {
  Pipe out, errors;
  OutputWriter writer(out.writeEnd(), errors.writeEnd(), "the check", 8);
  writer.buffer().append("1234567");
  EXPECT_TRUE(writer.flushWhenFull());
  EXPECT_EQ(drain(out.readEnd()), "") << "less than a piece waits";
  // 7 + 2 = 9 bytes pass the threshold of 8, and all nine go out, not just the first eight.
  writer.buffer().append("89");
  EXPECT_TRUE(writer.flushWhenFull());
  EXPECT_EQ(drain(out.readEnd()), "123456789");
  writer.buffer().append("end");
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(drain(out.readEnd()), "end");
  EXPECT_TRUE(writer.flush()) << "nothing to write is no failure";
  EXPECT_EQ(drain(errors.readEnd()), "");
}

TEST(OutputWriter, TellsAFailedWriteOnceAndWritesNothingAfterIt) {
  // Every write to /dev/full fails with ENOSPC, the reason expected in the message below.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  Pipe errors;
  OutputWriter writer(full, errors.writeEnd(), "the printout", 4);
  writer.buffer().append("page");
  EXPECT_FALSE(writer.flushWhenFull());
  // Four bytes reach the threshold again, so flushWhenFull goes on to flush, which must return
  // false without a second message.
  writer.buffer().append("more");
  EXPECT_FALSE(writer.flushWhenFull());
  EXPECT_FALSE(writer.flush());
  ::close(full);
  EXPECT_EQ(drain(errors.readEnd()), "tesselink: cannot write the printout: No space left on device\n");
}

TEST(OutputWriter, AClosedPipeFailsWithoutAWord) {
  struct sigaction ignore {};
  struct sigaction previous {};
  // With the default action, writing to a pipe that has no reader would end the test process
  // instead of failing with EPIPE.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  Pipe out, errors;
  out.closeRead();
  OutputWriter writer(out.writeEnd(), errors.writeEnd(), "the export", 1);
  writer.buffer().append("row");
  EXPECT_FALSE(writer.flushWhenFull());
  EXPECT_FALSE(writer.flush());
  ::sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(drain(errors.readEnd()), "");
}

}  // namespace
}  // namespace tesselink
