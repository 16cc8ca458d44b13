/*
 * Answers requests for categories and their items from memory, going to a file only when the
 * category is not held. Requests pass through held, which picks between the shared empty category,
 * a held one and a fresh read. Facts are recorded at the first meeting and outlive the category
 * itself, so dropping one costs at most a second read.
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
    // The test keeps the unsigned subtraction from wrapping on a short header. For 750 bytes read,
    // (750 - 352) / 395 gives 1 whole item.
    const std::size_t records = fileRead.bytesRead > sizeof(CategoryHeader)
                                    ? (fileRead.bytesRead - sizeof(CategoryHeader)) / sizeof(CatalogItem)
                                    : 0;
    facts.wholeItems = static_cast<std::uint16_t>(std::min<std::size_t>(records, itemCount));
    return facts;
  }
  facts.state = unopenedFileState(name);
  return facts;
}

CategoryCache::CategoryCache(const StoreFiles& files, StoreConfig& config, StoreAccess access)
    : files_(files), config_(config), access_(access) {}

CategoryCache::CategoryCache(StoreConfig& config, StoreAccess access)
    : ownFiles_(StoreFiles::list(".", {})), files_(*ownFiles_), config_(config), access_(access) {}

// Call only from held, once the listing has the file and the map lacks the number: the path is
// dereferenced unchecked. Room is made first, which ends references to the category dropped.
Category& CategoryCache::read(std::uint16_t number) {
  if (categories_.size() >= kMaxHeldCategories) {
    categories_.erase(heldOrder_.front());
    heldOrder_.pop_front();
  }
  auto category = std::make_unique<Category>();
  const std::string path = *files_.categoryPath(number);
  category->fileRead.opened = stream_.openExisting(path.c_str(), access_);
  category->fileRead.fileSize = stream_.size().value_or(0);
  readCategory(stream_, *category);
  stream_.close();
  ++loads_;
  heldOrder_.push_back(number);
  // A second read after a drop leaves the first facts in place.
  if (factsIndex_[number] == 0) {
    facts_.push_back(categoryFacts(category->fileRead, category->header.itemCount, path.c_str()));
    factsIndex_[number] = static_cast<std::uint32_t>(facts_.size());
  }
  return *categories_.emplace(number, std::move(category)).first->second;
}

const Category& CategoryCache::held(std::uint16_t number) {
  // One slot for each 16-bit number, so no index needs a range check; read relies on this having
  // run.
  if (factsIndex_.empty()) factsIndex_.resize(std::size_t{UINT16_MAX} + 1);
  if (!files_.hasCategory(number)) {
    if (factsIndex_[number] == 0) {
      config_.currentCategory = number;
      facts_.push_back(CategoryFacts{});  // missing, no items
      factsIndex_[number] = static_cast<std::uint32_t>(facts_.size());
    }
    return missing_;
  }
  const auto found = categories_.find(number);
  if (found != categories_.end()) return *found->second;
  config_.currentCategory = number;
  return read(number);
}

CatalogItem CategoryCache::item(std::uint16_t number, std::uint16_t index) { return itemAt(held(number), index); }

const Category& CategoryCache::category(std::uint16_t number) { return held(number); }

CategoryFacts CategoryCache::facts(std::uint16_t number) {
  // Emptiness is tested before indexing. Either way through held records facts for a new number,
  // so the index is at least 1 below.
  if (factsIndex_.empty() || factsIndex_[number] == 0) held(number);
  return facts_[factsIndex_[number] - 1u];
}

}  // namespace tesselink
