#include "sales/category_cache.h"

#include <utility>

namespace tesselink {

CatalogItem CategoryCache::item(std::uint16_t number, std::uint16_t index) {
  auto found = categories_.find(number);
  if (found == categories_.end()) {
    if (categories_.size() >= kMaxCachedCategories) categories_.clear();
    auto category = std::make_unique<Category>();
    loadCategory(stream_, config_, *category, number, access_);
    ++loads_;
    found = categories_.emplace(number, std::move(category)).first;
  }
  return itemAt(*found->second, index);
}

}  // namespace tesselink
