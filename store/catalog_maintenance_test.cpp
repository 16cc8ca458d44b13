/*
 * Checks catalogue upkeep against real files in a scratch directory, comparing raw bytes on disk
 * as well as the state in memory. Items carry short tags and category files carry their original
 * number, so a test can tell which content ended up in which slot or under which name. The cases
 * concentrate on boundaries and failures: a full table, empty slots, indexes equal to the count,
 * files that refuse writing and renames whose target is taken.
 */
#include "store/catalog_maintenance.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/category_fixtures.h"

namespace tesselink {
namespace {

using testing::bytesOf;
using testing::kDefaultItemBytes;
using testing::makeHeader;
using testing::readFile;
using testing::ScratchDirectory;
using testing::taggedItem;
using testing::writeFile;

// Cuts out the record by offset: the header, then `index` whole items. substr throws when that
// offset lies past the end of the file, so check the file's size first.
std::string recordAt(const std::string& file, int index) {
  return file.substr(sizeof(CategoryHeader) + sizeof(CatalogItem) * index, sizeof(CatalogItem));
}

// Copies the two bytes out because string data need not be aligned for a uint16_t. The file must
// hold at least a header.
std::uint16_t itemCountIn(const std::string& file) {
  std::uint16_t count = 0;
  std::memcpy(&count, file.data() + offsetof(CategoryHeader, itemCount), 2);
  return count;
}

// Tags land in consecutive slots from the current itemCount. A failed ASSERT here leaves only this
// helper, and the calling test carries on.
void fill(Category& category, const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) ASSERT_EQ(addItem(category, taggedItem(tag)), 1);
}

// GoogleTest builds a fresh fixture for each test, so no counters or items carry over. directory_
// comes first so that it is constructed before the stream and destroyed after it.
class CatalogUpkeep : public ::testing::Test {
 protected:
  ScratchDirectory directory_;
  FileStream stream_;
  StoreConfig config_;
  Category category_;
};

TEST_F(CatalogUpkeep, SaveCreatesTheFileOfTheCurrentCategory) {
  // The mask belongs to the whole process, so it is fixed for a predictable mode and put back
  // after the save: 0666 less 022 gives the 0644 expected below.
  const mode_t previousMask = ::umask(022);
  config_.currentCategory = 12;
  // The count starts at 0 because addItem raises it; after two items the saved header must say 2.
  category_.header = makeHeader("Paint", 0, "Indoor and outdoor");
  fill(category_, {"white", "blue"});
  saveCategory(stream_, config_, category_);
  ::umask(previousMask);

  const auto file = readFile("CAT.012");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), sizeof(CategoryHeader) + 2 * sizeof(CatalogItem));
  EXPECT_EQ(file->substr(0, sizeof(CategoryHeader)), bytesOf(makeHeader("Paint", 2, "Indoor and outdoor")));
  EXPECT_EQ(recordAt(*file, 1), bytesOf(taggedItem("blue")));
  struct stat info {};
  ASSERT_EQ(::stat("CAT.012", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_FALSE(stream_.isOpen());
}

TEST_F(CatalogUpkeep, SavingFewerItemsLeavesTheFileSizeAndReadsBackTheNewCount) {
  fill(category_, {"a", "b", "c", "d", "e"});
  saveCategory(stream_, config_, category_);
  loadCategory(stream_, config_, category_, 0);
  // Dropping e and then a leaves b, c, d in slots 0 to 2. The file then holds b, c, d, d, e: three
  // current records and two old ones.
  deleteItem(category_, 4);
  deleteItem(category_, 0);
  saveCategory(stream_, config_, category_);

  const auto file = readFile("CAT.000");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), sizeof(CategoryHeader) + 5 * sizeof(CatalogItem));
  EXPECT_EQ(itemCountIn(*file), 3);
  EXPECT_EQ(recordAt(*file, 3), bytesOf(taggedItem("d")));  // old record left behind
  loadCategory(stream_, config_, category_, 0);
  // The unary plus turns the field into a temporary int, so the assertion macro does not bind a
  // reference to the header's member.
  ASSERT_EQ(+category_.header.itemCount, 3);
  EXPECT_EQ(bytesOf(itemAt(category_, 0)), bytesOf(taggedItem("b")));
  EXPECT_EQ(bytesOf(itemAt(category_, 2)), bytesOf(taggedItem("d")));
}

