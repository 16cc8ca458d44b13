// One PgDn through the viewer's own browse loop, beside the floor: the bare
// file work the viewer is prescribed to do for it, done the plainest C way on
// the same files in the same run. ./run bench divides the two.
//
// The store: invoices of 50 lines, each line naming an item of one of 50
// full category files (100 items). Per PgDn the prescribed work is the
// 567-byte record read (open, seek, read, close) and, for every line, a
// whole category file read (open, read, close) with one allocation per item.
// Each open comes with the checks every store file gets: a stat that it is
// a regular file, a faccessat that it may be written (the viewer's default
// access), the open without blocking and an fstat of what was opened.
//
// The viewer runs three ways: drawing into a headless back end (in-process),
// and through the terminal back end into a pseudo-terminal under
// tmux-256color and xterm-256color, another process draining what it sends.
// The keys come from the benchmark itself: PgDn until the last invoice, then
// PgUp back to the first, so every step loads and draws a neighbouring
// invoice. The memory benchmark makes 10,000 such steps and reports how much
// the heap in use and the peak resident size grew between the first and the
// last. Beside the timings, the bytes the terminal back end sends for the
// viewer's own screens on this store are counted under four TERMs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_store.h"
#include "bench/traffic_counters.h"
#include "screen/headless_backend.h"
#include "screen/toolkit.h"
#include "store/text_field.h"
#include "terminal/terminal_backend.h"
#include "testing/pseudo_terminal.h"
#include "testing/scratch_directory.h"
#include "testing/viewer_traffic.h"
#include "tools/demo_store.h"
#include "viewer/viewer.h"

