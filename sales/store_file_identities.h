// Every file of a store, as the device and inode number its name stands
// for: what an output must never be. A command compares its outputs (a
// database file, standard output) with these before it writes anything, so
// that no spelling of a store file (another letter case, a hard link under
// another name, a symbolic link to it) is ever written over or appended to.
#ifndef TESSELINK_SALES_STORE_FILE_IDENTITIES_H_
#define TESSELINK_SALES_STORE_FILE_IDENTITIES_H_

#include <fcntl.h>

#include <string_view>
#include <vector>

#include "base/file_identity.h"

namespace tesselink {

// Whether `name`, in upper case, is the name of one of the store's files:
// QZSALES.DAT, QZ.CNF or a category file (isCategoryFileName).
bool isStoreFileName(std::string_view upperCaseName);

// The store files in the directory `directory` (a descriptor, or AT_FDCWD):
// every entry whose name in upper case isStoreFileName, in whatever letter
// case it is spelt (the store reads a file so spelt when its own name is
// missing), with the identities identitiesOf gives it: the entry, and what
// it resolves to when it is a symbolic link; each named as the directory
// spells it. This is every file any command may open or list in the store.
// Reads the directory once; empty when it cannot be read.
std::vector<FileIdentity> storeFileIdentities(int directory = AT_FDCWD);

}  // namespace tesselink

#endif  // TESSELINK_SALES_STORE_FILE_IDENTITIES_H_
