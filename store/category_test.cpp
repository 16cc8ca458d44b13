/*
 * Checks how category files are named, loaded and read back through itemAt. A typical test builds
 * a file as a string, stores it as CAT.000, loads it and compares the header and slots with byte
 * images, so one stray byte in a packed record fails it. The fixture keeps one stream,
 * configuration and Category across the loads of a test, which lets a second load show what
 * remains of the first. The access tests use local objects in a lambda that answers with a bool.
 * Two tests call readCategory directly, to substitute the allocator and to count calls.
 */
#include "store/category.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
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

// The whole file of a category: header, then one record per item.
std::string categoryBytes(const CategoryHeader& header, const std::vector<CatalogItem>& items) {
  // The packed structs have the file's layout, so joining their bytes gives a valid file of 352 +
  // 395 n bytes. The header's itemCount is not adjusted to the items passed: tests use a differing
  // count to build short or overlong files.
  std::string bytes = bytesOf(header);
  for (const CatalogItem& item : items) bytes += bytesOf(item);
  return bytes;
}

// The index is part of the tag, so a record that lands in the wrong slot compares unequal.
std::vector<CatalogItem> taggedItems(int count) {
  std::vector<CatalogItem> items;
  for (int i = 0; i < count; ++i) items.push_back(taggedItem("item " + std::to_string(i)));
  return items;
}

// The text for an empty slot is shorter than 395 bytes and so equals no item's image: a comparison
// fails cleanly instead of dereferencing null. The slot must be 0 to 99, as the array access is
// unchecked.
std::string slotBytes(const Category& category, int slot) {
  return category.items[slot] ? bytesOf(*category.items[slot]) : "(empty)";
}

// GoogleTest builds a new fixture for each test, so state carries over between the loads of one
// test but not between tests.
class CategoryFile : public ::testing::Test {
 protected:
  // Loads `bytes` as CAT.000 into the current Category.
  void loadBytes(const std::string& bytes) {
    writeFile("CAT.000", bytes);
    loadCategory(stream_, config_, category_, 0);
  }

  // Declared first, so it is constructed before the stream and the Category and destroyed after
  // them.
  ScratchDirectory directory_;
  FileStream stream_;
  StoreConfig config_;
  Category category_;
};

// The width in "%03u" is a minimum: 7 is padded to 007, while 1000 and 65535, the largest number,
// keep all their digits.
TEST(CategoryFileName, FormatsTheNumberWithAtLeastThreeDigits) {
  const struct {
    std::uint16_t number;
    const char* name;
  } cases[] = {{0, "CAT.000"}, {7, "CAT.007"}, {99, "CAT.099"}, {1000, "CAT.1000"}, {65535, "CAT.65535"}};
  for (const auto& c : cases) EXPECT_EQ(categoryFileName(c.number), c.name);
}

TEST(CatalogItemValues, FillsTheFieldsAndStoresThePriceAsDecimal) {
  const Extended price = static_cast<Extended>(1999) / static_cast<Extended>(100);
  // Both long texts exceed their fields: 70 characters are cut to 64 in the 65-byte name and 90 to
  // 79 in the 80-byte note line, which leaves a byte for the NUL.
  const CatalogItem item = makeCatalogItem(std::string(70, 'n'), {"one", "two", "", std::string(90, 'x')}, price);
  EXPECT_EQ(fieldText(item.name), std::string(64, 'n'));
  EXPECT_EQ(fieldText(item.notes[1]), "two");
  EXPECT_EQ(fieldText(item.notes[2]), "");
  EXPECT_EQ(fieldText(item.notes[3]), std::string(79, 'x'));
  const DecimalNumber stored = item.price;
  // The unary plus passes a copy of the value, so the reference parameters of EXPECT_EQ do not
  // bind to a field of a packed struct, which may be misaligned.
  EXPECT_EQ(+stored.mantissa, 199900000000000000);
  EXPECT_EQ(+stored.exponentCode, 131);
}

