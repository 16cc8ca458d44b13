#include "base/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tesselink {

Status openClosedStandardStreams(StandardStreams& streams) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    streams.closed[fd] = true;
    // An open takes the lowest free number, and every lower one is open by now.
    const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened != fd) {
      const int error = errno;
      return Status::failure("cannot open /dev/null for a closed standard stream", error);
    }
  }
  return Status::ok();
}

}  // namespace tesselink
