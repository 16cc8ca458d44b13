// One PgDn through the viewer's own browse loop, beside the floor: the bare
// file work the viewer is prescribed to do for it, done the plainest C way on
// the same files in the same run. ./run bench divides the two.
//
// The store: invoices of 50 lines, each line naming an item of one of 50
// full category files (100 items). Per PgDn the prescribed work is the
// 567-byte record read (open, seek, read, close) and, for every line, a
// whole category file read (open, read, close) with one allocation per item.
//
// The viewer runs three ways: drawing into a headless back end (in-process),
// and through the terminal back end into a pseudo-terminal under
// tmux-256color and xterm-256color, a thread draining what it sends. The
// keys come from the benchmark itself: PgDn until the last invoice, then PgUp
// back to the first, so every step loads and draws a neighbouring invoice.
// The memory benchmark makes 10,000 such steps and reports how much the heap
// in use and the peak resident size grew between the first and the last.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/viewer.h"
#include "bench/bench_store.h"
#include "screen/headless_backend.h"
#include "screen/terminal_backend.h"
#include "screen/toolkit.h"
#include "store/text_field.h"
#include "testing/pseudo_terminal.h"
#include "testing/scratch_directory.h"
#include "tools/demo_store.h"

namespace {

using namespace tesselink;

constexpr int kCategories = 50;
constexpr int kInvoices = 40;
// Each timing is repeated, so that the ratios come with their spread
// (./run bench interleaves the repetitions of the floor and the viewer).
constexpr int kRepetitions = 5;

// The store, made once and worked in for the whole run.
bench_store::StoreDirectory& store() {
  static bench_store::StoreDirectory directory("pgdn", [] {
    demo::DemoRandom random(0x5EED0F10ADULL);
    demo::DemoStore store = bench_store::fullCategories(kCategories, random);
    for (int n = 0; n < kInvoices; ++n) {
      Invoice invoice{};
      invoice.invoiceNumber = 20001 + static_cast<std::uint32_t>(n);
      setFieldText(invoice.customerName, "Customer " + std::to_string(n));
      setFieldText(invoice.address, std::to_string(100 + n) + " Maple Avenue");
      setFieldText(invoice.city, "Philadelphia");
      setFieldText(invoice.state, "PA");
      invoice.paymentFlags = kPayCheck;
      demo::addLines(invoice, random, store.categories, kMaxInvoiceLines);
      invoice.total = demo::invoiceTotal(invoice, store.categories, 6);
      store.invoices.push_back(invoice);
    }
    return store;
  }());
  return directory;
}

// The key of the next step: PgDn towards the last invoice, then PgUp back.
class Sweep {
 public:
  KeyCode next(std::uint16_t index, std::uint16_t count) {
    if (down_ && index + 1 >= count) down_ = false;
    if (!down_ && index == 0) down_ = true;
    return down_ ? kKeyPgDn : kKeyPgUp;
  }
  std::uint16_t step(std::uint16_t index, std::uint16_t count) {
    return next(index, count) == kKeyPgDn ? static_cast<std::uint16_t>(index + 1)
                                          : static_cast<std::uint16_t>(index - 1);
  }

 private:
  bool down_ = true;
};

// ------------------------------------------------------------------ floor

// The prescribed work of one step, done bare: the record, then each line's
// whole category file with one allocation per item.
struct Floor {
  char* items[kMaxItems] = {};
  unsigned char invoice[sizeof(Invoice)];
  unsigned char lineItems[kMaxInvoiceLines][sizeof(CatalogItem)];
  unsigned char file[sizeof(CategoryHeader) + kMaxItems * sizeof(CatalogItem)];

  ~Floor() {
    for (char*& item : items) std::free(item);
  }

  void load(std::uint16_t n) {
    int fd = open(kSalesFileName, O_RDWR);
    if (fd < 0) return;
    if (lseek(fd, static_cast<off_t>(invoiceOffset(n)), SEEK_SET) < 0 ||
        read(fd, invoice, sizeof invoice) != static_cast<ssize_t>(sizeof invoice)) {
      close(fd);
      return;
    }
    close(fd);
    const Invoice* record = reinterpret_cast<const Invoice*>(invoice);
    const int lines = usedLineCount(*record);
    for (int line = 0; line < lines; ++line) {
      char name[16];
      std::snprintf(name, sizeof name, "CAT.%03u", unsigned{record->lines[line].category});
      fd = open(name, O_RDWR);
      if (fd < 0) continue;
      const ssize_t got = read(fd, file, sizeof file);
      close(fd);
      if (got < static_cast<ssize_t>(sizeof(CategoryHeader))) continue;
      for (int i = 0; i < kMaxItems; ++i) {
        std::free(items[i]);
        items[i] = static_cast<char*>(std::malloc(sizeof(CatalogItem)));
        if (items[i] != nullptr) {
          std::memcpy(items[i], file + sizeof(CategoryHeader) + i * sizeof(CatalogItem), sizeof(CatalogItem));
        }
      }
      const std::uint16_t item = record->lines[line].item;
      if (item < kMaxItems && items[item] != nullptr) std::memcpy(lineItems[line], items[item], sizeof(CatalogItem));
    }
  }
};

void floorPgDn(benchmark::State& state) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  auto floor = std::make_unique<Floor>();
  Sweep sweep;
  std::uint16_t index = 0;
  floor->load(index);
  for (auto _ : state) {
    index = sweep.step(index, kInvoices);
    floor->load(index);
    benchmark::DoNotOptimize(floor->lineItems);
  }
}
BENCHMARK(floorPgDn)->Repetitions(kRepetitions);

// ----------------------------------------------------------------- viewer

