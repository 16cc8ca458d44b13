// The export of the largest store there can be: 65,535 invoices of 50 lines
// each, over 50 full category files (100 items), written to /dev/null as CSV
// and as JSON lines, beside the floor: reading every file of the store once,
// as `cat` of them would, in the same run. ./run bench divides the two;
// measured_ns is the whole export's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "export/store_export.h"
#include "bench/bench_store.h"
#include "bench/paired_timing.h"
#include "store/text_field.h"
#include "tools/demo_store.h"

namespace {

using namespace tesselink;

constexpr int kCategories = 50;
constexpr int kInvoices = 65535;
constexpr int kBatches = 3;

// The store, made once and worked in for the whole run.
bench_store::StoreDirectory& store() {
  static bench_store::StoreDirectory directory("export",
                                               bench_store::fullStore(kInvoices, kCategories, 0xE5B0E7ULL, 100001));
  return directory;
}

// Every file of the store read once, as `cat QZSALES.DAT QZ.CNF CAT.*` would.
void readEveryFile() {
  static std::vector<char> buffer(std::size_t{1} << 17);
  std::vector<std::string> names = {kSalesFileName, kConfigFileName};
  for (int c = 0; c < kCategories; ++c) names.push_back(categoryFileName(static_cast<std::uint16_t>(c)));
  for (const std::string& name : names) {
    const int fd = open(name.c_str(), O_RDONLY);
    if (fd < 0) continue;
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
  }
}

void exportTo(benchmark::State& state, ExportFormat format) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  const int devNull = open("/dev/null", O_WRONLY);
  ExportTarget target;
  target.output = devNull;
  ExportResult result = ExportResult::kWritten;
  paired_timing::timePaired(state, 1, readEveryFile, [&] { result = exportStore(format, target); });
  close(devNull);
  if (result != ExportResult::kWritten) state.SkipWithError("the export failed");
}

void exportCsv(benchmark::State& state) { exportTo(state, ExportFormat::kCsv); }
void exportJsonl(benchmark::State& state) { exportTo(state, ExportFormat::kJsonl); }
BENCHMARK(exportCsv)->Iterations(kBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(exportJsonl)->Iterations(kBatches)->Unit(benchmark::kMillisecond);

}  // namespace
