// A pass over a store whose lines name categories at random among 2,000
// (CAT.000 to CAT.1999; the file names allow up to CAT.65535), half of them
// without a file, in a directory that holds 5,000 other files besides: the
// export (CSV) and the check, each timed side by side with the same pass
// over the same store without the other files, and over the largest store
// of the other benchmarks (65,535 invoices of 50 lines over 50 full
// categories). A pass lists the directory once and remembers a missing
// category for the whole pass, so the other files cost one listing and the
// missing categories nothing after their first line: both ratios stay
// within 2x. ./run bench's summary gives each ratio, min and median over
// the repetitions; measured_ns is the crowded store's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_store.h"
#include "bench/paired_timing.h"
#include "check/store_check.h"
#include "export/store_export.h"
#include "store/category.h"

namespace {

using namespace tesselink;
namespace fs = std::filesystem;

constexpr int kInvoices = 65535;
constexpr int kCategories = 2000;
constexpr int kItemsPerCategory = 10;
constexpr int kOtherFiles = 5000;

// 65,535 invoices of 50 lines, each line a random item of a random one of
// kCategories categories, over categories of kItemsPerCategory items of
// which every odd-numbered one has no file.
demo::DemoStore scatteredStore() {
  demo::DemoRandom random(0x5CA77E4EDULL);
  demo::DemoStore store = bench_store::fullCategories(0, random);
  for (int c = 0; c < kCategories; ++c) {
    demo::DemoCategory category;
    setFieldText(category.header.name, "Category " + std::to_string(c));
    for (int i = 0; i < kItemsPerCategory; ++i) {
      category.items.push_back(makeCatalogItem("Item " + std::to_string(i) + " of " + std::to_string(c),
                                               {"A note.", "", "", ""}, centsToDecimal(random.between(99, 9999))));
    }
    category.header.itemCount = kItemsPerCategory;
    store.categories.push_back(category);
  }
  demo::DemoStore lines = bench_store::fullStore(kInvoices, 1, 0xC0FFEEULL, 100001);
  store.invoices = std::move(lines.invoices);
  for (Invoice& invoice : store.invoices) {
    for (int i = 0; i < invoice.lineCount; ++i) {
      invoice.lines[i].category = static_cast<std::uint16_t>(random.below(kCategories));
      invoice.lines[i].item = static_cast<std::uint16_t>(random.below(kItemsPerCategory));
    }
  }
  return store;
}

// The three stores, made once.
struct Stores {
  testing::TemporaryDirectory scratch{"tesselink-crowded"};
  fs::path plain = scratch.path() / "plain";
  fs::path crowded = scratch.path() / "crowded";
  fs::path full = scratch.path() / "full";
  bool ok = true;

  Stores() {
    const demo::DemoStore scattered = scatteredStore();
    Status written;
    for (const fs::path& place : {plain, crowded}) {
      if (written) written = demo::writeDemoStore(scattered, place.string());
      for (int c = 1; c < kCategories; c += 2) fs::remove(place / categoryFileName(static_cast<std::uint16_t>(c)));
    }
    for (int n = 0; n < kOtherFiles; ++n) std::ofstream(crowded / ("photo" + std::to_string(n) + ".jpg")) << "x";
    if (written)
      written = demo::writeDemoStore(bench_store::fullStore(kInvoices, 50, 0xE5B0E7ULL, 100001), full.string());
    ok = written.isOk();
    if (!ok) std::fprintf(stderr, "crowded store bench: %s\n", written.text().c_str());
  }
};

Stores& stores() {
  static Stores made;
  return made;
}

// The CSV export of the store in `directory` to /dev/null.
void exportIn(const fs::path& directory) {
  fs::current_path(directory);
  ExportTarget target;
  target.output = ::open("/dev/null", O_WRONLY);
  target.error = target.output;
  benchmark::DoNotOptimize(exportStore(ExportOptions{}, target));
  ::close(target.output);
}

void checkIn(const fs::path& directory) {
  fs::current_path(directory);
  std::uint64_t findings = 0;
  benchmark::DoNotOptimize(checkStore([&](const Finding&) { return ++findings > 0; }));
}

// The crowded store's pass against the same pass over `baseline`.
template <typename Pass>
void crowdedAgainst(benchmark::State& state, fs::path Stores::*baseline, Pass pass) {
  if (!stores().ok) {
    state.SkipWithError("the stores could not be made");
    return;
  }
  paired_timing::timePaired(
      state, 1, [&] { pass(stores().*baseline); }, [&] { pass(stores().crowded); });
  fs::current_path("/");
}

void crowdedExportOverPlain(benchmark::State& state) { crowdedAgainst(state, &Stores::plain, exportIn); }
void crowdedExportOverFull(benchmark::State& state) { crowdedAgainst(state, &Stores::full, exportIn); }
void crowdedCheckOverPlain(benchmark::State& state) { crowdedAgainst(state, &Stores::plain, checkIn); }
void crowdedCheckOverFull(benchmark::State& state) { crowdedAgainst(state, &Stores::full, checkIn); }
BENCHMARK(crowdedExportOverPlain)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(crowdedExportOverFull)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(crowdedCheckOverPlain)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(crowdedCheckOverFull)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
