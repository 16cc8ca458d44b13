// Which file a name stands for: the device and inode number that every name
// of one file shares (a hard link under another name, a symbolic link's
// target, a lower-case copy of a name that is the same file), so that two
// names are told to be one file without comparing their spellings.
#ifndef TESSELINK_BASE_FILE_IDENTITY_H_
#define TESSELINK_BASE_FILE_IDENTITY_H_

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace tesselink {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // what the file is called where it was found ("QZSALES.DAT")
};

// The identities `path` stands for, relative to the directory `directory`
// (a descriptor, or AT_FDCWD) when it is not absolute: the directory entry
// itself (a symbolic link is a file of its own), then what it resolves to
// when that differs; each named `path`. Empty when there is no such entry;
// the entry alone for a dangling link.
std::vector<FileIdentity> identitiesOf(int directory, const std::string& path);

// The first of `files` that is the file of `device` and `inode`, or nullptr.
const FileIdentity* findIdentity(const std::vector<FileIdentity>& files, dev_t device, ino_t inode);

// The first of `files` that is one of `identities`, or nullptr.
const FileIdentity* findAnyIdentity(const std::vector<FileIdentity>& files,
                                    const std::vector<FileIdentity>& identities);

}  // namespace tesselink

#endif  // TESSELINK_BASE_FILE_IDENTITY_H_