namespace {

using namespace tesselink;

constexpr int kCategories = 50;
constexpr int kInvoices = 40;
// Each timing is repeated, so that the ratios come with their spread
// (./run bench interleaves the repetitions of the floor and the viewer).
constexpr int kRepetitions = 5;

// The store, made once and worked in for the whole run.
bench_store::StoreDirectory& store() {
  static bench_store::StoreDirectory directory("pgdn",
                                               bench_store::fullStore(kInvoices, kCategories, 0x5EED0F10ADULL, 20001));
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

// A store file opened as every one is: a regular file that may be written,
// opened without blocking and checked again. -1 when it is not.
int openChecked(const char* name) {
  struct stat info {};
  if (stat(name, &info) != 0 || !S_ISREG(info.st_mode) || faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
    return -1;
  }
  const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The prescribed work of one step, done bare: the record, then for each line
// the whole category file with one allocation per item, in the order a
// category load has: the items of the previous load are released first, then
// the file is opened, read whole and closed, and every item gets its block.
struct Floor {
  char* items[kMaxItems] = {};
  unsigned char invoice[sizeof(Invoice)];
  unsigned char lineItems[kMaxInvoiceLines][sizeof(CatalogItem)];
  unsigned char file[sizeof(CategoryHeader) + kMaxItems * sizeof(CatalogItem)];

  ~Floor() { release(); }

  void release() {
    for (char*& item : items) {
      std::free(item);
      item = nullptr;
    }
  }

  void load(std::uint16_t n) {
    int fd = openChecked(kSalesFileName);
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
      release();
      char name[16];
      std::snprintf(name, sizeof name, "CAT.%03u", unsigned{record->lines[line].category});
      fd = openChecked(name);
      if (fd < 0) continue;
      const ssize_t got = read(fd, file, sizeof file);
      close(fd);
      if (got < static_cast<ssize_t>(sizeof(CategoryHeader))) continue;
      for (int i = 0; i < kMaxItems; ++i) {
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
  void repaintAll() override { screen_.repaintAll(); }
  Status usable() const override { return screen_.usable(); }
  void shutdown() override { screen_.shutdown(); }
  Status failure() const override { return screen_.failure(); }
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
    return sweep_.next(viewer_->currentInvoiceIndex(), viewer_->invoiceCount());
  }
  // The sweep never prints, so nothing else is ever waited for.
  std::optional<KeyCode> readKeyOrWakeUp(const WakeUp&) override { return readKey(); }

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
  if (!viewer.startUp() || viewer.invoiceCount() != kInvoices) {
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
// object, a child process counting and discarding all that reaches the
// master. A process and not a thread: the viewer runs single-threaded, and a
// second thread in its process would make every malloc and free take the
// arena's lock, a cost the real program never pays.
class PtyTerminal {
 public:
  explicit PtyTerminal(const char* terminalType) {
    if (!pty_.ok()) return;
    int counted[2];
    if (pipe(counted) != 0) return;
    std::fflush(stdout);
    drain_ = fork();
    if (drain_ == 0) {
      close(counted[0]);
      close(pty_.slave());
      char buffer[16384];
      unsigned long long bytes = 0;
      ssize_t got;
      // Ends when the last slave descriptor closes (EIO) or the master fails.
      while ((got = read(pty_.master(), buffer, sizeof buffer)) > 0) bytes += static_cast<unsigned long long>(got);
      const ssize_t sent = write(counted[1], &bytes, sizeof bytes);
      _exit(sent == static_cast<ssize_t>(sizeof bytes) ? 0 : 1);
    }
    close(counted[1]);
    counted_ = counted[0];
    if (drain_ < 0) return;
    setenv("TERM", terminalType, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    savedInput_ = dup(STDIN_FILENO);
    savedOutput_ = dup(STDOUT_FILENO);
    dup2(pty_.slave(), STDIN_FILENO);
    dup2(pty_.slave(), STDOUT_FILENO);
  }
  ~PtyTerminal() { finish(); }
  bool ok() const { return pty_.ok() && drain_ > 0 && savedInput_ >= 0 && savedOutput_ >= 0; }

  // Gives standard input and output back and returns the bytes the terminal
  // received, all of them once the drain has read to the end.
  unsigned long long finish() {
    if (finished_) return bytes_;
    finished_ = true;
    std::fflush(stdout);
    if (savedInput_ >= 0) dup2(savedInput_, STDIN_FILENO);
    if (savedOutput_ >= 0) dup2(savedOutput_, STDOUT_FILENO);
    if (savedInput_ >= 0) close(savedInput_);
    if (savedOutput_ >= 0) close(savedOutput_);
    pty_.closeSlave();  // the drain reads to the end and reports
    if (drain_ > 0) {
      unsigned long long bytes = 0;
      if (read(counted_, &bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) bytes_ = bytes;
      waitpid(drain_, nullptr, 0);
    }
    if (counted_ >= 0) close(counted_);
    return bytes_;
  }

 private:
  testing::Pty pty_;
  pid_t drain_ = -1;
  int counted_ = -1;
  int savedInput_ = -1;
  int savedOutput_ = -1;
  unsigned long long bytes_ = 0;
  bool finished_ = false;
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
  const unsigned long long bytes = pty.finish();
  if (const Status lost = terminal.failure(); !lost) {
    state.SkipWithError(lost.text().c_str());
    return;
  }
  // Start-up and shutdown included, so a little above what one step sends.
  if (state.iterations() > 0) {
    state.counters["terminal_bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  }
}
BENCHMARK_CAPTURE(viewerPgDnTerminal, tmux_256color, "tmux-256color")->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(viewerPgDnTerminal, xterm_256color, "xterm-256color")->Repetitions(kRepetitions);

// The heap and the peak resident size over 10,000 steps through the
// terminal: both must stay flat (the counters are their growth).
BENCHMARK_CAPTURE(viewerPgDnTerminal, memory_10000_steps, "tmux-256color", true)->Iterations(10000);

// The bytes the terminal back end sends for the viewer's own screens on
// this store (testing/viewer_traffic.h): the first invoice, PgDn, a bar move, a
// one-row scroll each way and a full repaint.
void viewerTerminalBytes(benchmark::State& state, const char* terminalType) {
  if (!store().ok()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  traffic_counters::countTraffic(state, testing::viewerTrafficFrames(), terminalType);
}
BENCHMARK_CAPTURE(viewerTerminalBytes, tmux_256color, "tmux-256color")->Iterations(1);
BENCHMARK_CAPTURE(viewerTerminalBytes, xterm_256color, "xterm-256color")->Iterations(1);
BENCHMARK_CAPTURE(viewerTerminalBytes, screen_256color, "screen-256color")->Iterations(1);
BENCHMARK_CAPTURE(viewerTerminalBytes, linux, "linux")->Iterations(1);

}  // namespace
