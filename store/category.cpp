#include "store/category.h"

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

CatalogItem itemAt(const Category& category, std::uint16_t index) {
  if (index >= category.header.itemCount || index >= kMaxItems || !category.items[index]) {
    return CatalogItem{};
  }
  return *category.items[index];
}

std::unique_ptr<CatalogItem> allocateItem(const CatalogItem& item) {
  return std::unique_ptr<CatalogItem>(new (std::nothrow) CatalogItem(item));
}

void readCategory(FileStream& categoryStream, Category& category, const ItemAllocator& allocate) {
  CatalogItem scratch{};
  CategoryHeader header = category.header;
  // Only a header read in full lets the records be read: once a read has met
  // the end of the file (or the stream failed), the load reads nothing more.
  const bool headerWhole = categoryStream.read(&header, sizeof header) == sizeof header;
  // The table has kMaxItems slots; a larger count would overrun it.
  if (header.itemCount > kMaxItems) header.itemCount = kMaxItems;
  category.header = header;

  // All records in one read rather than one read each: the same bytes reach
  // the scratch item, a whole record at a time, and the record in which the
  // file ends replaces only its first bytes.
  std::array<unsigned char, sizeof(CatalogItem) * kMaxItems> records;
  const std::size_t recordBytes = sizeof(CatalogItem) * header.itemCount;
  const std::size_t got = headerWhole ? categoryStream.read(records.data(), recordBytes) : 0;

  for (std::size_t i = 0; i < header.itemCount; ++i) {
    const std::size_t start = sizeof(CatalogItem) * i;
    if (start < got) {
      const std::size_t present = got - start < sizeof(CatalogItem) ? got - start : sizeof(CatalogItem);
      std::memcpy(&scratch, records.data() + start, present);
    }
    category.items[i] = allocate(scratch);
  }
  for (std::size_t i = header.itemCount; i < kMaxItems; ++i) category.items[i].reset();
}

void loadCategory(FileStream& categoryStream, StoreConfig& config, Category& category,
                  std::uint16_t number) {
  // Every slot is released, not only those below itemCount: the slots above
  // it are empty by contract, so this is the same and leaves nothing behind.
  for (auto& slot : category.items) slot.reset();
  config.currentCategory = number;
  categoryStream.openExisting(categoryFileName(number).c_str());
  readCategory(categoryStream, category);
  categoryStream.close();
}

}  // namespace tesselink
