// The export of the largest store there can be: 65,535 invoices of 50 lines
// each, over 50 full category files (100 items), beside its floor
// (bench/export_floor.h) in the same run: CSV (rows of lines and rows of
// invoices) and JSON lines written to /dev/null against the floor program
// writing the same bytes, and the
// SQLite database against the floor's bare inserts of the same rows. ./run
// bench divides the two (the ratio counters; measured_ns is the export's
// time). Before timing, each pair's outputs are compared: the bytes of the
// CSV and the JSON lines, every row of every table of the databases
// (bytes_equal is 1 when they are the same).
//
// exportXlsxOverSqlite times the workbook against the SQLite export of the
// same store (ratio: the workbook's time over the database's).
//
// exportPeakMemory runs the built program on a store of 1,000 invoices and
// on the full one and reports the peak resident memory of each run (KiB),
// which must not grow with the store.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_store.h"
#include "bench/export_floor.h"
#include "bench/paired_timing.h"
#include "export/store_export.h"
#include "testing/export_result.h"
#include "testing/scratch_directory.h"
#include "tools/demo_store.h"

#ifndef TESSELINK_BINARY
#error "TESSELINK_BINARY names the built program, for the peak memory of its export"
#endif

namespace {

using namespace tesselink;

constexpr int kCategories = bench_store::kLargestCategories;
constexpr int kInvoices = bench_store::kLargestInvoices;
constexpr int kSmallInvoices = 1000;
constexpr int kStreamBatches = 5;
constexpr int kDatabaseBatches = 3;

// Times the floor and the export side by side as paired_timing does (each
// iteration a batch of one and of the other, which goes first alternating)
// and reports its counters, baseline_ns, measured_ns and ratio, the medians;
// beside them ratio_min and ratio_median, the least and the middle of the
// batches' own ratios, each batch's two runs made one after the other.
template <typename Baseline, typename Measured>
void timeBatches(benchmark::State& state, Baseline&& baseline, Measured&& measured) {
  using Clock = std::chrono::steady_clock;
  const auto timeOf = [](auto& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  };
  std::vector<double> baselineTimes, measuredTimes, ratios;
  bool baselineFirst = true;
  for (auto _ : state) {
    double baselineNs = 0, measuredNs = 0;
    if (baselineFirst) {
      baselineNs = timeOf(baseline);
      measuredNs = timeOf(measured);
    } else {
      measuredNs = timeOf(measured);
      baselineNs = timeOf(baseline);
    }
    baselineFirst = !baselineFirst;
    baselineTimes.push_back(baselineNs);
    measuredTimes.push_back(measuredNs);
    ratios.push_back(measuredNs / baselineNs);
  }
  const double baselineNs = paired_timing::medianOf(baselineTimes);
  const double measuredNs = paired_timing::medianOf(measuredTimes);
  state.counters["baseline_ns"] = baselineNs;
  state.counters["measured_ns"] = measuredNs;
  state.counters["ratio"] = baselineNs > 0 ? measuredNs / baselineNs : 0;
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_min"] = ratios.empty() ? 0 : ratios.front();
  state.counters["ratio_median"] = paired_timing::medianOf(ratios);
}

// The store, made once and worked in for the whole run.
bench_store::StoreDirectory& store() { return bench_store::largestStore("export"); }

// Where the databases go, beside the store.
const std::filesystem::path& scratch() {
  static testing::TemporaryDirectory directory("tesselink-export-db");
  return directory.path();
}

// Reads `fd` until it ends, appending to `bytes` one piece at a time.
bool readPiece(int fd, std::string& bytes) {
  char piece[1 << 16];
  const ssize_t got = ::read(fd, piece, sizeof piece);
  if (got <= 0) return false;
  bytes.append(piece, static_cast<std::size_t>(got));
  return true;
}

// Whether two writers give the same bytes: each writes into a pipe of its
// own from a thread while this compares what comes out, so no output is
// ever held whole. `size` receives the bytes of one.
template <typename First, typename Second>
bool sameBytes(First&& first, Second&& second, std::size_t& size) {
  int a[2], b[2];
  if (::pipe(a) != 0 || ::pipe(b) != 0) return false;
  std::thread writeA([&] {
    first(a[1]);
    ::close(a[1]);
  });
  std::thread writeB([&] {
    second(b[1]);
    ::close(b[1]);
  });
  std::string fromA, fromB;
  bool endA = false, endB = false, same = true;
  size = 0;
  while (!endA || !endB) {
    // Read from the one behind: its writer is the one to wait for.
    if (!endA && (fromA.size() <= fromB.size() || endB)) {
      endA = !readPiece(a[0], fromA);
    } else {
      endB = !readPiece(b[0], fromB);
    }
    const std::size_t common = std::min(fromA.size(), fromB.size());
    if (std::memcmp(fromA.data(), fromB.data(), common) != 0) same = false;
    size += common;
    fromA.erase(0, common);
    fromB.erase(0, common);
  }
  writeA.join();
  writeB.join();
  for (const int fd : {a[0], b[0]}) ::close(fd);
  return same && fromA.empty() && fromB.empty();
}

ExportResult exportTo(ExportFormat format, ExportRows rows, int fd, bool storeColumn = false) {
  ExportOptions options;
  options.format = format;
  options.rows = rows;
  options.storeColumn = storeColumn;
  ExportTarget target;
  target.output = fd;
  return exportResult(options, target);
}

void exportStream(benchmark::State& state, ExportFormat format, ExportRows rows, export_floor::Form form) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  std::size_t bytes = 0;
  const bool equal = sameBytes([&](int fd) { exportTo(format, rows, fd); },
                               [&](int fd) { export_floor::writeExport(form, fd); }, bytes);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ExportResult result = ExportResult::kWritten;
  bool floorWritten = true;
  timeBatches(
      state, [&] { floorWritten = export_floor::writeExport(form, devNull) && floorWritten; },
      [&] { result = exportTo(format, rows, devNull); });
  ::close(devNull);
  state.counters["bytes_equal"] = equal ? 1 : 0;
  state.counters["output_bytes"] = static_cast<double>(bytes);
  if (!equal) state.SkipWithError("the export's bytes are not the floor's");
  if (result != ExportResult::kWritten || !floorWritten) state.SkipWithError("the export failed");
}

