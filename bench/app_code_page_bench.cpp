// The store's code page costs nothing: PgDn, the export and find over a
// store read in code page 850, beside the same work in 437 in the same run
// (paired_timing.h), so that the ratio shows what choosing another code
// page adds. ./run bench prints the ratios; each must stay at most 1.05.
//
// PgDn loads and draws the next invoice through the viewer into the
// headless back end, and shows the screen as text (screenCharacters), each
// cell read in its code page as the terminal back end reads it. The export
// writes the whole store as CSV and as JSON lines to /dev/null. Find looks
// for a name that no invoice holds, through every record and category.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "base/code_page.h"
#include "bench/bench_store.h"
#include "bench/paired_timing.h"
#include "export/store_export.h"
#include "invoice/invoice_search.h"
#include "screen/headless_backend.h"
#include "screen/toolkit.h"
#include "viewer/screen_picture.h"
#include "viewer/viewer.h"

namespace {

using namespace tesselink;

constexpr int kCategories = 20;
constexpr int kInvoices = 2000;
constexpr int kBatches = 31;

bench_store::StoreDirectory& store() {
  static bench_store::StoreDirectory directory("code-page",
                                               bench_store::fullStore(kInvoices, kCategories, 0xC0DE9A6EULL, 50001));
  return directory;
}

const CodePage& westernEurope() {
  static const CodePage codePage = [] {
    Result<CodePage> loaded = CodePage::load(850);
    return loaded ? std::move(loaded).value() : CodePage();
  }();
  return codePage;
}

// `work` with the store read in code page 437, beside it read in 850.
template <typename Work>
void in437And850(benchmark::State& state, std::size_t callsPerBatch, Work&& work) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  if (westernEurope().number() != 850) return state.SkipWithError("code page 850 could not be loaded");
  const CodePage pc437;
  paired_timing::timePaired(
      state, callsPerBatch,
      [&] {
        useStoreCodePage(pc437);
        work();
      },
      [&] {
        useStoreCodePage(westernEurope());
        work();
      });
  useStoreCodePage(pc437);
}

void pgDnInCodePage850(benchmark::State& state) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  HeadlessBackend backend;
  WindowToolkit toolkit(backend);
  Viewer viewer(toolkit);
  if (!viewer.startUp()) return state.SkipWithError("the viewer could not start");
  constexpr int kSteps = 200;
  std::uint16_t index = 0;
  std::size_t shown = 0;
  in437And850(state, kSteps, [&] {
    for (int step = 0; step < kSteps; ++step) {
      index = static_cast<std::uint16_t>((index + 1) % kInvoices);
      viewer.goToInvoice(index);
      viewer.drawInvoice();
      shown += screenCharacters(toolkit.screen()).size();
    }
  });
  benchmark::DoNotOptimize(shown);
}

void exportTo(ExportFormat format) {
  ExportOptions options;
  options.format = format;
  ExportTarget target;
  target.output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  target.error = target.output;
  benchmark::DoNotOptimize(exportStore(options, target));
  ::close(target.output);
}

void exportCsvInCodePage850(benchmark::State& state) {
  in437And850(state, 1, [] { exportTo(ExportFormat::kCsv); });
}
void exportJsonlInCodePage850(benchmark::State& state) {
  in437And850(state, 1, [] { exportTo(ExportFormat::kJsonl); });
}

void findInCodePage850(benchmark::State& state) {
  std::optional<std::uint16_t> found;
  in437And850(state, 1, [&] {
    // The search takes the code page's folding when it is made.
    const InvoiceTextSearch search("Kowalski");
    StorePass pass(".", StoreAccess::kWritableRequired);
    found = findInvoiceText(pass, search, 1);
  });
  if (found) state.SkipWithError("the text was found");
}

BENCHMARK(pgDnInCodePage850)->Iterations(kBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(exportCsvInCodePage850)->Iterations(kBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(exportJsonlInCodePage850)->Iterations(kBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(findInCodePage850)->Iterations(kBatches)->Unit(benchmark::kMillisecond);

}  // namespace
