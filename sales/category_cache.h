// The categories of a pass over the whole store, each read once.
#ifndef TESSELINK_SALES_CATEGORY_CACHE_H_
#define TESSELINK_SALES_CATEGORY_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "store/category.h"
#include "store/file_stream.h"
#include "store/store_config.h"

namespace tesselink {

// The categories a pass has loaded, each read once with loadCategory into
// a Category of its own. Since a category's items depend on its file alone
// (a missing file or one cut short gives default items whatever was loaded
// before), an item taken from here is the item the viewer's per-line load
// gives with the same StoreAccess. At most kMaxCachedCategories are kept, so that a store naming
// thousands of large categories cannot exhaust memory: when the cache is
// full it is emptied and filled afresh.
class CategoryCache {
 public:
  static constexpr std::size_t kMaxCachedCategories = 1024;

  // `config` receives each load's currentCategory, as loadCategory sets it;
  // every load asks `access` of its file (the commands that only read give
  // kReadable, the viewer its own).
  explicit CategoryCache(StoreConfig& config, StoreAccess access = StoreAccess::kReadable)
      : config_(config), access_(access) {}

  // Item `index` of category `number` (itemAt).
  CatalogItem item(std::uint16_t number, std::uint16_t index);

  // The loads made so far: one per category met, unless the cache was emptied.
  std::size_t loads() const { return loads_; }

 private:
  StoreConfig& config_;
  StoreAccess access_;
  FileStream stream_;
  std::unordered_map<std::uint16_t, std::unique_ptr<Category>> categories_;
  std::size_t loads_ = 0;
};

}  // namespace tesselink

#endif  // TESSELINK_SALES_CATEGORY_CACHE_H_
