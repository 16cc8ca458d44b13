// The viewer's find and go-to over the largest store there can be: 65,535
// invoices of 50 lines each over 50 full category files, searched from
// record 1 round to record 0 for what no invoice holds, so that every record
// is read and matched. Beside each, in the same run, its floor: reading
// every file of the store once, as `cat QZSALES.DAT QZ.CNF CAT.*` would,
// for the text searches; the sales file alone for the search by number,
// which reads no category. ./run bench prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/bench_store.h"
#include "bench/paired_timing.h"
#include "invoice/invoice_search.h"
#include "sales/sales_file.h"
#include "store/category.h"
#include "store/store_config.h"

namespace {

using namespace tesselink;

constexpr int kCategories = 50;
constexpr int kInvoices = 65535;
constexpr int kBatches = 21;

bench_store::StoreDirectory& store() {
  static bench_store::StoreDirectory directory("search",
                                               bench_store::fullStore(kInvoices, kCategories, 0x5EA2C4ULL, 100001));
  return directory;
}

void readFiles(const std::vector<std::string>& names) {
  static std::vector<char> buffer(std::size_t{1} << 17);
  for (const std::string& name : names) {
    const int fd = open(name.c_str(), O_RDONLY);
    if (fd < 0) continue;
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
  }
}

std::vector<std::string> everyFile() {
  std::vector<std::string> names = {kSalesFileName, kConfigFileName};
  for (int c = 0; c < kCategories; ++c) names.push_back(categoryFileName(static_cast<std::uint16_t>(c)));
  return names;
}

// Each search makes its pass over the store, as the viewer does.
template <typename Search>
std::optional<std::uint16_t> searchStore(Search&& search) {
  StorePass pass(".", StoreAccess::kWritableRequired);
  if (!pass.salesOpened()) return std::nullopt;
  return search(pass);
}

// A text search that reads and matches every record and every category.
void findTextNowhere(benchmark::State& state, const char* text) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  const std::vector<std::string> names = everyFile();
  const InvoiceTextSearch search(text);
  std::optional<std::uint16_t> found;
  paired_timing::timePaired(
      state, 1, [&] { readFiles(names); },
      [&] { found = searchStore([&](StorePass& pass) { return findInvoiceText(pass, search, 1); }); });
  if (found) state.SkipWithError("the text was found");
}

// A surname that no invoice holds, as an operator would look for one.
void findNameNowhere(benchmark::State& state) { findTextNowhere(state, "Kowalski"); }
// A text with which every customer's name begins ("Customer 12345, ..."),
// so that each record is compared in full at one place at least.
void findCommonStartNowhere(benchmark::State& state) { findTextNowhere(state, "Customer 70000"); }

void findNumberNowhere(benchmark::State& state) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  const std::vector<std::string> names = {kSalesFileName};
  std::optional<std::uint16_t> found;
  paired_timing::timePaired(
      state, 1, [&] { readFiles(names); },
      [&] {
        // The pass of the sales file alone, as the viewer's go to makes it.
        StorePass pass(".", StoreAccess::kWritableRequired, StorePass::SalesFileOnly{});
        found = pass.salesOpened() ? findInvoiceNumber(pass, 99, 1) : std::nullopt;
      });
  if (found) state.SkipWithError("the number was found");
}

BENCHMARK(findNameNowhere)->Iterations(kBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(findCommonStartNowhere)->Iterations(kBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(findNumberNowhere)->Iterations(kBatches)->Unit(benchmark::kMillisecond);

}  // namespace