void exportCsv(benchmark::State& state) {
  exportStream(state, ExportFormat::kCsv, ExportRows::kLines, export_floor::Form::kCsv);
}
void exportCsvInvoices(benchmark::State& state) {
  exportStream(state, ExportFormat::kCsv, ExportRows::kInvoices, export_floor::Form::kCsvInvoices);
}
void exportJsonl(benchmark::State& state) {
  exportStream(state, ExportFormat::kJsonl, ExportRows::kLines, export_floor::Form::kJsonl);
}
// The CSV with the store column against the same CSV without it: the
// column's cost, a few bytes a row.
void exportCsvStoreColumn(benchmark::State& state) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  bool written = true;
  timeBatches(
      state,
      [&] { written = exportTo(ExportFormat::kCsv, ExportRows::kLines, devNull) == ExportResult::kWritten && written; },
      [&] {
        written = exportTo(ExportFormat::kCsv, ExportRows::kLines, devNull, true) == ExportResult::kWritten && written;
      });
  ::close(devNull);
  state.counters["bytes_equal"] = 1;
  if (!written) state.SkipWithError("the export failed");
}
BENCHMARK(exportCsv)->Iterations(kStreamBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(exportCsvStoreColumn)->Iterations(kStreamBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(exportCsvInvoices)->Iterations(kStreamBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(exportJsonl)->Iterations(kStreamBatches)->Unit(benchmark::kMillisecond);

// Every row of every table of two databases, compared value by value in
// the tables' key order.
bool sameDatabases(const std::string& first, const std::string& second) {
  sqlite3* a = nullptr;
  sqlite3* b = nullptr;
  bool same = sqlite3_open_v2(first.c_str(), &a, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(second.c_str(), &b, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  const char* queries[] = {"SELECT type, name, sql FROM sqlite_schema ORDER BY name",
                           "SELECT * FROM categories ORDER BY category",
                           "SELECT * FROM items ORDER BY category, item",
                           "SELECT * FROM invoices ORDER BY position",
                           "SELECT * FROM lines ORDER BY position, line",
                           "SELECT * FROM sales_by_month"};
  std::size_t rows = 0;
  for (const char* query : queries) {
    if (!same) break;
    sqlite3_stmt* x = nullptr;
    sqlite3_stmt* y = nullptr;
    same = sqlite3_prepare_v2(a, query, -1, &x, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(b, query, -1, &y, nullptr) == SQLITE_OK;
    while (same) {
      const int stepX = sqlite3_step(x);
      const int stepY = sqlite3_step(y);
      same = stepX == stepY && (stepX == SQLITE_ROW || stepX == SQLITE_DONE);
      if (!same || stepX == SQLITE_DONE) break;
      ++rows;
      for (int column = 0; same && column < sqlite3_column_count(x); ++column) {
        const int type = sqlite3_column_type(x, column);
        const int bytes = sqlite3_column_bytes(x, column);
        const void* valueX = type == SQLITE_INTEGER ? nullptr : sqlite3_column_blob(x, column);
        const void* valueY = type == SQLITE_INTEGER ? nullptr : sqlite3_column_blob(y, column);
        same = type == sqlite3_column_type(y, column) &&
               (type == SQLITE_INTEGER
                    ? sqlite3_column_int64(x, column) == sqlite3_column_int64(y, column)
                    : bytes == sqlite3_column_bytes(y, column) &&
                          (bytes == 0 || std::memcmp(valueX, valueY, static_cast<std::size_t>(bytes)) == 0));
      }
    }
    sqlite3_finalize(x);
    sqlite3_finalize(y);
  }
  sqlite3_close(a);
  sqlite3_close(b);
  return same && rows > static_cast<std::size_t>(kInvoices);
}

void exportSqlite(benchmark::State& state) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  const std::string exported = (scratch() / "export.db").string();
  const std::string bare = (scratch() / "bare.db").string();
  ExportOptions options;
  options.format = ExportFormat::kSqlite;
  options.outputFile = exported;
  ExportTarget target;
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  target.error = devNull;
  ExportResult result = ExportResult::kWritten;
  std::string error;
  bool bareWritten = true;
  // Each side removes its database of the run before and makes its file anew.
  const auto floor = [&] {
    ::unlink(bare.c_str());
    const int fd = ::open(bare.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
    if (fd < 0) {
      bareWritten = false;
      return;
    }
    const Status written = export_floor::writeDatabase(bare.c_str());
    if (!written) error = written.text();
    bareWritten = written.isOk() && bareWritten;
  };
  const auto measured = [&] {
    ::unlink(exported.c_str());
    result = exportResult(options, target);
  };
  floor();
  measured();
  const bool equal = result == ExportResult::kWritten && bareWritten && sameDatabases(exported, bare);
  timeBatches(state, floor, measured);
  ::close(devNull);
  state.counters["bytes_equal"] = equal ? 1 : 0;
  state.counters["output_bytes"] = static_cast<double>(std::filesystem::file_size(exported));
  if (!equal) state.SkipWithError("the export's database is not the floor's");
  if (result != ExportResult::kWritten || !bareWritten) state.SkipWithError(("the export failed: " + error).c_str());
}
BENCHMARK(exportSqlite)->Iterations(kDatabaseBatches)->Unit(benchmark::kMillisecond);

// The workbook against the SQLite export of the same store, side by side:
// both write every invoice and line into a file of their own, the workbook
// through libxlsxwriter's constant-memory mode.
void exportXlsxOverSqlite(benchmark::State& state) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  ExportTarget target;
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  target.error = devNull;
  const auto exportTo = [&target](ExportFormat format, const std::string& file, ExportResult& result) {
    ExportOptions options;
    options.format = format;
    options.outputFile = file;
    ::unlink(file.c_str());
    result = exportResult(options, target);
  };
  const std::string database = (scratch() / "baseline.db").string();
  const std::string workbook = (scratch() / "export.xlsx").string();
  ExportResult databaseResult = ExportResult::kWritten;
  ExportResult workbookResult = ExportResult::kWritten;
  timeBatches(
      state, [&] { exportTo(ExportFormat::kSqlite, database, databaseResult); },
      [&] { exportTo(ExportFormat::kXlsx, workbook, workbookResult); });
  ::close(devNull);
  if (databaseResult != ExportResult::kWritten || workbookResult != ExportResult::kWritten) {
    state.SkipWithError("an export failed");
    return;
  }
  state.counters["output_bytes"] = static_cast<double>(std::filesystem::file_size(workbook));
}
BENCHMARK(exportXlsxOverSqlite)->Iterations(kDatabaseBatches)->Unit(benchmark::kMillisecond);

// The VmHWM line of /proc/PID/status, in KiB: the peak resident memory of
// the process's address space. -1 when it cannot be read.
long highWaterKib(pid_t pid) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return -1;
  long kib = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

// The peak resident memory, in KiB, of `tesselink export -C DIR --format
// FORMAT` (into a file beside the stores for sqlite and xlsx); -1 on
// failure.
// getrusage's ru_maxrss would not do: a child forked from this process
// starts with this process's pages, the whole store among them, and keeps
// their count as its peak across the exec. So the program runs traced and
// is stopped on its way out, while its own address space still stands, to
// read its high-water mark.
long peakKib(const std::string& directory, const char* format) {
  const std::string output = (scratch() / (std::string("peak.") + format)).string();
  ::unlink(output.c_str());
  const pid_t child = ::fork();
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    if (std::strcmp(format, "sqlite") == 0 || std::strcmp(format, "xlsx") == 0) {
      ::execl(TESSELINK_BINARY, TESSELINK_BINARY, "export", "-C", directory.c_str(), "--format", format, "--output",
              output.c_str(), static_cast<char*>(nullptr));
    } else {
      ::execl(TESSELINK_BINARY, TESSELINK_BINARY, "export", "-C", directory.c_str(), "--format", format,
              static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  if (child < 0) return -1;
  int status = 0;
  // The first stop is the exec's.
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -1;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
  long kib = -1;
  while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    int signal = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      kib = highWaterKib(child);
      signal = 0;
    }
    ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kib : -1;
}

void exportPeakMemory(benchmark::State& state) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  const std::string full = std::filesystem::current_path().string();
  const std::string small = (scratch() / "small").string();
  if (const Status written =
          demo::writeDemoStore(bench_store::fullStore(kSmallInvoices, kCategories, 0xE5B0E7ULL, 100001), small);
      !written) {
    state.SkipWithError(written.text().c_str());
    return;
  }
  for (auto _ : state) {
    for (const char* format : {"csv", "jsonl", "sqlite", "xlsx"}) {
      const long smallKib = peakKib(small, format);
      const long fullKib = peakKib(full, format);
      if (smallKib < 0 || fullKib < 0) state.SkipWithError("the export failed");
      state.counters[std::string(format) + "_small_kib"] = static_cast<double>(smallKib);
      state.counters[std::string(format) + "_full_kib"] = static_cast<double>(fullKib);
    }
  }
}
BENCHMARK(exportPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
