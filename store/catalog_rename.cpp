#include "store/catalog_rename.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace tesselink {

bool renameWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // EINVAL: the file system does not know the flag; ENOSYS: nor the kernel.
  if (errno == EINVAL || errno == ENOSYS) return renameByLink(from, to);
  return false;
}

bool renameByLink(const char* from, const char* to) {
  if (::link(from, to) != 0) return false;
  if (::unlink(from) == 0) return true;
  ::unlink(to);
  return false;
}

}  // namespace tesselink
