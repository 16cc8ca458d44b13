/*
 * Tests the listing of a store against real directories: which spelling is read, which names count
 * as category files, how often the directory is opened, and how links are reported. Each test
 * first makes a ScratchDirectory, which becomes the current directory, then fills it by relative
 * names and lists it. The object has to outlive those steps, since its destructor goes back to the
 * previous directory and removes the scratch one.
 */
#include "store/store_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Lists the current directory, so a ScratchDirectory must be in place before the call.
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
    // Made anew for each case, so that no entry of an earlier case is among the spellings.
    ScratchDirectory directory;
    for (const std::string& entry : c.entries) writeFile(entry, "x");
    const StoreFiles files = listHere();
    EXPECT_TRUE(files.listed());
    EXPECT_EQ(readUnder(files, "QZSALES.DAT"), c.salesFile);
    // In the case "none" find gives null, and the "-" expected above has already covered it.
    if (const StoreFile* file = files.find("QZSALES.DAT")) {
      EXPECT_EQ(file->otherSpellings, c.others);
    }
  }
}

TEST(StoreFiles, ListsTheCategoryFilesInAnyLetterCaseInOrderOfTheirNumbers) {
  ScratchDirectory directory;
  // Three of these are no category names: "cat.0002", "CAT.12" and "cat.abc". The two spellings of
  // CAT.007 count as one category, which leaves four numbers.
  for (const char* name : {"cat.001", "CAT.000", "Cat.1000", "cat.0002", "CAT.12", "cat.abc", "CAT.007", "cat.007"}) {
    writeFile(name, "x");
  }
  const StoreFiles files = listHere();
  EXPECT_EQ(files.categoryNumbers(), (std::vector<std::uint16_t>{0, 1, 7, 1000}));
  EXPECT_EQ(files.categoryPath(1).value_or("-"), "cat.001");
  // Both spellings are present, so the upper-case one wins; categories 1 and 1000 have just one
  // other spelling each and are read under it.
  EXPECT_EQ(files.categoryPath(7).value_or("-"), "CAT.007");
  EXPECT_EQ(files.categoryPath(1000).value_or("-"), "Cat.1000");
  EXPECT_FALSE(files.hasCategory(2)) << "CAT.0002 is no category file's name";
  EXPECT_FALSE(files.categoryPath(12).has_value());
  // Asked for in the listing but not in the directory, so it is missing.
  EXPECT_FALSE(files.find("QZ.CNF"));
}

TEST(StoreFiles, ListsTheDirectoryOnceAndNamesThePathsBehindIt) {
  ScratchDirectory directory;
  ::mkdir("store", 0777);
  writeFile("store/qz.cnf", "x");
  writeFile("store/CAT.003", "x");
  // Set up after the files are written, so that the opens that create them come before the
  // counting.
  testing::OpenCount opens((directory.path() / "store").string());
  ASSERT_TRUE(opens.ok());
  const StoreFiles files = StoreFiles::list("store", {"QZSALES.DAT", "QZ.CNF"});
  EXPECT_EQ(opens.listings(), 1u);
  // The listing goes by names and entry kinds and opens none of the files it finds.
  EXPECT_EQ(opens.fileOpens(), 0u);
  EXPECT_EQ(readUnder(files, "QZ.CNF"), "store/qz.cnf");
  EXPECT_EQ(files.categoryPath(3).value_or("-"), "store/CAT.003");
  EXPECT_EQ(storePath(".", "CAT.003"), "CAT.003");
  // A directory that already ends in '/' gets no second one.
  EXPECT_EQ(storePath("/s/", "CAT.003"), "/s/CAT.003");
}

TEST(StoreFiles, ADirectoryThatCannotBeListedLeavesEveryOpenToItself) {
  ScratchDirectory directory;
  const StoreFiles files = StoreFiles::list("no-such-directory", {"QZSALES.DAT"});
  EXPECT_FALSE(files.listed());
  EXPECT_EQ(readUnder(files, "QZSALES.DAT"), "no-such-directory/QZSALES.DAT");
  // No category was found, yet number 5 counts as present because nothing could be listed.
  EXPECT_TRUE(files.hasCategory(5));
}

// What an output must never be: every spelling of every store file, and
// what its links lead to, so a link and its target are one file.
TEST(StoreFiles, GivesEverySpellingOfAStoreFileAndWhatItsLinksLeadTo) {
  ScratchDirectory directory;
  const testing::TemporaryDirectory elsewhere;
  const std::string outside = (elsewhere.path() / "category").string();
  writeFile(outside, "a category kept elsewhere");
  // The last three are not store files: one has a foreign name, "CAT.05" has too few digits, and
  // "QZSALES.DAT.bak" is 15 characters long, over the limit of 12. "qz.cnf" and "QZ.cnf" spell the
  // same store file, and both must be given.
  for (const char* name :
       {"QZSALES.DAT", "qz.cnf", "QZ.cnf", "cat.005", "CAT.1000", "notes.txt", "CAT.05", "QZSALES.DAT.bak"}) {
    writeFile(name, name);
  }
  ASSERT_EQ(::symlink(outside.c_str(), "Cat.001"), 0);
  const std::vector<FileIdentity> identities = listHere().identities();
  std::vector<std::string> names;
  for (const FileIdentity& identity : identities) names.push_back(identity.name);
  // Sorted here so that the test does not depend on the order in which identities are gathered.
  std::sort(names.begin(), names.end());
  // Six entries give seven identities: "Cat.001" appears once for the link itself and once for the
  // file it leads to.
  EXPECT_EQ(names,
            (std::vector<std::string>{"CAT.1000", "Cat.001", "Cat.001", "QZ.cnf", "QZSALES.DAT", "cat.005", "qz.cnf"}));
  struct stat target {};
  ASSERT_EQ(::stat(outside.c_str(), &target), 0);
  EXPECT_NE(findIdentity(identities, target.st_dev, target.st_ino), nullptr) << "a link's target";
  struct stat sales {};
  ASSERT_EQ(::stat("QZSALES.DAT", &sales), 0);
  // Looked up by device and inode, the way a file reached under some other path would be
  // recognised.
  const FileIdentity* found = findIdentity(identities, sales.st_dev, sales.st_ino);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "QZSALES.DAT");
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
  // A relative link is resolved from the directory that holds it, here the store's own.
  ASSERT_EQ(::symlink("CAT.000", "CAT.002"), 0);      // within the store
  ASSERT_EQ(::symlink("old/CAT.009", "CAT.003"), 0);  // below it
  // The target does not exist, so realpath fails: the entry is still a link, but linkLeavesStore
  // keeps its default of false.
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
    // The lookup takes the store's own name, so "CAT.001" finds the entry "cat.001".
    const StoreFile* file = files.find(c.name);
    ASSERT_NE(file, nullptr) << c.name;
    EXPECT_EQ(file->link, c.link) << c.name;
    EXPECT_EQ(file->linkLeavesStore, c.leaves) << c.name;
  }
  // The temporary directory may itself be reached through a link, so the expected path is resolved
  // in the same way as linkTarget.
  char resolved[PATH_MAX];
  ASSERT_NE(::realpath(outside.c_str(), resolved), nullptr);
  EXPECT_EQ(files.find("CAT.001")->linkTarget, resolved);
}

}  // namespace
}  // namespace tesselink
