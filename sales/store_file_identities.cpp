/*
 * Finds a directory's store files by testing the upper-cased form of each entry's name, then
 * gathers the identities of each match under the spelling the directory has.
 */
#include "sales/store_file_identities.h"

#include <dirent.h>
#include <unistd.h>

#include <string>

#include "sales/invoice.h"
#include "store/category.h"
#include "store/name_case.h"
#include "store/store_config.h"

namespace tesselink {

bool isStoreFileName(std::string_view upperCaseName) {
  return upperCaseName == kSalesFileName || upperCaseName == kConfigFileName || isCategoryFileName(upperCaseName);
}

std::vector<FileIdentity> storeFileIdentities(int directory) {
  std::vector<FileIdentity> identities;
  // Opening "." anew gives a readable descriptor even where the caller's is O_PATH, and closedir
  // then closes this one, not the caller's.
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return identities;
  DIR* entries = ::fdopendir(fd);
  if (entries == nullptr) {
    ::close(fd);
    return identities;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (!isStoreFileName(upperCaseName(name))) continue;
    for (FileIdentity& identity : identitiesOf(fd, name)) identities.push_back(std::move(identity));
  }
  ::closedir(entries);
  return identities;
}

}  // namespace tesselink
