/*
 * Moves category data between memory and numbered files, and keeps item slots and file numbers
 * free of gaps. Adding and deleting items changes only the Category in memory until saveCategory
 * writes it out; createCategory saves at once, and deleteCategory works on the files directly. The
 * counters in StoreConfig decide which file is meant, so they must be set before a save.
 */
#include "store/catalog_maintenance.h"

#include <cstddef>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "base/rename_without_replacing.h"

namespace tesselink {

void writeCategory(FileStream& categoryStream, const Category& category) {
  // The count is clamped in a copy, since `category` is const; the clamped value also bounds the
  // loop below, keeping it inside the item table.
  CategoryHeader header = category.header;
  if (header.itemCount > kMaxItems) header.itemCount = kMaxItems;
  categoryStream.write(&header, sizeof header);
  const CatalogItem defaultItem{};
  for (std::size_t i = 0; i < header.itemCount; ++i) {
    const CatalogItem* item = category.items[i] ? category.items[i].get() : &defaultItem;
    categoryStream.write(item, sizeof *item);
  }
}

void saveCategory(FileStream& categoryStream, const StoreConfig& config, const Category& category) {
  categoryStream.openOrCreate(categoryFileName(config.currentCategory).c_str());
  writeCategory(categoryStream, category);
  categoryStream.close();
}

int addItem(Category& category, const CatalogItem& item, const ItemAllocator& allocate) {
  if (category.header.itemCount >= kMaxItems) return 0;
  // Allocating before touching the slot or the count is what leaves the category unchanged on
  // failure.
  std::unique_ptr<CatalogItem> copy = allocate(item);
  if (!copy) return 0;
  category.items[category.header.itemCount] = std::move(copy);
  ++category.header.itemCount;
  return 1;
}

void deleteItem(Category& category, std::uint16_t index) {
  const std::uint16_t count = category.header.itemCount;
  if (index >= count || count > kMaxItems) return;
  auto& items = category.items;
  // With A, B, C and index 0, slot 0 takes B, slot 1 takes C, and slot 2 is released after the
  // loop.
  for (std::size_t i = index; i + 1 < count; ++i) {
    if (items[i] && items[i + 1]) {
      *items[i] = *items[i + 1];
    } else {
      // An empty slot (a failed allocation) moves down with the contents.
      std::swap(items[i], items[i + 1]);
    }
  }
  items[count - 1].reset();
  category.header.itemCount = static_cast<std::uint16_t>(count - 1);
}

int createCategory(FileStream& categoryStream, StoreConfig& config, Category& category) {
  category = Category{};
  // Must precede the save, which derives the file name from currentCategory: a count of 4 gives
  // CAT.004 and a new count of 5.
  config.currentCategory = config.categoryCount;
  ++config.categoryCount;
  saveCategory(categoryStream, config, category);
  return 1;
}

void deleteCategory(StoreConfig& config, std::uint16_t number) {
  const std::uint16_t count = config.categoryCount;
  if (number >= count) return;
  ::unlink(categoryFileName(number).c_str());
  // Ascending order matters: each rename frees the name that the next one needs.
  for (std::uint32_t i = number; i + 1 < count; ++i) {
    const std::string from = categoryFileName(static_cast<std::uint16_t>(i + 1));
    const std::string to = categoryFileName(static_cast<std::uint16_t>(i));
    renameWithoutReplacing(AT_FDCWD, from.c_str(), to.c_str());
  }
  config.categoryCount = static_cast<std::uint16_t>(count - 1);
}

std::string numberedTextFileName(std::uint16_t first, std::uint16_t second) {
  char name[16];  // at most five digits, a point and five digits
  std::snprintf(name, sizeof name, "%03u.%03u", static_cast<unsigned>(first), static_cast<unsigned>(second));
  return name;
}

const char* NumberedTextReader::loadNumberedText(std::uint16_t first, std::uint16_t second) {
  text_.reset();
  size_ = 0;
  FileStream file;
  if (!file.openExisting(numberedTextFileName(first, second).c_str())) return nullptr;
  const std::optional<std::uint64_t> fileSize = file.size();
  // Excluding the maximum keeps `size + 1` from wrapping to 0.
  if (!fileSize || *fileSize >= std::numeric_limits<std::size_t>::max()) return nullptr;
  const auto size = static_cast<std::size_t>(*fileSize);
  std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]);
  if (!text) return nullptr;
  if (file.read(text.get(), size) != size) return nullptr;
  text[size] = '\0';
  // Stored only after a complete read, so a short read leaves the reader empty.
  text_ = std::move(text);
  size_ = size;
  return text_.get();
}

}  // namespace tesselink
