/*
 * Checks the letter-case rules on names alone, then on scratch directories, and finally through
 * the store's own reads and saves. The last test ties caseChoices to findStoreFile: the spelling
 * listed first must be the one that is opened. The files with several spellings need a file system
 * that tells case apart, as otherwise they would fall together into one.
 */
#include "store/name_case.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/category.h"
#include "store/file_stream.h"
#include "store/store_config.h"
#include "testing/store_files.h"

namespace tesselink {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

TEST(NameCase, SameNameButCaseFoldsAsciiLettersOnly) {
  EXPECT_TRUE(sameNameButCase("QZSALES.DAT", "qzsales.dat"));
  EXPECT_TRUE(sameNameButCase("CAT.000", "cAt.000"));
  EXPECT_TRUE(sameNameButCase("", ""));
  EXPECT_FALSE(sameNameButCase("CAT.000", "CAT.0000"));
  EXPECT_FALSE(sameNameButCase("CAT.000", "CAT_000"));
  // The last character is the letter O, not a zero.
  EXPECT_FALSE(sameNameButCase("CAT.000", "CAT.00O"));
  // Bytes beyond ASCII are never letters here: 0xC9 is not 0xE9.
  EXPECT_FALSE(sameNameButCase("\xC9T", "\xE9T"));
  // These characters sit just outside the letter ranges and differ pairwise by 0x20, as letters of
  // two cases do ('@' is 0x40, '`' is 0x60), so a comparison that merely ignored that bit would
  // fail here.
  EXPECT_FALSE(sameNameButCase("@[`{", "`{@["));
  EXPECT_EQ(upperCaseName("qz.cnf\xE9z"), "QZ.CNF\xE9Z");
}

TEST(NameCase, FindStoreFileTakesTheNameItselfElseTheFirstOtherSpellingInByteOrder) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::optional<std::string> found;
  } cases[] = {
      {"CAT.000", {"CAT.000"}, "CAT.000"},
      {"CAT.000", {"cat.000"}, "cat.000"},
      {"CAT.000", {"cat.000", "CAT.000", "Cat.000"}, "CAT.000"},
      {"CAT.000", {"cat.000", "cAT.000", "Cat.000"}, "Cat.000"},
      {"cat.000", {"CAT.000", "cat.000"}, "cat.000"},  // the name itself, though not first in byte order
      {"cat.000", {"cat.000x", "CAT.000", "Cat.000"}, "CAT.000"},
      {"CAT.000", {"cat.0000", "CAT_000", "CAT.00"}, std::nullopt},
      {"CAT.000", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " among " + std::to_string(c.files.size()) + " files");
    // A fresh directory for each case keeps the files of the case before out of the search.
    ScratchDirectory directory;
    for (const std::string& file : c.files) writeFile(file, file);
    EXPECT_EQ(findStoreFile(c.name), c.found);
  }
}

TEST(NameCase, FindStoreFileLetsTheNameItselfWinWhateverItIs) {
  ScratchDirectory directory;
  writeFile("cat.000", "x");
  // The link points nowhere, yet it holds the exact name, so the readable cat.000 beside it must
  // not be taken.
  ASSERT_EQ(::symlink("nowhere", "CAT.000"), 0);
  EXPECT_EQ(findStoreFile("CAT.000"), "CAT.000");
  FileStream stream;
  EXPECT_FALSE(stream.openExisting("CAT.000")) << "a dangling link under the name is not passed over";
}

TEST(NameCase, FindStoreFileLooksInTheNamesOwnDirectory) {
  ScratchDirectory directory;
  ASSERT_TRUE(std::filesystem::create_directory("shop"));
  writeFile("shop/qz.cnf", "x");
  // A decoy: it matches exactly but lies in the current directory, where a lookup for shop/ must
  // not go.
  writeFile("QZ.CNF", "here");
  EXPECT_EQ(findStoreFile("shop/QZ.CNF"), "shop/qz.cnf");
  const std::string absolute = (directory.path() / "shop" / "QZ.CNF").string();
  EXPECT_EQ(findStoreFile(absolute.c_str()), (directory.path() / "shop" / "qz.cnf").string());
  EXPECT_EQ(findStoreFile("shop/CAT.000"), std::nullopt);
}

// The store's reads take a lower-case file; a save writes the name as given.
TEST(NameCase, StoreReadsTakeTheOtherSpellingAndSavesKeepTheirOwn) {
  ScratchDirectory directory;
  StoreConfig settings;
  settings.categoryCount = 7;
  // Only the lower-case files exist, so the values checked below can have come only through the
  // search for another spelling.
  writeFile("qz.cnf", testing::bytesOf(settings));
  CategoryHeader header{};
  header.name[0] = 'K';
  writeFile("cat.003", testing::bytesOf(header));

  StoreConfig config;
  readConfig(config);
  EXPECT_EQ(config.categoryCount, 7);
  FileStream stream;
  Category category;
  loadCategory(stream, config, category, 3);
  EXPECT_EQ(category.header.name[0], 'K');

  // openOrCreate does not search, so it makes a second, empty file beside qz.cnf; from then on
  // findStoreFile gives the new one.
  ASSERT_TRUE(stream.openOrCreate("QZ.CNF"));
  stream.close();
  EXPECT_TRUE(std::filesystem::exists("QZ.CNF"));
  EXPECT_EQ(testing::readFile("qz.cnf"), testing::bytesOf(settings));
}

TEST(NameCase, CaseChoicesNameTheStoreFilesTakenFromAmongOthers) {
  ScratchDirectory directory;
  // Only two names should remain: QZSALES.DAT is present under its own name, cat.002 has one
  // spelling, and the rest are not store names even when two spellings exist.
  for (const char* file : {"qz.cnf", "Qz.Cnf", "QZSALES.DAT", "qzsales.dat", "cat.001", "CaT.001", "cat.001x",
                           "cat.002", "notes.txt", "Notes.txt", "cat.0001", "Cat.0001"}) {
    writeFile(file, "x");
  }
  const auto isStoreFileName = [](std::string_view name) {
    return name == "QZSALES.DAT" || name == kConfigFileName || isCategoryFileName(name);
  };
  const std::vector<CaseChoice> choices = caseChoices(isStoreFileName);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].name, "CAT.001");
  // Upper-case letters come before lower-case ones in byte order, so "CaT.001" is first.
  EXPECT_EQ(choices[0].spellings, (std::vector<std::string>{"CaT.001", "cat.001"}));
  EXPECT_EQ(choices[1].name, "QZ.CNF");
  EXPECT_EQ(choices[1].spellings, (std::vector<std::string>{"Qz.Cnf", "qz.cnf"}));
  for (const CaseChoice& choice : choices) {
    EXPECT_EQ(findStoreFile(choice.name.c_str()), choice.spellings.front()) << "the one said is the one read";
  }
}

}  // namespace
}  // namespace tesselink
