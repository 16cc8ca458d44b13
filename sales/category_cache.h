// The categories of a pass over the whole store, each read once.
#ifndef TESSELINK_SALES_CATEGORY_CACHE_H_
#define TESSELINK_SALES_CATEGORY_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "store/category.h"
#include "store/file_state.h"
#include "store/file_stream.h"
#include "store/store_config.h"

namespace tesselink {

// What the first load of a category met in its file, kept for the reports
// that name a store's damage. The counts are those of the category as the
// viewer reads it: a missing file, or one that cannot be opened, gives a
// category of no items.
struct CategoryFacts {
  StoreFileState state = StoreFileState::kMissing;
  std::uint16_t itemCount = 0;        // the items a line can name: the header's count as read, at most kMaxItems
  std::uint16_t wholeItems = 0;       // of these, the items whose records the file held whole
  std::uint16_t storedItemCount = 0;  // the header's count as the file holds it (see CategoryFileRead)
  std::uint32_t bytesRead = 0;        // the header's and its records' bytes read
  std::uint64_t fileSize = 0;         // the file's size when it opened

  bool read() const { return state == StoreFileState::kRead; }
  // The file ends inside the 352-byte header.
  bool headerCutShort() const { return read() && bytesRead < sizeof(CategoryHeader); }
  // The file ends before the last of the items it counts is whole; items
  // from wholeItems on are what is left of the record where it ends.
  bool cutShort() const { return read() && wholeItems < itemCount; }
};

// The facts of a category just loaded: `fileRead` as the load left it and
// `itemCount` the header's count as read; `state` for a file that did not
// open says why (unopenedFileState of `name`).
CategoryFacts categoryFacts(const CategoryFileRead& fileRead, std::uint16_t itemCount, const char* name);

// The categories a pass has loaded, each read once with loadCategory into
// a Category of its own. Since a category's items depend on its file alone
// (a missing file or one cut short gives default items whatever was loaded
// before), an item taken from here is the item the viewer's per-line load
// gives with the same StoreAccess. At most kMaxCachedCategories are kept, so that a store naming
// thousands of large categories cannot exhaust memory: when the cache is
// full it is emptied and filled afresh. The facts of each category's first
// load are kept for the whole pass, so no category is loaded again for
// them.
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

  // Category `number`, loaded when it is not held. The reference stays
  // good until the next call that loads a category.
  const Category& category(std::uint16_t number);

  // What the first load of category `number` met in its file; loads it
  // when it was never loaded.
  CategoryFacts facts(std::uint16_t number);

  // The loads made so far: one per category met, unless the cache was emptied.
  std::size_t loads() const { return loads_; }

 private:
  Category& held(std::uint16_t number);

  StoreConfig& config_;
  StoreAccess access_;
  FileStream stream_;
  std::unordered_map<std::uint16_t, std::unique_ptr<Category>> categories_;
  std::size_t loads_ = 0;
  // factsIndex_[number] is 1 + the place of its facts in facts_, or 0 when
  // the category was never loaded; made on the first load.
  std::vector<std::uint32_t> factsIndex_;
  std::vector<CategoryFacts> facts_;
};

}  // namespace tesselink

#endif  // TESSELINK_SALES_CATEGORY_CACHE_H_
