#include "store/category.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "store/text_field.h"

namespace tesselink {

namespace {

// A default-made string_view has no data at all; the item's fields are
// already blank, so only texts with bytes are copied.
template <std::size_t N>
void storeText(char (&field)[N], std::string_view text) {
  if (!text.empty()) setFieldText(field, text);
}

}  // namespace

CatalogItem makeCatalogItem(std::string_view name, const std::array<std::string_view, kNoteLines>& notes,
                            DecimalNumber price) {
  CatalogItem item{};
  storeText(item.name, name);
  for (int line = 0; line < kNoteLines; ++line) storeText(item.notes[line], notes[line]);
  item.price = price;
  return item;
}

CatalogItem makeCatalogItem(std::string_view name, const std::array<std::string_view, kNoteLines>& notes,
                            Extended price) {
  DecimalNumber stored;
  stored.fromExtended(price, kUnlimitedDecimals);
  return makeCatalogItem(name, notes, stored);
}

std::string categoryFileName(std::uint16_t number) {
  char name[16];  // "CAT." and at most five digits
  std::snprintf(name, sizeof name, "CAT.%03u", static_cast<unsigned>(number));
  return name;
}

bool isCategoryFileName(std::string_view name) {
  constexpr std::string_view kPrefix = "CAT.";
  if (!name.starts_with(kPrefix)) return false;
  const std::string_view digits = name.substr(kPrefix.size());
  if (digits.size() < 3 || digits.size() > 5) return false;
  unsigned number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number <= 0xFFFF && categoryFileName(static_cast<std::uint16_t>(number)) == name;
}

CatalogItem itemAt(const Category& category, std::uint16_t index) {
  if (index >= category.header.itemCount || index >= kMaxItems || !category.items[index]) {
    return CatalogItem{};
  }
  return *category.items[index];
}

std::unique_ptr<CatalogItem> allocateItem(const CatalogItem& item) {
  return std::unique_ptr<CatalogItem>(new (std::nothrow) CatalogItem(item));
}

namespace {

constexpr std::size_t kHeaderBytes = sizeof(CategoryHeader);
constexpr std::size_t kItemBytes = sizeof(CatalogItem);

// A category file as far as a load reads it: the header and up to kMaxItems
// item records. As an array of unsigned char it holds implicitly created
// CatalogItem objects (a trivially copyable aggregate without alignment), so a
// record read into it can be handed on as an item without copying it first.
struct FileImage {
  unsigned char bytes[kHeaderBytes + kItemBytes * kMaxItems];

  unsigned char* record(std::size_t index) { return bytes + kHeaderBytes + kItemBytes * index; }
  const CatalogItem& item(std::size_t index) {
    return *std::launder(reinterpret_cast<const CatalogItem*>(record(index)));
  }
};

// The bytes a load wants: the header, then the records of the header's count,
// at most kMaxItems of them. `got` bytes are in; the count is known once the
// whole header is.
std::size_t wantedBytes(const FileImage& image, std::size_t got) {
  if (got < kHeaderBytes) return sizeof image.bytes;
  std::uint16_t itemCount;
  std::memcpy(&itemCount, image.bytes + offsetof(CategoryHeader, itemCount), sizeof itemCount);
  return kHeaderBytes + kItemBytes * (itemCount < kMaxItems ? itemCount : kMaxItems);
}

// Reads the file's first bytes into `image` until it holds all that the header
// asks for or the file ends: one read for a whole file. Returns the count read.
std::size_t readImage(FileStream& categoryStream, FileImage& image) {
  std::size_t got = 0;
  while (got < wantedBytes(image, got)) {
    const std::size_t more = categoryStream.readSome(image.bytes + got, wantedBytes(image, got) - got);
    if (more == 0) break;  // the end of the file (or a failed stream): nothing more is read
    got += more;
  }
  return got;
}

// readCategory with any callable as the allocator: the store's own loads call
// allocateItem directly, 5,000 times a PgDn, without a std::function between.
template <typename Allocate>
void fillCategory(FileStream& categoryStream, Category& category, const Allocate& allocate) {
  FileImage image;
  const std::size_t got = readImage(categoryStream, image);

  // Only the bytes present replace the header.
  std::memcpy(&category.header, image.bytes, got < kHeaderBytes ? got : kHeaderBytes);
  // A first read may bring bytes behind the records too; they are not the category's.
  category.fileRead.bytesRead = std::min(got, wantedBytes(image, got));
  category.fileRead.storedItemCount = category.header.itemCount;
  // The table has kMaxItems slots; a larger count would overrun it.
  if (category.header.itemCount > kMaxItems) category.header.itemCount = kMaxItems;
  const std::size_t itemCount = category.header.itemCount;

  // Whole records go from the image straight into their items. The record in
  // which the file ends (or the first one missing) is completed in the image
  // the way one scratch item read record by record would be: the bytes behind
  // the end are the previous record's, or the default item's for the first
  // record; every later item is a copy of it.
  const std::size_t wholeRecords = got > kHeaderBytes ? (got - kHeaderBytes) / kItemBytes : 0;
  if (wholeRecords < itemCount) {
    const std::size_t last = wholeRecords;
    const std::size_t present = got > kHeaderBytes ? (got - kHeaderBytes) % kItemBytes : 0;
    const CatalogItem defaults{};
    const unsigned char* previous =
        last == 0 ? reinterpret_cast<const unsigned char*>(&defaults) : image.record(last - 1);
    std::memcpy(image.record(last) + present, previous + present, kItemBytes - present);
  }
  for (std::size_t i = 0; i < itemCount; ++i) {
    category.items[i] = allocate(image.item(i < wholeRecords ? i : wholeRecords));
  }
  for (std::size_t i = itemCount; i < kMaxItems; ++i) category.items[i].reset();
}

}  // namespace

void readCategory(FileStream& categoryStream, Category& category) {
  fillCategory(categoryStream, category, allocateItem);
}

void readCategory(FileStream& categoryStream, Category& category, const ItemAllocator& allocate) {
  fillCategory(categoryStream, category, allocate);
}

void loadCategory(FileStream& categoryStream, StoreConfig& config, Category& category, std::uint16_t number,
                  StoreAccess access) {
  // Every slot is released, not only those below itemCount: the slots above
  // it are empty by contract, so this is the same and leaves nothing behind.
  for (auto& slot : category.items) slot.reset();
  config.currentCategory = number;
  category.fileRead.opened = categoryStream.openExisting(categoryFileName(number).c_str(), access);
  category.fileRead.fileSize = categoryStream.openedSize().value_or(0);
  readCategory(categoryStream, category);
  categoryStream.close();
}

}  // namespace tesselink
