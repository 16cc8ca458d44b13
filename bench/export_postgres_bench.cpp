// The PostgreSQL script of the largest store there can be (65,535 invoices
// of 50 lines, 50 full category files), beside baselines measured in the
// same run (paired_timing.h; ./run bench reports the ratios):
//
//  - postgresScript: writing the script to /dev/null against the CSV
//    export of the same store's lines to /dev/null;
//  - postgresLoad: loading the script with psql into a private cluster
//    (testing/postgres_cluster.h) against psql's \copy of the same rows from
//    CSV files into the same tables, each after the store's rows are
//    deleted in the same transaction. The CSV files are made from the
//    script's own COPY rows, with the store's id as a column of its own.
//    Skipped when no cluster can be started.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "bench/bench_store.h"
#include "bench/paired_timing.h"
#include "export/store_export.h"
#include "testing/export_result.h"
#include "testing/postgres_cluster.h"

namespace {

using namespace tesselink;

constexpr int kCategories = bench_store::kLargestCategories;
constexpr int kInvoices = bench_store::kLargestInvoices;

bench_store::StoreDirectory& store() { return bench_store::largestStore("postgres"); }

ExportResult exportTo(ExportFormat format, int fd) {
  ExportOptions options;
  options.format = format;
  ExportTarget target;
  target.output = fd;
  return exportResult(options, target);
}

void postgresScript(benchmark::State& state) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  bool written = true;
  paired_timing::timePaired(
      state, 1, [&] { written = exportTo(ExportFormat::kCsv, devNull) == ExportResult::kWritten && written; },
      [&] { written = exportTo(ExportFormat::kPostgres, devNull) == ExportResult::kWritten && written; });
  ::close(devNull);
  if (!written) state.SkipWithError("an export failed");
}
BENCHMARK(postgresScript)->Iterations(5)->Unit(benchmark::kMillisecond);

// A field of COPY's text format ("\N" for NULL) as a CSV field: NULL
// unquoted and empty, every text quoted with its quotes doubled.
void appendCsvField(std::string& out, std::string_view field) {
  if (field == "\\N") return;
  out += '"';
  for (std::size_t at = 0; at < field.size(); ++at) {
    char c = field[at];
    if (c == '\\' && at + 1 < field.size()) {
      const char next = field[++at];
      if (next == 't') {
        c = '\t';
      } else if (next == 'n') {
        c = '\n';
      } else if (next == 'r') {
        c = '\r';
      } else if (next >= '0' && next <= '7' && at + 2 < field.size()) {
        c = static_cast<char>((next - '0') * 64 + (field[at + 1] - '0') * 8 + (field[at + 2] - '0'));
        at += 2;
      } else {
        c = next;
      }
    }
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Splits the script's COPY rows into one CSV file per table in `directory`,
// each row led by `store`, and writes the \copy script loading them after
// the same deletes as the script's. False when the script is not as made.
bool writeCsvLoad(const std::string& scriptPath, const std::string& directory, const std::string& store) {
  std::ifstream script(scriptPath);
  std::ofstream load(directory + "/copy.sql");
  load << "BEGIN;\n";
  for (const char* table : {"lines", "invoices", "items", "categories"}) {
    load << "DELETE FROM " << table << " WHERE store = " << store << ";\n";
  }
  std::unique_ptr<std::ofstream> csv;
  std::string line, row;
  int files = 0;
  while (std::getline(script, line)) {
    if (line.starts_with("COPY ")) {
      const std::size_t open = line.find('(');
      const std::size_t close = line.find(')');
      const std::string table = line.substr(5, open - 6);
      const std::string file = directory + "/" + table + std::to_string(files++) + ".csv";
      csv = std::make_unique<std::ofstream>(file);
      load << "\\copy " << table << " (store, " << line.substr(open + 1, close - open - 1) << ") FROM '" << file
           << "' WITH (FORMAT csv)\n";
    } else if (line == "\\.") {
      csv.reset();
    } else if (csv) {
      row = store;
      std::size_t start = 0;
      for (std::size_t tab = line.find('\t');; tab = line.find('\t', start)) {
        row += ',';
        appendCsvField(row, std::string_view(line).substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      *csv << row << '\n';
    }
  }
  load << "COMMIT;\n";
  return files >= 4 && load.good();
}

void postgresLoad(benchmark::State& state) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  if (const std::string missing = testing::PostgresCluster::missingPackages(); !missing.empty()) {
    return state.SkipWithError(missing.c_str());
  }
  std::string failure;
  const std::unique_ptr<testing::PostgresCluster> cluster = testing::PostgresCluster::start(failure);
  if (!cluster) return state.SkipWithError(failure.c_str());
  const std::string directory = cluster->directory();
  const std::string scriptPath = directory + "/store.sql";
  const int script = ::open(scriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool written = exportTo(ExportFormat::kPostgres, script) == ExportResult::kWritten;
  ::close(script);
  // The first load makes the tables; every timed one replaces the store's rows.
  if (!written || cluster->load(scriptPath).status != 0) return state.SkipWithError("the script did not load");
  const std::string storeId = cluster->query("SELECT store FROM stores").output;
  if (!writeCsvLoad(scriptPath, directory, storeId.substr(0, storeId.find('\n')))) {
    return state.SkipWithError("the CSV files could not be made");
  }
  bool loaded = true;
  paired_timing::timePaired(
      state, 1, [&] { loaded = cluster->load(directory + "/copy.sql").status == 0 && loaded; },
      [&] { loaded = cluster->load(scriptPath).status == 0 && loaded; });
  if (!loaded) state.SkipWithError("a load failed");
  state.counters["lines"] = std::stod(cluster->query("SELECT count(*) FROM lines").output);
}
BENCHMARK(postgresLoad)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
