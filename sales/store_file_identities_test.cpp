// The files of a store, under every spelling a command reads.
#include "sales/store_file_identities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/store_files.h"

namespace tesselink {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

// Sorted because readdir promises no order; a name that occurs twice stays twice.
std::vector<std::string> namesOf(const std::vector<FileIdentity>& identities) {
  std::vector<std::string> names;
  for (const FileIdentity& identity : identities) names.push_back(identity.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StoreFileIdentities, EverySpellingOfAStoreFileAndWhatItsLinksLeadTo) {
  ScratchDirectory directory;
  std::filesystem::create_directory("store");
  writeFile("elsewhere", "a category kept elsewhere");
  // notes.txt, CAT.05 and QZSALES.DAT.bak must be left out: the whole name has to match, and 05 is
  // no spelling of category 5, while 1000 does stand in four digits.
  for (const char* name : {"store/QZSALES.DAT", "store/qz.cnf", "store/cat.005", "store/CAT.1000", "store/notes.txt",
                           "store/CAT.05", "store/QZSALES.DAT.bak"}) {
    writeFile(name, name);
  }
  // A link's target is resolved from the link's own directory, so this leads to the file beside
  // store.
  ASSERT_EQ(::symlink("../elsewhere", "store/Cat.001"), 0);
  const int store = ::open("store", O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(store, 0);
  const std::vector<FileIdentity> identities = storeFileIdentities(store);
  ::close(store);
  // Cat.001 is expected twice, once for the link itself and once for the file it leads to.
  // Capitals sort before small letters, hence CAT before Cat before cat.
  EXPECT_EQ(namesOf(identities),
            (std::vector<std::string>{"CAT.1000", "Cat.001", "Cat.001", "QZSALES.DAT", "cat.005", "qz.cnf"}));
  struct stat target {};
  ASSERT_EQ(::stat("elsewhere", &target), 0);
  EXPECT_NE(findIdentity(identities, target.st_dev, target.st_ino), nullptr) << "a link's target";
  struct stat sales {};
  ASSERT_EQ(::stat("store/QZSALES.DAT", &sales), 0);
  const FileIdentity* found = findIdentity(identities, sales.st_dev, sales.st_ino);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "QZSALES.DAT");

  // No descriptor is -1, so the open fails and the list stays empty.
  EXPECT_TRUE(storeFileIdentities(-1).empty()) << "a directory that cannot be read";
}

}  // namespace
}  // namespace tesselink