// The resident size now and at its peak, in KiB, and the bytes malloc has
// handed out and not had back.
long residentKiB() {
  long pages = 0;
  long resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
std::size_t heapInUse() { return mallinfo2().uordblks; }

// Gives the viewer its keys: one step per benchmark iteration, Esc once the
// run is over. What the viewer draws goes to `screen`. At the first step
// and at the last it notes the heap and the peak resident size.
class SteppingBackend : public ScreenBackend {
 public:
  SteppingBackend(benchmark::State& state, ScreenBackend& screen) : state_(state), screen_(screen) {}
  void watch(const Viewer& viewer) { viewer_ = &viewer; }

  void present(const ScreenBuffer& screen, const CursorState& cursor) override { screen_.present(screen, cursor); }
  void dropPendingKeys() override {}
  bool usable(std::string* why) const override { return screen_.usable(why); }
  void shutdown() override { screen_.shutdown(); }
  bool failed() const override { return screen_.failed(); }
  const std::string& failure() const override { return screen_.failure(); }
  KeyCode readKey() override {
    const bool first = steps_ == 0;
    if (!state_.KeepRunning()) {
      heapAtEnd = heapInUse();
      residentAtEnd = residentKiB();
      peakAtEnd = peakResidentKiB();
      return kKeyEsc;
    }
    if (first) {
      heapAtStart = heapInUse();
      residentAtStart = residentKiB();
      peakAtStart = peakResidentKiB();
    }
    ++steps_;
    return sweep_.next(viewer_->currentInvoiceIndex, viewer_->invoiceCount);
  }

  std::size_t heapAtStart = 0;
  std::size_t heapAtEnd = 0;
  long residentAtStart = 0;
  long residentAtEnd = 0;
  long peakAtStart = 0;
  long peakAtEnd = 0;

 private:
  benchmark::State& state_;
  ScreenBackend& screen_;
  const Viewer* viewer_ = nullptr;
  Sweep sweep_;
  long steps_ = 0;
};

void runViewer(benchmark::State& state, ScreenBackend& screen, bool reportMemory) {
  SteppingBackend keys(state, screen);
  WindowToolkit toolkit(keys);
  Viewer viewer(toolkit);
  keys.watch(viewer);
  if (!viewer.startUp() || viewer.invoiceCount != kInvoices) {
    state.SkipWithError("the viewer could not read the store");
    return;
  }
  viewer.browseAndShutDown();
  if (!reportMemory) return;
  state.counters["heap_growth_bytes"] =
      static_cast<double>(static_cast<long long>(keys.heapAtEnd) - static_cast<long long>(keys.heapAtStart));
  state.counters["rss_growth_kib"] = static_cast<double>(keys.residentAtEnd - keys.residentAtStart);
  state.counters["peak_rss_growth_kib"] = static_cast<double>(keys.peakAtEnd - keys.peakAtStart);
  state.counters["rss_kib"] = static_cast<double>(keys.residentAtEnd);
}

void viewerPgDnHeadless(benchmark::State& state) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  HeadlessBackend screen;
  runViewer(state, screen, false);
}
BENCHMARK(viewerPgDnHeadless)->Repetitions(kRepetitions);

// Points standard input and output at a pty's slave for the life of the
// object, a thread counting and discarding all that reaches the master.
class PtyTerminal {
 public:
  explicit PtyTerminal(const char* terminalType) {
    if (!pty_.ok()) return;
    setenv("TERM", terminalType, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::fflush(stdout);
    savedInput_ = dup(STDIN_FILENO);
    savedOutput_ = dup(STDOUT_FILENO);
    dup2(pty_.slave(), STDIN_FILENO);
    dup2(pty_.slave(), STDOUT_FILENO);
    drain_ = std::thread([this] {
      char buffer[16384];
      while (!stop_) {
        pollfd ready{pty_.master(), POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) continue;
        const ssize_t got = read(pty_.master(), buffer, sizeof buffer);
        if (got <= 0) break;
        bytes_ += static_cast<std::size_t>(got);
      }
    });
  }
  ~PtyTerminal() {
    std::fflush(stdout);
    if (savedInput_ >= 0) dup2(savedInput_, STDIN_FILENO);
    if (savedOutput_ >= 0) dup2(savedOutput_, STDOUT_FILENO);
    if (savedInput_ >= 0) close(savedInput_);
    if (savedOutput_ >= 0) close(savedOutput_);
    stop_ = true;
    if (drain_.joinable()) drain_.join();
  }
  bool ok() const { return pty_.ok() && savedInput_ >= 0 && savedOutput_ >= 0; }
  std::size_t bytes() const { return bytes_; }

 private:
  testing::Pty pty_;
  int savedInput_ = -1;
  int savedOutput_ = -1;
  std::atomic<bool> stop_ = false;
  std::atomic<std::size_t> bytes_ = 0;
  std::thread drain_;
};

void viewerPgDnTerminal(benchmark::State& state, const char* terminalType, bool reportMemory = false) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  PtyTerminal pty(terminalType);
  if (!pty.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  TerminalBackend terminal;
  runViewer(state, terminal, reportMemory);
  terminal.shutdown();
  if (terminal.failed()) state.SkipWithError(terminal.failure().c_str());
}
BENCHMARK_CAPTURE(viewerPgDnTerminal, tmux_256color, "tmux-256color")->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(viewerPgDnTerminal, xterm_256color, "xterm-256color")->Repetitions(kRepetitions);

// The heap and the peak resident size over 10,000 steps through the
// terminal: both must stay flat (the counters are their growth).
BENCHMARK_CAPTURE(viewerPgDnTerminal, memory_10000_steps, "tmux-256color", true)->Iterations(10000);

}  // namespace
