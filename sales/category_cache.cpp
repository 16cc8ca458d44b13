/*
 * Loads categories on demand into a bounded map and records what each first load met in its file.
 * Lookups go through held(), which empties a full map before it loads a missing category. The
 * facts sit outside that map, so they outlast the emptying.
 */
#include "sales/category_cache.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tesselink {

CategoryFacts categoryFacts(const CategoryFileRead& fileRead, std::uint16_t itemCount, const char* name) {
  CategoryFacts facts;
  facts.itemCount = itemCount;
  facts.storedItemCount = fileRead.storedItemCount;
  facts.bytesRead = static_cast<std::uint32_t>(fileRead.bytesRead);
  if (fileRead.opened) {
    facts.state = StoreFileState::kRead;
    facts.fileSize = fileRead.fileSize;
    // Counts whole records only: 352 + 395 + 3 bytes read give 398 / 395 = 1. Without the
    // comparison, a header cut short would wrap the unsigned subtraction.
    const std::size_t records = fileRead.bytesRead > sizeof(CategoryHeader)
                                    ? (fileRead.bytesRead - sizeof(CategoryHeader)) / sizeof(CatalogItem)
                                    : 0;
    facts.wholeItems = static_cast<std::uint16_t>(std::min<std::size_t>(records, itemCount));
    return facts;
  }
  facts.state = unopenedFileState(name);
  return facts;
}

Category& CategoryCache::held(std::uint16_t number) {
  const auto found = categories_.find(number);
  if (found != categories_.end()) return *found->second;
  if (categories_.size() >= kMaxCachedCategories) categories_.clear();
  auto category = std::make_unique<Category>();
  loadCategory(stream_, config_, *category, number, access_);
  ++loads_;
  // 65536 slots, so every 16-bit number is a valid index.
  if (factsIndex_.empty()) factsIndex_.resize(std::size_t{UINT16_MAX} + 1);
  // A reload after the map was emptied finds a nonzero slot and adds no second entry.
  if (factsIndex_[number] == 0) {
    facts_.push_back(categoryFacts(category->fileRead, category->header.itemCount, categoryFileName(number).c_str()));
    factsIndex_[number] = static_cast<std::uint32_t>(facts_.size());
  }
  return *categories_.emplace(number, std::move(category)).first->second;
}

CatalogItem CategoryCache::item(std::uint16_t number, std::uint16_t index) { return itemAt(held(number), index); }

const Category& CategoryCache::category(std::uint16_t number) { return held(number); }

CategoryFacts CategoryCache::facts(std::uint16_t number) {
  // The empty test comes first because the index has no slots before the first load.
  if (factsIndex_.empty() || factsIndex_[number] == 0) held(number);
  return facts_[factsIndex_[number] - 1u];
}

}  // namespace tesselink
