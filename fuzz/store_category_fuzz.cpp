// Loads arbitrary bytes as a category file and checks what the load promises:
// the table is never overrun, every item slot below itemCount holds an item,
// the header and the whole records are the file's bytes, and saving then
// loading again gives the same category.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "store/catalog_maintenance.h"
#include "store/category.h"

namespace {

using tesselink::CatalogItem;
using tesselink::Category;
using tesselink::CategoryHeader;

using tesselink::fuzzing::require;
using tesselink::fuzzing::writeWholeFile;

void checkSlots(const Category& category) {
  require(category.header.itemCount <= tesselink::kMaxItems);
  for (std::size_t i = 0; i < tesselink::kMaxItems; ++i) {
    require(static_cast<bool>(category.items[i]) == (i < category.header.itemCount));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tesselink::fuzzing::anchorArguments(argc, argv);
  tesselink::fuzzing::enterScratchDirectory("tesselink-category-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeWholeFile("CAT.000", data, size);
  tesselink::FileStream stream;
  tesselink::StoreConfig config;
  Category category;
  tesselink::loadCategory(stream, config, category, 0);
  checkSlots(category);

  // The texts are the file's bytes as far as it goes; the count is the file's
  // (its bytes present over the fresh header's zeros), at most kMaxItems.
  constexpr std::size_t kCountOffset = offsetof(CategoryHeader, itemCount);
  const std::size_t textBytes = size < kCountOffset ? size : kCountOffset;
  require(std::memcmp(&category.header, data, textBytes) == 0);
  unsigned fileCount = 0;
  if (size > kCountOffset) fileCount = data[kCountOffset];
  if (size > kCountOffset + 1) fileCount |= unsigned{data[kCountOffset + 1]} << 8;
  require(category.header.itemCount == (fileCount < tesselink::kMaxItems ? fileCount : tesselink::kMaxItems));
  for (std::size_t i = 0; i < category.header.itemCount; ++i) {
    const std::size_t start = sizeof(CategoryHeader) + sizeof(CatalogItem) * i;
    if (start + sizeof(CatalogItem) > size) break;
    require(std::memcmp(category.items[i].get(), data + start, sizeof(CatalogItem)) == 0);
  }

  // What is saved reads back unchanged.
  config.currentCategory = 1;
  tesselink::saveCategory(stream, config, category);
  Category again;
  tesselink::loadCategory(stream, config, again, 1);
  checkSlots(again);
  require(std::memcmp(&again.header, &category.header, sizeof(CategoryHeader)) == 0);
  for (std::size_t i = 0; i < again.header.itemCount; ++i) {
    require(std::memcmp(again.items[i].get(), category.items[i].get(), sizeof(CatalogItem)) == 0);
  }
  ::unlink("CAT.001");
  return 0;
}
