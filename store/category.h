// Category files and their catalogue items.
//
// The catalogue is divided into numbered categories, one file per category in
// the current directory, named "CAT." and the number formatted with "%03u"
// (CAT.000, CAT.007, CAT.1000). A file is, little-endian and without gaps:
//
//   offset 0                 CategoryHeader, 352 bytes
//   offset 352 + 395 i       CatalogItem i, for i from 0 to itemCount - 1
//
// Bytes behind the last item record are never read. The store holds one
// category in memory at a time, the current Category; loading a category
// replaces its contents with those of the file, read afresh at every load.
#ifndef TESSELINK_STORE_CATEGORY_H_
#define TESSELINK_STORE_CATEGORY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "number/decimal_number.h"
#include "number/extended.h"
#include "store/file_stream.h"
#include "store/store_config.h"

namespace tesselink {

inline constexpr std::uint16_t kMaxItems = 100;
inline constexpr int kNoteLines = 4;

#pragma pack(push, 1)
// A category file's header. The texts are NUL-terminated code page 437 texts
// within their fields; no operation of the store interprets them.
struct CategoryHeader {
  char name[30] = {};
  char notes[kNoteLines][80] = {};
  std::uint16_t itemCount = 0;  // item records that follow, 0 to kMaxItems
};

// One catalogue item, the same in the file and in memory. A value-initialised
// item is the default item: empty name, empty notes, price 0 (ten zero bytes).
struct CatalogItem {
  char name[65] = {};
  char notes[kNoteLines][80] = {};  // the system operator's note
  DecimalNumber price;              // the unit price
};
#pragma pack(pop)

static_assert(sizeof(CategoryHeader) == 352);
static_assert(offsetof(CategoryHeader, name) == 0);
static_assert(offsetof(CategoryHeader, notes) == 30);
static_assert(offsetof(CategoryHeader, itemCount) == 350);
static_assert(sizeof(CatalogItem) == 395);
static_assert(offsetof(CatalogItem, name) == 0);
static_assert(offsetof(CatalogItem, notes) == 65);
static_assert(offsetof(CatalogItem, price) == 385);

// What the last load of a Category met in its file. No load depends on it:
// it is there for the reports that name a store's damage (the check, the
// export's report), so that they need not read the file a second time.
struct CategoryFileRead {
  bool opened = false;         // loadCategory: the file opened as a regular file
  std::uint64_t fileSize = 0;  // loadCategory: its size in bytes, when opened
  std::size_t bytesRead = 0;   // readCategory: the header's and its records' bytes read
  // readCategory: the header's itemCount as the file holds it, before a count
  // above kMaxItems is read as kMaxItems (what the header held before, when
  // the file ends ahead of the count).
  std::uint16_t storedItemCount = 0;
};

// A category in memory: the header's fields, then a table of kMaxItems slots.
// Slots 0 to header.itemCount - 1 are the category's items and the Category
// owns them; a slot among them is empty only when its allocation failed.
// The slots from itemCount on hold nothing. A new Category is empty: blank
// texts, itemCount 0, no items.
struct Category {
  CategoryHeader header;
  std::array<std::unique_ptr<CatalogItem>, kMaxItems> items;
  CategoryFileRead fileRead;
};

// Builds an item from values: the name (at most 64 characters), four note
// lines (at most 79 each) and the price. Longer texts are cut to their field.
CatalogItem makeCatalogItem(std::string_view name, const std::array<std::string_view, kNoteLines>& notes,
                            DecimalNumber price);
// The same with the price given as an Extended, stored with fromExtended and
// maxDecimals 5000.
CatalogItem makeCatalogItem(std::string_view name, const std::array<std::string_view, kNoteLines>& notes,
                            Extended price);

// "CAT." followed by `number` formatted with "%03u".
std::string categoryFileName(std::uint16_t number);

// Whether `name` is categoryFileName of some number ("CAT.000", "CAT.1000";
// not "CAT.0001" nor "cat.000").
bool isCategoryFileName(std::string_view name);

// A copy of item `index` of `category`. An index at or above itemCount, or a
// slot left empty by a failed allocation, gives the default item, so a caller
// always has a whole item to show.
CatalogItem itemAt(const Category& category, std::uint16_t index);

// Makes an item block for a slot: a copy of `item`, or nothing when memory is
// exhausted. The default is a non-throwing new; tests substitute their own.
using ItemAllocator = std::function<std::unique_ptr<CatalogItem>(const CatalogItem&)>;
std::unique_ptr<CatalogItem> allocateItem(const CatalogItem& item);

// Fills `category` from `categoryStream`, which must be open and positioned
// at the start of a category file (or failed, in which case nothing is read).
//
// The file is read in as few reads as it allows (one for a whole file): the
// 352 header bytes replace the header and the next itemCount records are
// read with them. Each slot gets its own item, copied once from its record.
// The records behave as if read one by one into one scratch item that starts
// as the default item: only the bytes the file holds are stored, and once the
// file has ended nothing more is read, so:
//  - a failed stream keeps the header and gives itemCount default items;
//  - a header cut short replaces only its first bytes;
//  - the item in which the file ends keeps the previous item's bytes behind
//    the end, and every later item is a copy of it.
// A header whose itemCount exceeds kMaxItems is read as kMaxItems: only the
// first kMaxItems records are read and itemCount becomes kMaxItems.
// A slot whose allocation fails stays empty; the next record still goes into
// the next slot. Items the slots held before are released. fileRead gets the
// bytes read and the count as stored.
// The second form makes each item with `allocate` instead of allocateItem.
void readCategory(FileStream& categoryStream, Category& category);
void readCategory(FileStream& categoryStream, Category& category, const ItemAllocator& allocate);

// Makes category `number` the contents of `category`, in this order: releases
// its items, sets config.currentCategory to `number` (whether or not the load
// succeeds), opens categoryFileName(number) on `categoryStream` with
// FileStream::openExisting and `access`, for reading only, reads it with
// readCategory and closes it. A missing file, one that is not a regular file
// or, with kWritableRequired, one that cannot be opened for writing reads
// nothing: the header stays, with itemCount default items. Nothing is
// reported, but fileRead tells whether the file opened and its size then.
// `categoryStream` is the caller's long-lived stream; it is closed on return.
void loadCategory(FileStream& categoryStream, StoreConfig& config, Category& category, std::uint16_t number,
                  StoreAccess access = StoreAccess::kWritableRequired);

}  // namespace tesselink

#endif  // TESSELINK_STORE_CATEGORY_H_
