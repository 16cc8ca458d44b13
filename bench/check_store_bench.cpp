// The check of the largest store there can be, 65,535 invoices of 50 lines
// each over 50 full category files, timed side by side with the CSV export
// of the same store to /dev/null: the check must stay within 1.5 times the
// export's time. ./run bench's summary gives the ratio, min and median over
// the repetitions; measured_ns is the whole check's time, baseline_ns the
// export's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "bench/bench_store.h"
#include "bench/paired_timing.h"
#include "check/store_check.h"
#include "export/store_export.h"
#include "testing/export_result.h"

namespace {

using namespace tesselink;

constexpr int kCategories = bench_store::kLargestCategories;
constexpr int kInvoices = bench_store::kLargestInvoices;

// The export benchmark's store, made once and worked in for the whole run.
bench_store::StoreDirectory& store() { return bench_store::largestStore("check"); }

void checkOverCsvExport(benchmark::State& state) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  const int devNull = open("/dev/null", O_WRONLY);
  ExportTarget target;
  target.output = devNull;
  bool exported = true;
  std::uint32_t invoices = 0;
  std::uint64_t findings = 0;
  paired_timing::timePaired(
      state, 1, [&] { exported = exportResult(ExportOptions{}, target) == ExportResult::kWritten && exported; },
      [&] {
        const auto summary = checkStore([&](const Finding&) { return ++findings > 0; });
        invoices = summary ? summary->invoices : 0;
      });
  close(devNull);
  state.counters["invoices_checked"] = invoices;
  if (!exported || invoices != kInvoices) state.SkipWithError("the export or the check failed");
}
BENCHMARK(checkOverCsvExport)->Iterations(2)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace
