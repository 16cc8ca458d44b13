// The cost of one category load of a full file (100 items), beside the bare
// floor of the work the load must do on the same file in the same run: open
// it, read the whole file in one read, close it, release the previous items
// and give each item its own allocation holding its record.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "bench/paired_timing.h"
#include "store/category.h"
#include "store/file_stream.h"
#include "store/store_config.h"
#include "testing/scratch_directory.h"

namespace tesselink {
namespace {

constexpr std::size_t kFullFileBytes = sizeof(CategoryHeader) + sizeof(CatalogItem) * kMaxItems;

// A scratch directory holding CAT.000 with kMaxItems items, made once and
// worked in for the whole run (categories are found in the current directory).
void makeFullCategory() {
  static const testing::ScratchDirectory directory("tesselink-bench");
  static const bool made = [] {
    CategoryHeader header;
    std::strcpy(header.name, "Full");
    header.itemCount = kMaxItems;
    std::ofstream out(categoryFileName(0), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    for (int i = 0; i < kMaxItems; ++i) {
      const std::string name = "item " + std::to_string(i);
      const CatalogItem item = makeCatalogItem(name, {name, "a note", "", ""}, static_cast<Extended>(i));
      out.write(reinterpret_cast<const char*>(&item), sizeof item);
    }
    return true;
  }();
  (void)made;
}

// The floor: what any load of the file has to do, with nothing around it.
class FloorLoad {
 public:
  FloorLoad() { std::memset(items_, 0, sizeof items_); }
  ~FloorLoad() { release(); }
  FloorLoad(const FloorLoad&) = delete;
  FloorLoad& operator=(const FloorLoad&) = delete;

  void operator()() {
    release();
    const int fd = ::open("CAT.000", O_RDWR | O_CLOEXEC);
    const ssize_t got = ::read(fd, file_, sizeof file_);
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof file_)) std::abort();
    for (std::size_t i = 0; i < kMaxItems; ++i) {
      items_[i] = std::malloc(sizeof(CatalogItem));
      if (items_[i] != nullptr) {
        std::memcpy(items_[i], file_ + sizeof(CategoryHeader) + sizeof(CatalogItem) * i, sizeof(CatalogItem));
      }
    }
    benchmark::DoNotOptimize(items_);
  }

 private:
  void release() {
    for (void*& item : items_) {
      std::free(item);
      item = nullptr;
    }
  }

  unsigned char file_[kFullFileBytes];
  void* items_[kMaxItems];
};

// The store's own load, counting the file reads it makes.
class StoreLoad {
 public:
  void operator()() {
    loadCategory(stream_, config_, category_, 0);
    benchmark::DoNotOptimize(category_);
  }
  std::size_t readsOfLastLoad() const { return stream_.readsSinceOpen(); }

 private:
  FileStream stream_;
  StoreConfig config_;
  Category category_;
};

void floorLoad(benchmark::State& state) {
  makeFullCategory();
  FloorLoad floor;
  for (auto _ : state) floor();
}
BENCHMARK(floorLoad);

void categoryLoad(benchmark::State& state) {
  makeFullCategory();
  StoreLoad load;
  for (auto _ : state) load();
  state.counters["reads_per_load"] = static_cast<double>(load.readsOfLastLoad());
}
BENCHMARK(categoryLoad);

// ratio: the store's load over the floor.
void categoryLoadOverFloor(benchmark::State& state) {
  makeFullCategory();
  FloorLoad floor;
  StoreLoad load;
  paired_timing::timePaired(state, 1, floor, load);
  state.counters["reads_per_load"] = static_cast<double>(load.readsOfLastLoad());
}
BENCHMARK(categoryLoadOverFloor);

}  // namespace
}  // namespace tesselink