TEST_F(CatalogUpkeep, EmptySlotIsWrittenAsTheDefaultItem) {
  fill(category_, {"a", "b", "c"});
  // Only the slot is emptied; itemCount stays 3, so the file must still hold three records for c
  // to be found at index 2.
  category_.items[1].reset();  // as a failed allocation leaves it
  saveCategory(stream_, config_, category_);
  const auto file = readFile("CAT.000");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), sizeof(CategoryHeader) + 3 * sizeof(CatalogItem));
  EXPECT_EQ(recordAt(*file, 0), bytesOf(taggedItem("a")));
  EXPECT_EQ(recordAt(*file, 1), kDefaultItemBytes);
  EXPECT_EQ(recordAt(*file, 2), bytesOf(taggedItem("c")));
}

TEST(CatalogUpkeepAccess, SaveIntoAReadOnlyFileWritesNothing) {
  // Permission bits do not stop root, so mode 0444 proves something only in an unprivileged
  // process.
  TESSELINK_EXPECT_UNPRIVILEGED([] {
    const std::string before = bytesOf(makeHeader("Kept", 0));
    writeFile("CAT.000", before);
    if (::chmod("CAT.000", 0444) != 0) return false;
    FileStream stream;
    StoreConfig config;
    Category category;
    // Differs from the header on disk only in its name, so even a write that kept the file's size
    // would show in the comparison.
    category.header = makeHeader("Lost", 0);
    saveCategory(stream, config, category);
    return readFile("CAT.000") == before;
  });
}

TEST(CatalogUpkeepAccess, SaveOverAFileThatIsNotRegularLeavesIt) {
  testing::expectWithEveryOddFile(
      {"CAT.000"},
      [] {
        FileStream stream;
        StoreConfig config;
        Category category;
        addItem(category, taggedItem("a"));
        saveCategory(stream, config, category);
        // Both halves matter: the odd file must survive the save, and the stream must be closed
        // even though nothing regular was there to write.
        return testing::isStillOdd("CAT.000") && !stream.isOpen();
      },
      testing::OddFileUse::kSave);
}

TEST_F(CatalogUpkeep, AddItemFillsTheTableToAHundredAndNoFurther) {
  // Stops one short of the limit, so the next two calls test both sides of it: slot 99 is filled,
  // then an add at count 100 is refused.
  for (int i = 0; i < 99; ++i) ASSERT_EQ(addItem(category_, taggedItem("x")), 1);
  EXPECT_EQ(addItem(category_, taggedItem("hundredth")), 1);
  EXPECT_EQ(+category_.header.itemCount, 100);
  EXPECT_EQ(bytesOf(itemAt(category_, 99)), bytesOf(taggedItem("hundredth")));
  EXPECT_EQ(addItem(category_, taggedItem("one too many")), 0);
  EXPECT_EQ(+category_.header.itemCount, 100);
  // Looks at the last slot again, since a refused add must not overwrite it.
  EXPECT_EQ(bytesOf(itemAt(category_, 99)), bytesOf(taggedItem("hundredth")));
}

TEST_F(CatalogUpkeep, AddItemWithoutMemoryChangesNothing) {
  fill(category_, {"a"});
  // An allocator returning null stands in for exhausted memory.
  const ItemAllocator none = [](const CatalogItem&) { return std::unique_ptr<CatalogItem>(); };
  EXPECT_EQ(addItem(category_, taggedItem("b"), none), 0);
  EXPECT_EQ(+category_.header.itemCount, 1);
  EXPECT_FALSE(category_.items[1]);
}

TEST_F(CatalogUpkeep, DeleteItemMovesTheContentsDownAndKeepsTheBlocks) {
  fill(category_, {"A", "B", "C"});
  // These pointers stay valid through the deletion because only the last slot's block is released;
  // blocks 0 and 1 receive new contents in place.
  const CatalogItem* block0 = category_.items[0].get();
  const CatalogItem* block1 = category_.items[1].get();
  deleteItem(category_, 0);
  ASSERT_EQ(+category_.header.itemCount, 2);
  EXPECT_EQ(category_.items[0].get(), block0);
  EXPECT_EQ(category_.items[1].get(), block1);
  EXPECT_EQ(bytesOf(*block0), bytesOf(taggedItem("B")));
  EXPECT_EQ(bytesOf(*block1), bytesOf(taggedItem("C")));
  EXPECT_FALSE(category_.items[2]);
}