TEST_F(CategoryFile, LoadReadsTheFileOfTheNumberAndRecordsIt) {
  for (std::uint16_t number : {7, 1000}) {
    // Both files exist before either is loaded, and each item carries its own file's name, so
    // opening the wrong file shows in the item's text.
    writeFile(categoryFileName(number), categoryBytes(makeHeader("Tools", 1), {taggedItem(categoryFileName(number))}));
  }
  for (std::uint16_t number : {7, 1000}) {
    loadCategory(stream_, config_, category_, number);
    EXPECT_EQ(+config_.currentCategory, number);
    ASSERT_EQ(+category_.header.itemCount, 1);
    EXPECT_EQ(fieldText(category_.items[0]->name), categoryFileName(number));
  }
  EXPECT_FALSE(stream_.isOpen());
}

TEST_F(CategoryFile, WholeFileGivesExactHeaderAndItemsWhateverFollowsThem) {
  const CategoryHeader header = makeHeader("Garden", 3, "Everything for the garden");
  const std::vector<CatalogItem> items = taggedItems(3);
  // The second file has a complete extra record and three loose bytes, 398 in all, behind the
  // items. Slot 3 must stay empty even so: itemCount decides how many records are taken, not the
  // file's size.
  for (const std::string& trailing : {std::string(), bytesOf(taggedItem("left behind")) + "xyz"}) {
    loadBytes(categoryBytes(header, items) + trailing);
    EXPECT_EQ(bytesOf(category_.header), bytesOf(header));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(slotBytes(category_, i), bytesOf(items[i])) << "item " << i;
    for (int i = 3; i < kMaxItems; ++i) EXPECT_FALSE(category_.items[i]) << "slot " << i;
  }
}

// The first load fills slots 0 to 11. With a count of 0 there is no record to overwrite them, so
// they must be released explicitly or the old items would stay.
TEST_F(CategoryFile, CountOfZeroReleasesThePreviousItems) {
  loadBytes(categoryBytes(makeHeader("Full", 12), taggedItems(12)));
  loadBytes(categoryBytes(makeHeader("Empty", 0), {}));
  EXPECT_EQ(+category_.header.itemCount, 0);
  for (const auto& slot : category_.items) EXPECT_FALSE(slot);
}

TEST_F(CategoryFile, MissingFileKeepsTheHeaderAndGivesDefaultItems) {
  const CategoryHeader header = makeHeader("Twelve", 12, "a note");
  loadBytes(categoryBytes(header, taggedItems(12)));
  // CAT.005 was never written. The header of CAT.000 stays with its count of 12, so twelve default
  // items replace the tagged ones and slot 12 remains empty. The number is recorded although
  // nothing was loaded.
  loadCategory(stream_, config_, category_, 5);
  EXPECT_EQ(+config_.currentCategory, 5);
  EXPECT_EQ(bytesOf(category_.header), bytesOf(header));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(slotBytes(category_, i), kDefaultItemBytes) << "item " << i;
  EXPECT_FALSE(category_.items[12]);
}

TEST(CategoryFileAccess, ReadOnlyFileIsTreatedLikeAMissingOne) {
  TESSELINK_EXPECT_UNPRIVILEGED([] {
    writeFile("CAT.001", categoryBytes(makeHeader("Locked", 2), taggedItems(2)));
    // Mode 0444 stops an unprivileged process from opening the file for writing, but not root, so
    // the outcome depends on the privileges the lambda runs with.
    if (::chmod("CAT.001", 0444) != 0) return false;
    FileStream stream;
    StoreConfig config;
    Category category;
    // Name and count both differ from the file's, so any header byte taken from the file would
    // change the comparison below.
    category.header = makeHeader("Before", 1);
    loadCategory(stream, config, category, 1);
    return bytesOf(category.header) == bytesOf(makeHeader("Before", 1)) && config.currentCategory == 1 &&
           slotBytes(category, 0) == kDefaultItemBytes;
  });
}

TEST(CategoryFileAccess, ReadOnlyFileIsReadWhenReadingIsEnough) {
  TESSELINK_EXPECT_UNPRIVILEGED([] {
    const std::vector<CatalogItem> items = taggedItems(2);
    writeFile("CAT.001", categoryBytes(makeHeader("Locked", 2), items));
    if (::chmod("CAT.001", 0444) != 0) return false;
    FileStream stream;
    StoreConfig config;
    Category category;
    // File and mode are as in the test before; the access argument alone turns the failed open
    // into a full load.
    loadCategory(stream, config, category, 1, StoreAccess::kReadable);
    return bytesOf(category.header) == bytesOf(makeHeader("Locked", 2)) && config.currentCategory == 1 &&
           slotBytes(category, 0) == bytesOf(items[0]) && slotBytes(category, 1) == bytesOf(items[1]) &&
           !stream.isOpen();
  });
}

