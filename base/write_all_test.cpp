#include "base/write_all.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tesselink {
namespace {

// A pipe of one page holds far less than the buffer, so the writes come
// back short and the rest must follow as the reader drains it.
TEST(WriteAll, CarriesOnAfterShortWritesUntilEveryByteIsWritten) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>('a' + i % 26);
  std::string read;
  std::thread reader([&] {
    char chunk[1000];
    ssize_t got;
    while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0) read.append(chunk, static_cast<std::size_t>(got));
  });
  EXPECT_EQ(writeAll(fds[1], bytes), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(read, bytes);
}

TEST(WriteAll, ReturnsTheErrnoOfTheWriteThatFailed) {
  EXPECT_EQ(writeAll(-1, "x"), EBADF);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  EXPECT_EQ(writeAll(fds[1], "no reader"), EPIPE);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ::close(fds[1]);
  const int full = ::open("/dev/full", O_WRONLY);
  if (full >= 0) {
    EXPECT_EQ(writeAll(full, "x"), ENOSPC);
    ::close(full);
  }
  EXPECT_EQ(writeAll(-1, ""), 0) << "nothing to write is no write";
}

}  // namespace
}  // namespace tesselink
