// Loads arbitrary bytes as a category file and checks what the load promises:
// the table is never overrun, every item slot below itemCount holds an item,
// the header and the whole records are the file's bytes, and saving then
// loading again gives the same category.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "store/catalog_maintenance.h"
#include "store/category.h"

namespace {

using tesselink::CatalogItem;
using tesselink::Category;
using tesselink::CategoryHeader;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void writeWholeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  require(fd >= 0);
  require(size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
  ::close(fd);
}

void checkSlots(const Category& category) {
  require(category.header.itemCount <= tesselink::kMaxItems);
  for (std::size_t i = 0; i < tesselink::kMaxItems; ++i) {
    require(static_cast<bool>(category.items[i]) == (i < category.header.itemCount));
  }
}

}  // namespace

// Every input is written into one scratch directory, removed at the end.
static char scratchDirectory[] = "/tmp/tesselink-category-fuzz-XXXXXX";

static void removeScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDirectory, ignored);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (::mkdtemp(scratchDirectory) == nullptr || ::chdir(scratchDirectory) != 0) std::abort();
  std::atexit(removeScratchDirectory);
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
