#include "sales/category_cache.h"

#include <string>

#include <gtest/gtest.h>

#include "store/text_field.h"
#include "testing/category_fixtures.h"

namespace tesselink {
namespace {

using testing::bytesOf;
using testing::makeHeader;
using testing::taggedItem;

// Category `number` holding one item named after it.
void writeOneItemCategory(std::uint16_t number) {
  const std::string tag = "item of " + std::to_string(number);
  testing::writeFile(categoryFileName(number), bytesOf(makeHeader("c", 1)) + bytesOf(taggedItem(tag)));
}

TEST(CategoryCache, ReadsEachCategoryOnceAndGivesTheViewersItems) {
  testing::ScratchDirectory directory;
  writeOneItemCategory(3);
  StoreConfig config;
  CategoryCache cache(config);
  EXPECT_EQ(bytesOf(cache.item(3, 0)), bytesOf(taggedItem("item of 3")));
  EXPECT_EQ(bytesOf(cache.item(3, 5)), bytesOf(CatalogItem{})) << "an index past the category's end";
  EXPECT_EQ(bytesOf(cache.item(9, 0)), bytesOf(CatalogItem{})) << "a missing category file";
  EXPECT_EQ(cache.loads(), 1u) << "a missing category file is known from the listing, never opened";
  EXPECT_EQ(config.currentCategory, 9) << "as loadCategory leaves it";
}

// A store naming more categories than the cache holds: the longest-held is
// let go for each one past the bound, so memory stays bounded, and every
// item still comes out right.
TEST(CategoryCache, KeepsAtMostItsLimitAndStillGivesEveryItem) {
  testing::ScratchDirectory directory;
  constexpr auto kLimit = static_cast<std::uint16_t>(CategoryCache::kMaxHeldCategories);
  for (std::uint16_t number = 0; number <= kLimit; ++number) writeOneItemCategory(number);
  StoreConfig config;
  CategoryCache cache(config);
  for (std::uint16_t number = 0; number < kLimit; ++number) cache.item(number, 0);
  cache.item(0, 0);
  EXPECT_EQ(cache.loads(), std::size_t{kLimit}) << "a full cache keeps what it holds";
  EXPECT_EQ(bytesOf(cache.item(kLimit, 0)), bytesOf(taggedItem("item of " + std::to_string(kLimit))));
  EXPECT_EQ(bytesOf(cache.item(0, 0)), bytesOf(taggedItem("item of 0")));
  EXPECT_EQ(cache.loads(), std::size_t{kLimit} + 2) << "one category past the limit lets the first go";
  cache.item(5, 0);
  EXPECT_EQ(cache.loads(), std::size_t{kLimit} + 2) << "only the longest-held went";
}

// The facts of a category's first load stay for the whole pass: asking
// for them again, even after the cache was emptied, loads nothing.
TEST(CategoryCache, KeepsTheFactsOfEachFirstLoad) {
  testing::ScratchDirectory directory;
  writeOneItemCategory(0);
  testing::writeFile(categoryFileName(2), bytesOf(makeHeader("c", 3)) + bytesOf(taggedItem("whole")) + "cut");
  StoreConfig config;
  CategoryCache cache(config);
  EXPECT_EQ(fieldText(cache.category(0).items[0]->name), "item of 0");
  const CategoryFacts whole = cache.facts(0);
  EXPECT_EQ(whole.state, StoreFileState::kRead);
  EXPECT_EQ(whole.itemCount, 1);
  EXPECT_EQ(whole.wholeItems, 1);
  EXPECT_FALSE(whole.cutShort());
  const CategoryFacts cut = cache.facts(2);
  EXPECT_EQ(cut.wholeItems, 1);
  EXPECT_EQ(cut.itemCount, 3);
  EXPECT_TRUE(cut.cutShort());
  EXPECT_EQ(cache.facts(5).state, StoreFileState::kMissing);
  EXPECT_EQ(cache.loads(), 2u);
  for (std::uint16_t number = 3; number < 3 + CategoryCache::kMaxHeldCategories; ++number) writeOneItemCategory(number);
  CategoryCache full(config);
  full.facts(0);
  for (std::uint16_t number = 3; number < 3 + CategoryCache::kMaxHeldCategories; ++number) full.item(number, 0);
  const std::size_t loads = full.loads();
  EXPECT_EQ(full.facts(0).fileSize, 352u + 395u);
  EXPECT_EQ(full.loads(), loads) << "facts are kept for a category let go";
}

}  // namespace
}  // namespace tesselink