TEST_F(CatalogUpkeep, DeleteItemCarriesAnEmptySlotAlong) {
  fill(category_, {"A", "B", "C", "D"});
  category_.items[2].reset();
  // B is copied into slot 0, then slot 1 swaps with the empty slot 2, giving B, empty, B, D.
  // Finally D is copied over the spare B and slot 3 is released.
  deleteItem(category_, 0);  // B, empty, D
  ASSERT_EQ(+category_.header.itemCount, 3);
  EXPECT_EQ(bytesOf(itemAt(category_, 0)), bytesOf(taggedItem("B")));
  EXPECT_FALSE(category_.items[1]);
  EXPECT_EQ(bytesOf(itemAt(category_, 2)), bytesOf(taggedItem("D")));
  EXPECT_FALSE(category_.items[3]);
}

TEST_F(CatalogUpkeep, DeleteItemOutsideTheCategoryChangesNothing) {
  deleteItem(category_, 0);  // no items at all
  EXPECT_EQ(+category_.header.itemCount, 0);
  fill(category_, {"A", "B"});
  // An index equal to the count is the first one out of range.
  deleteItem(category_, 2);
  EXPECT_EQ(+category_.header.itemCount, 2);
  EXPECT_EQ(bytesOf(itemAt(category_, 1)), bytesOf(taggedItem("B")));
}

TEST_F(CatalogUpkeep, CreateCategoryTakesTheNextNumberAndWritesAnEmptyHeader) {
  // Filler content that would show any write to the configuration file; creating a category must
  // change the counters in memory only.
  writeFile("QZ.CNF", std::string(300, 'c'));
  config_.categoryCount = 4;
  category_.header = makeHeader("Old", 0, "old note");
  fill(category_, {"a", "b"});
  EXPECT_EQ(createCategory(stream_, config_, category_), 1);

  EXPECT_EQ(+config_.currentCategory, 4);
  EXPECT_EQ(+config_.categoryCount, 5);
  EXPECT_EQ(bytesOf(category_.header), bytesOf(CategoryHeader{}));
  for (const auto& slot : category_.items) EXPECT_FALSE(slot);
  EXPECT_EQ(readFile("CAT.004"), std::string(sizeof(CategoryHeader), '\0'));
  EXPECT_EQ(readFile("QZ.CNF"), std::string(300, 'c'));
}

// Writes CAT.000 to CAT.nnn for `count` categories, each holding its own
// number in its name, and gives the store that count.
void writeCategories(StoreConfig& config, std::uint16_t count) {
  // Every file is rewritten, which also restores names that an earlier deletion moved or removed.
  for (std::uint16_t n = 0; n < count; ++n)
    writeFile(categoryFileName(n), bytesOf(makeHeader("was " + std::to_string(n), 0)));
  config.categoryCount = count;
}

// What each of the names CAT.000 to CAT.{count-1} holds now: the original
// number it had, or -1 when the file is missing.
std::vector<int> originalsByName(std::uint16_t count) {
  std::vector<int> originals;
  for (std::uint16_t n = 0; n < count; ++n) {
    const auto file = readFile(categoryFileName(n));
    int original = -1;
    // Skips the four characters of "was " at the start of the header, and stoi stops after the
    // digits: "was 2" gives 2. The size check keeps content of another length from being parsed.
    if (file && file->size() == sizeof(CategoryHeader)) original = std::stoi(file->substr(4));
    originals.push_back(original);
  }
  return originals;
}

TEST_F(CatalogUpkeep, DeleteCategoryRenumbersTheFilesAfterIt) {
  // In `after`, the position is the file name and the value its original number. Deleting 1 of
  // four gives {0, 2, 3, -1}: CAT.001 holds old 2, CAT.002 holds old 3 and CAT.003 is gone.
  const struct {
    std::uint16_t number;
    int missing;  // a category whose file is not there, or -1
    std::vector<int> after;
  } cases[] = {
      {1, -1, {0, 2, 3, -1}},
      {3, -1, {0, 1, 2, -1}},  // the last one: nothing to rename
      {0, -1, {1, 2, 3, -1}},
      {1, 1, {0, 2, 3, -1}},  // its file already gone: the others move all the same
  };
  for (const auto& c : cases) {
    writeCategories(config_, 4);
    if (c.missing >= 0) std::filesystem::remove(categoryFileName(static_cast<std::uint16_t>(c.missing)));
    // Set to a category that exists before each deletion, to show that the current number is left
    // alone even when files are renumbered around it.
    config_.currentCategory = 2;
    deleteCategory(config_, c.number);
    EXPECT_EQ(originalsByName(4), c.after) << "deleting " << c.number;
    EXPECT_EQ(+config_.categoryCount, 3);
    EXPECT_EQ(+config_.currentCategory, 2);
  }
}

