// A closed standard stream is /dev/null once the program has started, so no
// file opened later can take its number.
#include "base/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tesselink {
namespace {

// Whether `fd` is open on the null device, for reading when `reading`,
// else for writing.
bool isNullDevice(int fd, bool reading) {
  struct stat opened {};
  struct stat null {};
  if (::fstat(fd, &opened) != 0 || ::stat("/dev/null", &null) != 0) return false;
  const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
  return S_ISCHR(opened.st_mode) && opened.st_rdev == null.st_rdev && mode == (reading ? O_RDONLY : O_WRONLY);
}

// Each set of closed streams, in a child that closes them and then opens a
// file as the program opens a store file: every stream is the null device
// again, the file takes a number above them, and the closed ones are noted.
TEST(StandardStreams, EveryClosedStreamIsTheNullDeviceBeforeAFileIsOpened) {
  for (unsigned closed = 1; closed < 8; ++closed) {
    SCOPED_TRACE("closed streams, as bits of 0, 1 and 2: " + std::to_string(closed));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd = 0; fd <= 2; ++fd) {
        if (closed & (1u << fd)) ::close(fd);
      }
      StandardStreams streams;
      if (!openClosedStandardStreams(streams)) ::_exit(10);
      for (int fd = 0; fd <= 2; ++fd) {
        if (streams.closed[fd] != ((closed & (1u << fd)) != 0)) ::_exit(20 + fd);
        if ((closed & (1u << fd)) && !isNullDevice(fd, fd == 0)) ::_exit(30 + fd);
      }
      const int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
      ::_exit(file > 2 ? 0 : 40);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: failed; 2N: not noted; 3N: not the null device; 40: a file took "
                                         "a standard stream's number";
  }
}

}  // namespace
}  // namespace tesselink
