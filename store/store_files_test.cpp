#include "store/store_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/open_count.h"
#include "testing/store_files.h"

namespace tesselink {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

StoreFiles listHere() { return StoreFiles::list(".", {"QZSALES.DAT", "QZ.CNF"}); }

// The entry each store name is read under, or "-" when it is missing.
std::string readUnder(const StoreFiles& files, std::string_view name) { return files.path(name).value_or("-"); }

TEST(StoreFiles, TakesTheExactNameElseTheFirstOtherSpellingInByteOrder) {
  const struct {
    const char* what;
    std::vector<std::string> entries;
    std::string salesFile;  // read under
    std::vector<std::string> others;
  } cases[] = {
      {"the exact name", {"QZSALES.DAT"}, "QZSALES.DAT", {}},
      {"lower case only", {"qzsales.dat"}, "qzsales.dat", {}},
      {"the exact name wins",
       {"qzsales.dat", "QZSALES.DAT", "Qzsales.dat"},
       "QZSALES.DAT",
       {"Qzsales.dat", "qzsales.dat"}},
      {"the first in byte order", {"qzsales.dat", "QzSales.dat"}, "QzSales.dat", {"qzsales.dat"}},
      {"none", {"QZSALES.DAX", "notes.txt"}, "-", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    for (const std::string& entry : c.entries) writeFile(entry, "x");
    const StoreFiles files = listHere();
    EXPECT_TRUE(files.listed());
    EXPECT_EQ(readUnder(files, "QZSALES.DAT"), c.salesFile);
    if (const StoreFile* file = files.find("QZSALES.DAT")) {
      EXPECT_EQ(file->otherSpellings, c.others);
    }
  }
}

TEST(StoreFiles, ListsTheCategoryFilesInAnyLetterCaseInOrderOfTheirNumbers) {
  ScratchDirectory directory;
  for (const char* name : {"cat.001", "CAT.000", "Cat.1000", "cat.0002", "CAT.12", "cat.abc", "CAT.007", "cat.007"}) {
    writeFile(name, "x");
  }
  const StoreFiles files = listHere();
  EXPECT_EQ(files.categoryNumbers(), (std::vector<std::uint16_t>{0, 1, 7, 1000}));
  EXPECT_EQ(files.categoryPath(1).value_or("-"), "cat.001");
  EXPECT_EQ(files.categoryPath(7).value_or("-"), "CAT.007");
  EXPECT_EQ(files.categoryPath(1000).value_or("-"), "Cat.1000");
  EXPECT_FALSE(files.hasCategory(2)) << "CAT.0002 is no category file's name";
  EXPECT_FALSE(files.categoryPath(12).has_value());
  EXPECT_FALSE(files.find("QZ.CNF"));
}

TEST(StoreFiles, ListsTheDirectoryOnceAndNamesThePathsBehindIt) {
  ScratchDirectory directory;
  ::mkdir("store", 0777);
  writeFile("store/qz.cnf", "x");
  writeFile("store/CAT.003", "x");
  testing::OpenCount opens((directory.path() / "store").string());
  ASSERT_TRUE(opens.ok());
  const StoreFiles files = StoreFiles::list("store", {"QZSALES.DAT", "QZ.CNF"});
  EXPECT_EQ(opens.listings(), 1u);
  EXPECT_EQ(opens.fileOpens(), 0u);
  EXPECT_EQ(readUnder(files, "QZ.CNF"), "store/qz.cnf");
  EXPECT_EQ(files.categoryPath(3).value_or("-"), "store/CAT.003");
  EXPECT_EQ(storePath(".", "CAT.003"), "CAT.003");
  EXPECT_EQ(storePath("/s/", "CAT.003"), "/s/CAT.003");
}

TEST(StoreFiles, ADirectoryThatCannotBeListedLeavesEveryOpenToItself) {
  ScratchDirectory directory;
  const StoreFiles files = StoreFiles::list("no-such-directory", {"QZSALES.DAT"});
  EXPECT_FALSE(files.listed());
  EXPECT_EQ(readUnder(files, "QZSALES.DAT"), "no-such-directory/QZSALES.DAT");
  EXPECT_TRUE(files.hasCategory(5));
}

// Each present file's identity is that of what its entry resolves to, so a
// link and its target are one file.
TEST(StoreFiles, GivesTheIdentityOfWhatEachEntryResolvesTo) {
  ScratchDirectory directory;
  const testing::TemporaryDirectory elsewhere;
  const std::string outside = (elsewhere.path() / "settings").string();
  writeFile(outside, "x");
  writeFile("QZSALES.DAT", "x");
  ASSERT_EQ(::symlink(outside.c_str(), "qz.cnf"), 0);
  const StoreFiles files = listHere();
  const std::vector<StoreFileIdentity> identities = files.identities();
  ASSERT_EQ(identities.size(), 2u);
  for (const StoreFileIdentity& identity : identities) {
    struct stat info {};
    ASSERT_EQ(::stat(identity.name == "QZ.CNF" ? outside.c_str() : "QZSALES.DAT", &info), 0);
    EXPECT_EQ(identity.device, info.st_dev) << identity.name;
    EXPECT_EQ(identity.inode, info.st_ino) << identity.name;
  }
}

TEST(StoreFiles, TellsTheLinksThatLeadOutOfTheStoresDirectory) {
  ScratchDirectory directory;
  const testing::TemporaryDirectory elsewhere;
  const std::string outside = (elsewhere.path() / "passwd").string();
  writeFile(outside, "x");
  writeFile("CAT.000", "x");
  ::mkdir("old", 0777);
  writeFile("old/CAT.009", "x");
  ASSERT_EQ(::symlink(outside.c_str(), "cat.001"), 0);
  ASSERT_EQ(::symlink("CAT.000", "CAT.002"), 0);      // within the store
  ASSERT_EQ(::symlink("old/CAT.009", "CAT.003"), 0);  // below it
  ASSERT_EQ(::symlink((elsewhere.path() / "gone").c_str(), "CAT.004"), 0);
  const StoreFiles files = listHere();
  const struct {
    const char* name;
    bool link;
    bool leaves;
  } cases[] = {{"CAT.000", false, false},
               {"CAT.001", true, true},
               {"CAT.002", true, false},
               {"CAT.003", true, false},
               {"CAT.004", true, false}};
  for (const auto& c : cases) {
    const StoreFile* file = files.find(c.name);
    ASSERT_NE(file, nullptr) << c.name;
    EXPECT_EQ(file->link, c.link) << c.name;
    EXPECT_EQ(file->linkLeavesStore, c.leaves) << c.name;
  }
  char resolved[PATH_MAX];
  ASSERT_NE(::realpath(outside.c_str(), resolved), nullptr);
  EXPECT_EQ(files.find("CAT.001")->linkTarget, resolved);
}

}  // namespace
}  // namespace tesselink
