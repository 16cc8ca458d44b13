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

constexpr int kCategories = 50;
constexpr int kInvoices = 65535;

bench_store::StoreDirectory& store() {
  static bench_store::StoreDirectory directory("report",
                                               bench_store::fullStore(kInvoices, kCategories, 0xE5B0E7ULL, 100001));
  return directory;
}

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

void report(benchmark::State& state, ReportFormat format) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  const int devNull = open("/dev/null", O_WRONLY);
  ExportTarget target;
  target.output = devNull;
  bool exported = true;
  std::uint64_t invoices = 0;
  paired_timing::timePaired(
      state, 1, [&] { exported = exportResult(ExportOptions{}, target) == ExportResult::kWritten && exported; },
      [&] { invoices = writeReport(devNull, format); });
  close(devNull);
  state.counters["invoices_reported"] = static_cast<double>(invoices);
  if (!exported || invoices != kInvoices) state.SkipWithError("the export or the report failed");
}

void reportTextOverCsvExport(benchmark::State& state) { report(state, ReportFormat::kText); }
void reportHtmlOverCsvExport(benchmark::State& state) { report(state, ReportFormat::kHtml); }

void totalsWindowOverCsvExport(benchmark::State& state) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  const int devNull = open("/dev/null", O_WRONLY);
  ExportTarget target;
  target.output = devNull;
  bool exported = true;
  paired_timing::timePaired(
      state, 1, [&] { exported = exportResult(ExportOptions{}, target) == ExportResult::kWritten && exported; },
      [&] {
        // The key that closes the window once the totals show.
        HeadlessBackend backend({'q'});
        WindowToolkit toolkit(backend);
        showTotals(toolkit, StoreAccess::kReadable);
      });
  close(devNull);
  if (!exported) state.SkipWithError("the export failed");
}

BENCHMARK(reportTextOverCsvExport)->Iterations(2)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(reportHtmlOverCsvExport)->Iterations(2)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(totalsWindowOverCsvExport)->Iterations(2)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace
