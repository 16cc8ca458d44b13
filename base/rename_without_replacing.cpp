#include "base/rename_without_replacing.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace tesselink {

int renameWithoutReplacing(int directory, const char* from, const char* to) {
  if (::renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
  // EINVAL: the file system does not know the flag; ENOSYS: nor the kernel.
  if (errno == EINVAL || errno == ENOSYS) return renameByLink(directory, from, to);
  return errno;
}

int renameByLink(int directory, const char* from, const char* to) {
  if (::linkat(directory, from, directory, to, 0) != 0) return errno;
  if (::unlinkat(directory, from, 0) == 0) return 0;
  const int error = errno;
  ::unlinkat(directory, to, 0);
  return error;
}

}  // namespace tesselink