// A name counts only if formatting some number gives exactly that text. CAT.0001 fails because 1
// gives CAT.001, and CAT.65536 because it is one above the 16-bit range. A parser that merely
// reads digits would accept both.
TEST(CategoryFileName, IsTheNameOfANumberOnly) {
  // clang-format off
  const struct {
    const char* name;
    bool isCategory;
  } cases[] = {
      {"CAT.000", true},   {"CAT.007", true},   {"CAT.999", true},   {"CAT.1000", true},
      {"CAT.65535", true}, {"CAT.65536", false}, {"CAT.0001", false}, {"CAT.00", false},
      {"CAT.", false},     {"cat.000", false},  {"CAT.00a", false},  {"CAT.000 ", false},
      {"XCAT.000", false}, {"CAT.-01", false},  {"CAT.99999", false},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(isCategoryFileName(c.name), c.isCategory) << c.name;
}

TEST(CategoryFileAccess, FileThatIsNotRegularIsTreatedLikeAMissingOne) {
  testing::expectWithEveryOddFile({"CAT.000"}, [] {
    FileStream stream;
    StoreConfig config;
    Category category;
    // This count of 2 must survive the failed open, which is why slots 0 and 1 are expected to
    // hold default items.
    category.header = makeHeader("Before", 2);
    loadCategory(stream, config, category, 0);
    return bytesOf(category.header) == bytesOf(makeHeader("Before", 2)) &&
           slotBytes(category, 0) == kDefaultItemBytes && slotBytes(category, 1) == kDefaultItemBytes &&
           !stream.isOpen();
  });
}

TEST_F(CategoryFile, FileEndingInsideAnItemRepeatsTheScratchItem) {
  const std::vector<CatalogItem> items = taggedItems(2);
  const std::string file = categoryBytes(makeHeader("Short", 3), items);
  // Integer division gives 197, so record 1 keeps its first 198 bytes and the file has 1142 - 197
  // = 945.
  const std::size_t half = sizeof(CatalogItem) / 2;
  loadBytes(file.substr(0, file.size() - half));  // record 1 only half there

  ASSERT_EQ(+category_.header.itemCount, 3);
  // Record 1 is read over the scratch item that still holds record 0: 198 bytes come from item 1
  // and the last 197 from item 0. Nothing is left to read for slot 2, so it repeats the same
  // mixture.
  const std::string mixed =
      bytesOf(items[1]).substr(0, sizeof(CatalogItem) - half) + bytesOf(items[0]).substr(sizeof(CatalogItem) - half);
  EXPECT_EQ(slotBytes(category_, 0), bytesOf(items[0]));
  EXPECT_EQ(slotBytes(category_, 1), mixed);
  EXPECT_EQ(slotBytes(category_, 2), mixed);
}

TEST_F(CategoryFile, FileEndingInsideTheFirstItemFillsItsRestWithTheDefaults) {
  const CatalogItem first = taggedItem("only partly there");
  const std::size_t present = 100;                                    // the name and part of the first note line
  // These items fill the slots before the cut file is loaded. If the scratch item started from an
  // old slot instead of the defaults, their bytes would appear behind byte 100.
  loadBytes(categoryBytes(makeHeader("Before", 2), taggedItems(2)));  // nothing of these may remain
  loadBytes(bytesOf(makeHeader("Cut", 2)) + bytesOf(first).substr(0, present));

  ASSERT_EQ(+category_.header.itemCount, 2);
  const std::string expected = bytesOf(first).substr(0, present) + kDefaultItemBytes.substr(present);
  EXPECT_EQ(slotBytes(category_, 0), expected);
  EXPECT_EQ(slotBytes(category_, 1), expected);
}

TEST_F(CategoryFile, ShortHeaderReplacesOnlyTheBytesPresent) {
  const CategoryHeader before = makeHeader("Before the load", 12, "old note");
  // 0x0105 is 261, chosen so that its two bytes differ. At length 351 only the low byte 0x05 is
  // replaced, and the high byte 0x00 of the old count 12 stays, giving 5. At 352 the full 261 is
  // read and limited to 100.
  const CategoryHeader inFile = makeHeader("From the file", 0x0105, "new note");
  const struct {
    std::size_t length;
    std::uint16_t itemCount;
  } cases[] = {
      {0, 12},     // nothing there: the count stays
      {10, 12},    // part of the name
      {350, 12},   // the texts, but not the count
      {351, 5},    // the count's low byte only: 0x0005
      {352, 100},  // the whole count, 0x0105, is more than the table holds
  };
  for (const auto& c : cases) {
    // Every case starts from the same header, since the load before it has changed the fields.
    category_.header = before;
    loadBytes(bytesOf(inFile).substr(0, c.length));
    std::string expected = bytesOf(inFile).substr(0, c.length) + bytesOf(before).substr(c.length);
    // The splice alone would leave 261 in the last case, where the load stores 100. In the other
    // cases this writes the value already there.
    std::memcpy(expected.data() + offsetof(CategoryHeader, itemCount), &c.itemCount, 2);
    EXPECT_EQ(bytesOf(category_.header), expected) << "file of " << c.length << " bytes";
    for (int i = 0; i < c.itemCount; ++i) {
      EXPECT_EQ(slotBytes(category_, i), kDefaultItemBytes) << c.length << " bytes, item " << i;
    }
  }
}

TEST_F(CategoryFile, CountAboveTheTableReadsTheFirstHundredRecords) {
  // 101 is the first count above the table and 65535 the largest possible. The file really holds a
  // record 100, so the test shows that it is left out, not that it is absent.
  for (std::uint16_t count : {101, 65535}) {
    loadBytes(categoryBytes(makeHeader("Huge", count), taggedItems(101)));
    ASSERT_EQ(+category_.header.itemCount, kMaxItems);
    EXPECT_EQ(slotBytes(category_, 0), bytesOf(taggedItem("item 0")));
    EXPECT_EQ(slotBytes(category_, 99), bytesOf(taggedItem("item 99")));
  }
}

// What a load tells of its file beside the items, for the reports of
// damage: whether it opened, its size, the bytes read and the count as
// stored, each case loaded into a fresh Category.
TEST(CategoryFileRead, TellsWhatTheLoadMetInTheFile) {
  ScratchDirectory directory;
  const std::string three = categoryBytes(makeHeader("Three", 3), taggedItems(3));
  const std::string many = categoryBytes(makeHeader("Many", 250), taggedItems(3));
  // A whole file is 352 + 3 * 395 = 1537 bytes. Four bytes behind it raise fileSize to 1541 but
  // not bytesRead. With 250 in the header, the stored count stays 250 while itemCount becomes 100,
  // and bytesRead ends at the 1537 bytes present.
  const struct {
    const char* what;
    std::optional<std::string> bytes;  // nothing: no file
    CategoryFileRead read;
    std::uint16_t itemCount;
  } cases[] = {
      {"a whole file", three, {true, 352 + 3 * 395, 352 + 3 * 395, 3}, 3},
      {"bytes behind the items", three + "tail", {true, 352 + 3 * 395 + 4, 352 + 3 * 395, 3}, 3},
      {"a file ending inside item 1", three.substr(0, 352 + 395 + 70), {true, 352 + 395 + 70, 352 + 395 + 70, 3}, 3},
      {"a header cut short", three.substr(0, 100), {true, 100, 100, 0}, 0},
      {"a count above the table", many, {true, 352 + 3 * 395, 352 + 3 * 395, 250}, 100},
      {"an empty file", std::string(), {true, 0, 0, 0}, 0},
      {"no file", std::nullopt, {false, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the last case, which writes nothing, would find the file of the case before it.
    // Removing a name that does not exist is no error.
    std::filesystem::remove("CAT.000");
    if (c.bytes) writeFile("CAT.000", *c.bytes);
    FileStream stream;
    StoreConfig config;
    // A load that does not reach the count keeps the one in memory, so a reused Category would
    // carry the previous case's count into the cases that expect 0.
    Category category;
    loadCategory(stream, config, category, 0);
    EXPECT_EQ(category.fileRead.opened, c.read.opened);
    EXPECT_EQ(category.fileRead.fileSize, c.read.fileSize);
    EXPECT_EQ(category.fileRead.bytesRead, c.read.bytesRead);
    EXPECT_EQ(category.fileRead.storedItemCount, c.read.storedItemCount);
    EXPECT_EQ(category.header.itemCount, c.itemCount);
  }
}

TEST_F(CategoryFile, FailedAllocationLeavesItsSlotEmptyAndTheOthersInPlace) {
  const std::vector<CatalogItem> items = taggedItems(3);
  writeFile("CAT.000", categoryBytes(makeHeader("Tight", 3), items));
  int calls = 0;
  // The counter is captured by reference, so the second call, made for record 1, is the one that
  // returns nothing.
  const ItemAllocator failSecond = [&calls](const CatalogItem& item) {
    return ++calls == 2 ? nullptr : allocateItem(item);
  };
  // loadCategory takes no allocator, so the test opens and closes the stream itself around
  // readCategory.
  stream_.openExisting("CAT.000");
  readCategory(stream_, category_, failSecond);
  stream_.close();

  ASSERT_EQ(+category_.header.itemCount, 3);
  EXPECT_EQ(slotBytes(category_, 0), bytesOf(items[0]));
  EXPECT_FALSE(category_.items[1]);
  EXPECT_EQ(slotBytes(category_, 2), bytesOf(items[2]));
  // Index 1 is below itemCount, so the default item comes from the empty slot and not from the
  // range check.
  EXPECT_EQ(bytesOf(itemAt(category_, 1)), kDefaultItemBytes);
}

TEST_F(CategoryFile, LoadReadsAWholeFileAtOnceAndAllocatesOncePerItem) {
  const std::string full = categoryBytes(makeHeader("Full", kMaxItems), taggedItems(kMaxItems));
  const std::string three = categoryBytes(makeHeader("Three", 3), taggedItems(3));
  // The file cut by 200 bytes has 1337 and ends 195 bytes into record 2, so a second read is
  // needed to meet the end. Items are still allocated for the full count: 3 there, and 100 for a
  // stored count of 500.
  const struct {
    const char* what;
    std::string bytes;
    std::size_t reads;  // the last read of a file cut short is the one that meets its end
    int allocations;
  } cases[] = {
      {"a full category", full, 1, kMaxItems},
      {"three items", three, 1, 3},
      {"three items and more bytes behind them", three + "trailing", 1, 3},
      {"no items", categoryBytes(makeHeader("Empty", 0), {}), 1, 0},
      {"a count above the table", categoryBytes(makeHeader("Huge", 500), taggedItems(101)), 1, kMaxItems},
      {"a file ending inside an item", three.substr(0, three.size() - 200), 2, 3},
      {"a header cut short", three.substr(0, 100), 2, 3},  // the previous count, 3
  };
  for (const auto& c : cases) {
    writeFile("CAT.000", c.bytes);
    int allocations = 0;
    const ItemAllocator counting = [&allocations](const CatalogItem& item) {
      ++allocations;
      return allocateItem(item);
    };
    // The case before may have left another count, such as 100. The header cut short never reaches
    // the field and would then allocate that many items.
    category_.header.itemCount = 3;
    stream_.openExisting("CAT.000");
    readCategory(stream_, category_, counting);
    EXPECT_EQ(stream_.readsSinceOpen(), c.reads) << c.what;
    EXPECT_EQ(allocations, c.allocations) << c.what;
    stream_.close();
  }
  // The store's own load, which closes the stream, reads a whole file once too,
  // and a missing one not at all.
  writeFile("CAT.000", full);
  // The read count is still available after loadCategory has closed the stream. CAT.001 does not
  // exist, so the 0 below also requires a failed open to reset the 1 left by this load.
  loadCategory(stream_, config_, category_, 0);
  EXPECT_EQ(stream_.readsSinceOpen(), 1U);
  loadCategory(stream_, config_, category_, 1);
  EXPECT_EQ(stream_.readsSinceOpen(), 0U);
}

TEST_F(CategoryFile, ItemAtGivesTheDefaultItemOutsideTheCategory) {
  loadBytes(categoryBytes(makeHeader("Three", 3), taggedItems(3)));
  EXPECT_EQ(bytesOf(itemAt(category_, 2)), bytesOf(taggedItem("item 2")));
  // 3 is the first index past the items, 99 the last slot, 100 the first index outside the array
  // and 65535 the largest. For the last two the count must be checked before the array is touched.
  for (std::uint16_t index : {3, 99, 100, 65535}) {
    EXPECT_EQ(bytesOf(itemAt(category_, index)), kDefaultItemBytes) << "index " << index;
  }
}

}  // namespace
}  // namespace tesselink
