// The report of the largest store there can be, 65,535 invoices of 50 lines
// each over 50 full category files, timed side by side with the CSV export
// of the same store to /dev/null: the report (its figures over one store
// pass, then its text and its HTML) must stay within 1.3 times the
// export's time. ./run bench's summary gives the ratio; measured_ns is the
// report's time, baseline_ns the export's.
//
// totalsWindowOverCsvExport times the viewer's totals window (F4) on a
// headless screen over the same store, from the key to the totals shown,
// beside the same export: the window must be ready within a second, and
// the export takes a third of one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "base/write_all.h"
#include "bench/bench_store.h"
#include "bench/paired_timing.h"
#include "export/store_export.h"
#include "report/report_figures.h"
#include "report/report_output.h"
#include "sales/store_pass.h"
#include "screen/headless_backend.h"
#include "screen/toolkit.h"
#include "testing/export_result.h"
#include "viewer/totals_window.h"

namespace {

using namespace tesselink;

constexpr int kCategories = bench_store::kLargestCategories;
constexpr int kInvoices = bench_store::kLargestInvoices;

bench_store::StoreDirectory& store() { return bench_store::largestStore("report"); }

enum class ReportFormat { kText, kHtml };

// The report as the command makes it, written to `fd`.
std::uint64_t writeReport(int fd, ReportFormat format) {
  StorePass pass(".", StoreAccess::kReadable);
  ReportBuilder builder(ReportPeriod{});
  builder.addStore(pass, ".");
  const ReportFigures figures = builder.finish();
  const std::string text =
      format == ReportFormat::kHtml ? reportHtml(figures) : reportText(figures, BarGlyphs::kBlocks);
  (void)writeAll(fd, text);
  return figures.all.invoices;
}

// Times `measured`, given /dev/null to write to, beside the CSV export of
// the store to /dev/null; `measured` returns whether it did its work.
template <typename Measured>
void besideCsvExport(benchmark::State& state, Measured&& measured) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  const int devNull = open("/dev/null", O_WRONLY);
  ExportTarget target;
  target.output = devNull;
  bool exported = true;
  bool done = true;
  paired_timing::timePaired(
      state, 1, [&] { exported = exportResult(ExportOptions{}, target) == ExportResult::kWritten && exported; },
      [&] { done = measured(devNull) && done; });
  close(devNull);
  if (!exported || !done) state.SkipWithError("the export or the measured work failed");
}

void reportTextOverCsvExport(benchmark::State& state) {
  besideCsvExport(state, [](int fd) { return writeReport(fd, ReportFormat::kText) == kInvoices; });
}
void reportHtmlOverCsvExport(benchmark::State& state) {
  besideCsvExport(state, [](int fd) { return writeReport(fd, ReportFormat::kHtml) == kInvoices; });
}

void totalsWindowOverCsvExport(benchmark::State& state) {
  besideCsvExport(state, [](int) {
    // The key that closes the window once the totals show.
    HeadlessBackend backend({'q'});
    WindowToolkit toolkit(backend);
    showTotals(toolkit, StoreAccess::kReadable);
    return backend.keysRead() == 1;
  });
}

BENCHMARK(reportTextOverCsvExport)->Iterations(2)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(reportHtmlOverCsvExport)->Iterations(2)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(totalsWindowOverCsvExport)->Iterations(2)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace
