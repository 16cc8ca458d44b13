// The categories of a pass over the whole store, each read once.
#ifndef TESSELINK_SALES_CATEGORY_CACHE_H_
#define TESSELINK_SALES_CATEGORY_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "store/category.h"
#include "store/file_state.h"
#include "store/file_stream.h"
#include "store/store_config.h"
#include "store/store_files.h"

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

// The categories of a pass, each category file read at most once, into a
// Category of its own. Since a category's items depend on its file alone
// (a missing file or one cut short gives default items whatever was loaded
// before), an item taken from here is the item the viewer's per-line load
// gives with the same StoreAccess.
//
// Which files exist comes from the pass's one listing of the store
// (store/store_files.h): a category without a file is known as missing
// from it, holds default items, and is never looked for in the directory,
// however often its lines name it. A category whose file is present is
// opened under the entry the listing found for it, in whatever letter case.
//
// Memory: at most kMaxHeldCategories categories are held at once, each at
// most a 352-byte header and 100 items of 395 bytes (about 40 KB, so 160 MB
// in all at the worst; a store's catalogue is far smaller). A store with
// more category files than that, all named, has its longest-held category
// let go for each one read past the bound, and read again when it is named
// again; a store of up to kMaxHeldCategories category files has each read
// once. The facts of every category met stay for the whole pass (a few
// bytes each), so no file is read again for them.
class CategoryCache {
 public:
  static constexpr std::size_t kMaxHeldCategories = 4096;

  // `files` is the pass's listing, which must outlive the cache; `config`
  // receives each category's number as currentCategory when it is first
  // met, as loadCategory sets it; every open asks `access` of its file (the
  // commands that only read give kReadable, the viewer its own).
  CategoryCache(const StoreFiles& files, StoreConfig& config, StoreAccess access = StoreAccess::kReadable);
  // The same over a listing of the current directory, made now and kept.
  explicit CategoryCache(StoreConfig& config, StoreAccess access = StoreAccess::kReadable);

  // Item `index` of category `number` (itemAt).
  CatalogItem item(std::uint16_t number, std::uint16_t index);

  // Category `number`, read when it is not held. The reference stays good
  // until the next call that reads a category file.
  const Category& category(std::uint16_t number);

  // What the first read of category `number` met in its file; reads it
  // when it was never met.
  CategoryFacts facts(std::uint16_t number);

  // The category files read so far (opens, whether or not they succeeded).
  std::size_t loads() const { return loads_; }

 private:
  const Category& held(std::uint16_t number);
  Category& read(std::uint16_t number);

  std::optional<StoreFiles> ownFiles_;  // when the cache made its own listing
  const StoreFiles& files_;
  StoreConfig& config_;
  StoreAccess access_;
  FileStream stream_;
  std::unordered_map<std::uint16_t, std::unique_ptr<Category>> categories_;
  std::deque<std::uint16_t> heldOrder_;  // the numbers held, the longest-held first
  const Category missing_;               // what a category without a file gives
  std::size_t loads_ = 0;
  // factsIndex_[number] is 1 + the place of its facts in facts_, or 0 when
  // the category was never met; made on the first.
  std::vector<std::uint32_t> factsIndex_;
  std::vector<CategoryFacts> facts_;
};

}  // namespace tesselink

#endif  // TESSELINK_SALES_CATEGORY_CACHE_H_
