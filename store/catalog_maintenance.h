// Catalogue upkeep: saving the current Category, adding and removing items,
// creating and deleting whole categories with the renumbering of the files
// after them, and reading numbered text files.
//
// None of these operations saves the StoreConfig; the counters they change
// reach QZ.CNF only through writeConfig. None reports a failure of the file
// system: a delete, rename, open or write that fails is passed over.
#ifndef TESSELINK_STORE_CATALOG_MAINTENANCE_H_
#define TESSELINK_STORE_CATALOG_MAINTENANCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "store/category.h"
#include "store/file_stream.h"
#include "store/store_config.h"

namespace tesselink {

// Writes `category` to `categoryStream`, which must be open at the start of a
// category file: the 352-byte header, then items 0 to itemCount - 1. An empty
// slot among them (left by a failed allocation) is written as the default
// item, so the file always holds as many records as its header counts. A
// count above kMaxItems is written as kMaxItems. Bytes behind the last record
// are left as they are.
void writeCategory(FileStream& categoryStream, const Category& category);

// Writes `category` to the file of config.currentCategory, the number the last
// loadCategory or createCategory set. The file is created (mode 0666 less the
// umask) when missing and never truncated: saving fewer items than the file
// held leaves the old records behind the new last one, where the header's
// itemCount keeps them from being read. A file that cannot be opened for
// writing gets nothing. `categoryStream` is closed on return.
void saveCategory(FileStream& categoryStream, const StoreConfig& config, const Category& category);

// Adds a copy of `item` in slot itemCount and raises itemCount. Returns 1 when
// the item was added, 0 when the category is full (kMaxItems items) or no
// copy could be allocated; then nothing changes.
int addItem(Category& category, const CatalogItem& item, const ItemAllocator& allocate = allocateItem);

// Removes item `index`: the contents of the items after it move down one slot
// (each item block stays in its slot), the block of the last slot is released
// and itemCount drops by 1. An index at or above itemCount changes nothing.
void deleteItem(Category& category, std::uint16_t index);

// Replaces `category` with a new empty one (its items released), gives it the
// next free number (config.currentCategory = categoryCount, then categoryCount
// rises by 1) and saves it, so its file holds an empty header with itemCount
// 0. Always returns 1.
int createCategory(FileStream& categoryStream, StoreConfig& config, Category& category);

// Deletes the file of category `number`, renames each following file one
// number down in ascending order (CAT.002 to CAT.001, then CAT.003 to CAT.002,
// up to categoryCount - 1) and lowers config.categoryCount by 1. A rename
// never replaces an existing file: where its target still exists (the delete
// failed, say), that step is passed over and both files keep their names and
// contents. A missing file to delete is no obstacle. Neither reloads the
// current Category nor changes currentCategory. A `number` at or above
// categoryCount changes nothing.
void deleteCategory(StoreConfig& config, std::uint16_t number);

// The name of a numbered text file: both numbers formatted with "%03u" and
// joined by a point (2 and 15 give "002.015").
std::string numberedTextFileName(std::uint16_t first, std::uint16_t second);

// Reads numbered text files, holding the text it read last. Build one per
// owner of the text; it starts holding none.
class NumberedTextReader {
 public:
  // Releases the text held, then reads the file numberedTextFileName(first,
  // second), opened with FileStream::openExisting (for reading only; a file
  // that cannot be opened for writing counts as missing), whole and
  // unchanged (CR LF and end-of-file marks are ordinary bytes), whatever its
  // size. Returns the text with a NUL after its last byte; it belongs to this
  // reader and stays valid until the next call or the reader's end. Returns
  // null, and holds no text, when the file is missing, cannot be opened for
  // writing, cannot be read in full, or no buffer can be had.
  const char* loadNumberedText(std::uint16_t first, std::uint16_t second);

  // The text held, or null, and its length in bytes without the closing NUL
  // (the file's size; the text itself may hold NULs).
  const char* text() const { return text_.get(); }
  std::size_t textSize() const { return size_; }

 private:
  std::unique_ptr<char[]> text_;
  std::size_t size_ = 0;
};

}  // namespace tesselink

#endif  // TESSELINK_STORE_CATALOG_MAINTENANCE_H_