TEST_F(CatalogUpkeep, DeleteCategoryNeverRenamesOverAFileThatStays) {
  writeCategories(config_, 4);
  // A directory in place of CAT.001 cannot be unlinked, so CAT.001 stays.
  std::filesystem::remove("CAT.001");
  std::filesystem::create_directory("CAT.001");
  // The refusal spreads: CAT.002 cannot become CAT.001 and so keeps its name, which in turn blocks
  // CAT.003. The count drops to 3 all the same.
  deleteCategory(config_, 1);
  EXPECT_TRUE(std::filesystem::is_directory("CAT.001"));
  EXPECT_EQ(originalsByName(4), (std::vector<int>{0, -1, 2, 3}));
  EXPECT_EQ(+config_.categoryCount, 3);
}

TEST_F(CatalogUpkeep, DeleteCategoryBeyondTheCountChangesNothing) {
  writeCategories(config_, 2);
  deleteCategory(config_, 2);
  EXPECT_EQ(+config_.categoryCount, 2);
  // With a count of 0 even number 0 is out of range; going on would wrap the count to 65535.
  config_.categoryCount = 0;
  deleteCategory(config_, 0);
  EXPECT_EQ(+config_.categoryCount, 0);
  EXPECT_EQ(originalsByName(2), (std::vector<int>{0, 1}));
}

TEST(NumberedTextFileName, JoinsTwoThreeDigitNumbers) {
  EXPECT_EQ(numberedTextFileName(2, 15), "002.015");
  EXPECT_EQ(numberedTextFileName(0, 0), "000.000");
  // Three digits are a minimum width, so larger numbers appear in full instead of being cut.
  EXPECT_EQ(numberedTextFileName(1000, 65535), "1000.65535");
}

TEST(NumberedText, ReadsTheFileWholeAndUnchanged) {
  ScratchDirectory directory;
  std::string large(40000, 'x');
  // Scatters varied byte values through the text, keeping the low eight bits of each index; the
  // first is a NUL, so a length taken by strlen would be 0.
  for (std::size_t i = 0; i < large.size(); i += 97) large[i] = static_cast<char>(i);
  // The text with a NUL inside is built with an explicit length, as the constructor would
  // otherwise stop at that NUL.
  const std::string texts[] = {
      std::string(),
      std::string("line one\r\nline two\r\n\x1A after the mark \0 and a NUL", 46),
      std::string(32767, 'y'),
      large,
  };
  // One reader serves all the texts, so each load must also replace the text and size of the one
  // before.
  NumberedTextReader reader;
  for (const std::string& text : texts) {
    writeFile("002.015", text);
    const char* loaded = reader.loadNumberedText(2, 15);
    // A file of size 0 still gives a non-null pointer, to a buffer holding just the closing NUL;
    // null is kept for failure.
    ASSERT_NE(loaded, nullptr) << text.size() << " bytes";
    ASSERT_EQ(reader.textSize(), text.size());
    EXPECT_EQ(std::string(loaded, text.size()), text);
    EXPECT_EQ(loaded[text.size()], '\0');
  }
}

TEST(NumberedText, UnreadableFileGivesNullAndReleasesThePreviousText) {
  ScratchDirectory directory;
  writeFile("001.001", "previous");
  std::filesystem::create_directory("001.002");  // there, but cannot be opened
  NumberedTextReader reader;
  for (std::uint16_t second : {2, 3}) {  // 001.003 does not exist
    // Loaded again in each round so that there is a text to release when the next call fails.
    ASSERT_NE(reader.loadNumberedText(1, 1), nullptr);
    EXPECT_EQ(reader.loadNumberedText(1, second), nullptr) << "001.00" << second;
    EXPECT_EQ(reader.text(), nullptr);
    EXPECT_EQ(reader.textSize(), 0u);
  }
}

TEST(NumberedTextAccess, ReadOnlyFileGivesNull) {
  TESSELINK_EXPECT_UNPRIVILEGED([] {
    writeFile("003.004", "read only");
    if (::chmod("003.004", 0444) != 0) return false;
    NumberedTextReader reader;
    // Reading alone would be permitted here; the load fails because openExisting counts a file
    // that cannot be opened for writing as missing.
    return reader.loadNumberedText(3, 4) == nullptr && reader.text() == nullptr;
  });
}

}  // namespace
}  // namespace tesselink
