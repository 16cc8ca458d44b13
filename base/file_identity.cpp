/*
 * Turns a path into the device and inode pairs it stands for by asking fstatat, and looks such
 * pairs up by a linear search, so that spellings play no part in a match.
 */
#include "base/file_identity.h"

#include <fcntl.h>

namespace tesselink {

std::vector<FileIdentity> identitiesOf(int directory, const std::string& path) {
  std::vector<FileIdentity> identities;
  struct stat entry {};
  if (::fstatat(directory, path.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return identities;
  identities.push_back({entry.st_dev, entry.st_ino, path});
  struct stat resolved {};
  // Only a symbolic link can resolve to another file, so other entries cost one call. For a
  // dangling link this second call fails and the link's own pair stays alone.
  if (S_ISLNK(entry.st_mode) && ::fstatat(directory, path.c_str(), &resolved, 0) == 0) {
    identities.push_back({resolved.st_dev, resolved.st_ino, path});
  }
  return identities;
}

const FileIdentity* findIdentity(const std::vector<FileIdentity>& files, dev_t device, ino_t inode) {
  for (const FileIdentity& file : files) {
    if (file.device == device && file.inode == inode) return &file;
  }
  return nullptr;
}

const FileIdentity* findAnyIdentity(const std::vector<FileIdentity>& files,
                                    const std::vector<FileIdentity>& identities) {
  for (const FileIdentity& identity : identities) {
    if (const FileIdentity* found = findIdentity(files, identity.device, identity.inode)) return found;
  }
  return nullptr;
}

}  // namespace tesselink
