/*
 * Turns the result of one stat, with errno when it fails, into the reason a file did not open.
 */
#include "store/file_state.h"

#include <sys/stat.h>

#include <cerrno>

namespace tesselink {

StoreFileState unopenedFileState(const char* name) {
  struct stat info {};
  if (::stat(name, &info) != 0) {
    // ENOTDIR means that a leading part of the path is not a directory, so nothing can have the
    // name.
    return errno == ENOENT || errno == ENOTDIR ? StoreFileState::kMissing : StoreFileState::kUnreadable;
  }
  return S_ISREG(info.st_mode) ? StoreFileState::kUnreadable : StoreFileState::kNotRegular;
}

}  // namespace tesselink
