// The built program never writes the store it reads: with a standard stream
// closed, over whole viewer sessions and exports watched with inotify, on
// read-only files as an unprivileged user, and with the store's names in
// another letter case, as copies from DOS media leave them.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sales/invoice.h"
#include "store/category.h"
#include "store/store_config.h"
#include "testing/built_program.h"
#include "testing/file_bytes.h"
#include "testing/program_run.h"
#include "testing/scratch_directory.h"
#include "testing/store_files.h"
#include "testing/store_snapshot.h"
#include "testing/tmux_session.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

using testing::changesSince;
using testing::snapshot;
using testing::StoreState;
using testing::TemporaryDirectory;
using testing::TmuxSession;

// The viewer as a command line for the shell tmux runs.
const std::string kViewer = testing::builtProgramCommand(TESSELINK_BINARY);

// The stores the tests work on: the demo store, the same catalogue under
// 5,000 invoices (the export's first 1 MiB of output is written while the
// sales file is still being read), and the demo store whose header counts
// ten invoices more than the file holds (the export tells that damage at
// its end and exits with 4).
enum class StoreKind { kDemo, kLarge, kShortSales };

constexpr std::size_t kLargeInvoiceCount = 5000;

const char* nameOf(StoreKind kind) {
  switch (kind) {
    case StoreKind::kDemo: return "the demo store";
    case StoreKind::kLarge: return "a store of 5,000 invoices";
    case StoreKind::kShortSales: return "a sales file shorter than its count";
  }
  return "";
}

// Writes the store of `kind` into `directory`, which is made. False, with
// the reason on standard error, when that fails.
bool writeStore(StoreKind kind, const std::string& directory) {
  demo::DemoStore store = demo::buildDemoStore();
  if (kind == StoreKind::kLarge) {
    const std::size_t demoCount = store.invoices.size();
    for (std::size_t i = demoCount; i < kLargeInvoiceCount; ++i) {
      Invoice invoice = store.invoices[i % demoCount];
      invoice.invoiceNumber = static_cast<std::uint32_t>(demo::kFirstInvoiceNumber + i);
      store.invoices.push_back(invoice);
    }
  }
  if (const Status written = demo::writeDemoStore(store, directory); !written) {
    std::fprintf(stderr, "%s\n", written.text().c_str());
    return false;
  }
  if (kind == StoreKind::kShortSales) {
    const std::string path = directory + "/" + kSalesFileName;
    std::string bytes = testing::readFile(path).value_or("");
    const std::uint16_t count = demo::kDemoInvoiceCount + 10;
    std::memcpy(bytes.data(), &count, sizeof count);
    testing::writeFile(path, bytes);
  }
  return true;
}

// An inotify watch on a directory for the events a write gives its files.
class WriteWatch {
 public:
  explicit WriteWatch(const std::string& directory) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, directory.c_str(), IN_CLOSE_WRITE | IN_MODIFY);
  }
  ~WriteWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  bool ok() const { return fd_ >= 0 && watch_ >= 0; }

  // The events seen since the last call, one line each ("IN_CLOSE_WRITE
  // QZSALES.DAT"). The kernel queues an event as the call behind it
  // returns, so once the program has ended every one of its events is here.
  std::string events() {
    std::string seen;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (const char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->mask & IN_CLOSE_WRITE) seen += "IN_CLOSE_WRITE ";
        if (event->mask & IN_MODIFY) seen += "IN_MODIFY ";
        seen += event->len > 0 ? std::string(event->name) : std::string("the directory");
        seen += '\n';
        at += sizeof(inotify_event) + event->len;
      }
    }
    return seen;
  }

 private:
  int fd_;
  int watch_ = -1;
};

// The standard streams a run starts with closed, as a shell's <&-, >&- and
// 2>&- leave them.
enum Closed : unsigned { kNoneClosed = 0, kInputClosed = 1, kOutputClosed = 2, kErrorClosed = 4 };

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built program with `args` in `directory`, in a session of its own
// without a terminal: standard input from /dev/null, standard output into
// `outputPath` (a file of its own when "") and standard error into a file of
// its own, except the streams `closed` names, which it starts without.
Outcome runBuilt(const std::string& directory, const std::vector<std::string>& args, unsigned closed,
                 const std::string& outputPath = "") {
  const TemporaryDirectory streams("tesselink-streams");
  testing::ProgramStart start;
  start.args = args;
  start.directory = directory;
  start.ownSession = true;
  start.outputPath = outputPath.empty() ? (streams.path() / "out").string() : outputPath;
  start.errorPath = (streams.path() / "err").string();
  start.inputClosed = (closed & kInputClosed) != 0;
  start.errorClosed = (closed & kErrorClosed) != 0;
  if (closed & kOutputClosed) start.output = testing::ProgramOutput::kClosed;
  const testing::ProgramRun run = testing::runBuiltProgram(start);
  return {run.status, outputPath.empty() ? run.output : "", run.errors};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether `text` is one line with its end.
bool isOneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

constexpr char kClosedOutputMessage[] = "tesselink: cannot write the export: standard output is closed\n";

TEST(ClosedStandardStream, ExportAndViewerWithoutTerminalLeaveEveryStoreFileAlone) {
  const struct Case {
    const char* what;
    std::vector<std::string> args;
    unsigned closed;
  } cases[] = {
      {"export >&-", {"export"}, kOutputClosed},
      {"export 2>&-", {"export"}, kErrorClosed},
      {"export <&-", {"export"}, kInputClosed},
      {"export --format jsonl >&- 2>&-", {"export", "--format", "jsonl"}, kOutputClosed | kErrorClosed},
      {"viewer >&-", {}, kOutputClosed},
      {"viewer 2>&-", {}, kErrorClosed},
      {"viewer <&- >&- 2>&-", {}, kInputClosed | kOutputClosed | kErrorClosed},
  };
  for (const StoreKind kind : {StoreKind::kDemo, StoreKind::kLarge, StoreKind::kShortSales}) {
    SCOPED_TRACE(nameOf(kind));
    const TemporaryDirectory place("tesselink-closed");
    const std::string referenceStore = (place.path() / "reference").string();
    ASSERT_TRUE(writeStore(kind, referenceStore));
    const Outcome reference = runBuilt(referenceStore, {"export"}, kNoneClosed);
    const int exported = kind == StoreKind::kShortSales ? 4 : 0;
    ASSERT_EQ(reference.status, exported) << reference.err;

    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string store = (place.path() / std::to_string(&c - cases)).string();
      ASSERT_TRUE(writeStore(kind, store));
      const StoreState before = snapshot(store);
      WriteWatch watch(store);
      ASSERT_TRUE(watch.ok());
      const Outcome run = runBuilt(store, c.args, c.closed);
      const bool isExport = !c.args.empty();
      if (isExport && (c.closed & kOutputClosed)) {
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, (c.closed & kErrorClosed) ? "" : kClosedOutputMessage);
      } else if (isExport) {
        EXPECT_EQ(run.status, exported) << run.err;
        EXPECT_TRUE(run.out == reference.out)
            << "the export's output differs from the one with every stream open: " << run.out.size()
            << " bytes against " << reference.out.size();
        if (!(c.closed & kErrorClosed)) {
          EXPECT_EQ(run.err, reference.err);
        }
      } else {
        // No terminal: the viewer's one line, and no screen.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        if (!(c.closed & kErrorClosed)) {
          EXPECT_TRUE(isOneLine(run.err)) << run.err;
        }
      }
      EXPECT_EQ(changesSince(before, store), "");
      EXPECT_EQ(watch.events(), "");
    }
  }
}

// The first screen of the viewer started with `options` in `directory`,
// once its totals are drawn, then Esc; "" when it never showed them or did
// not end with status 0.
std::string firstScreen(const std::string& directory, const std::string& options = "") {
  TmuxSession tmux(directory, kViewer + " " + options + "; echo EXIT=$?; sleep 600");
  if (!tmux.waitForText("Total:")) return "";
  const std::string screen = tmux.screen();
  tmux.sendKeys("Escape");
  if (!tmux.waitForText("EXIT=") || !contains(tmux.screen(), "EXIT=0")) return "";
  return screen;
}

// A whole session of the viewer in a terminal, with a stream closed or not,
// and an export: no write event on any store file, every file as it was.
TEST(ClosedStandardStream, ViewerSessionInATerminalLeavesEveryStoreFileAlone) {
  for (const StoreKind kind : {StoreKind::kDemo, StoreKind::kLarge}) {
    SCOPED_TRACE(nameOf(kind));
    const TemporaryDirectory place("tesselink-session");
    const std::string store = (place.path() / "store").string();
    ASSERT_TRUE(writeStore(kind, store));
    const StoreState before = snapshot(store);
    WriteWatch watch(store);
    ASSERT_TRUE(watch.ok());

    for (const char* redirection : {"", " 2>&-"}) {
      SCOPED_TRACE(std::string("viewer") + redirection);
      TmuxSession tmux(store, kViewer + redirection + "; echo EXIT=$?; sleep 600");
      ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
      tmux.sendKeys("PageDown");
      ASSERT_TRUE(tmux.waitForText("INVOICE #:    10002")) << tmux.screen();
      tmux.sendKeys("Enter");  // the item window of the first line, over the list
      ASSERT_TRUE(tmux.waitForText("SysOp's Note:")) << tmux.screen();
      tmux.sendKeys("Escape");  // closes the item window
      ASSERT_TRUE(tmux.waitFor([](const std::string& screen) { return !contains(screen, "SysOp's Note:"); }));
      tmux.sendKeys("PageUp");
      ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
      tmux.sendKeys("Escape");
      ASSERT_TRUE(tmux.waitForText("EXIT=")) << tmux.screen();
      EXPECT_TRUE(contains(tmux.screen(), "EXIT=0")) << tmux.screen();
      EXPECT_EQ(changesSince(before, store), "");
      EXPECT_EQ(watch.events(), "");
    }

    // Standard output closed: not a terminal, so one line and status 2.
    TmuxSession tmux(store, kViewer + " >&-; echo EXIT=$?; sleep 600");
    ASSERT_TRUE(tmux.waitForText("EXIT=")) << tmux.screen();
    EXPECT_TRUE(contains(tmux.screen(), "tesselink: standard output is not a terminal\nEXIT=2")) << tmux.screen();
    EXPECT_EQ(changesSince(before, store), "");
    EXPECT_EQ(watch.events(), "");
  }
}

TEST(ClosedStandardStream, HelpAndVersionIntoAClosedOrFullOutputEndWithThree) {
  const TemporaryDirectory place("tesselink-help");
  const std::string here = place.path().string();
  for (const auto& [option, what] : {std::pair{"--help", "the usage"}, std::pair{"--version", "the version"}}) {
    SCOPED_TRACE(option);
    const Outcome closed = runBuilt(here, {option}, kOutputClosed);
    EXPECT_EQ(closed.status, 3);
    EXPECT_EQ(closed.err, std::string("tesselink: cannot write ") + what + ": standard output is closed\n");
    const Outcome full = runBuilt(here, {option}, kNoneClosed, "/dev/full");
    EXPECT_EQ(full.status, 3);
    EXPECT_EQ(full.err, std::string("tesselink: cannot write ") + what + ": No space left on device\n");
    const Outcome fine = runBuilt(here, {option}, kNoneClosed);
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.err, "");
    EXPECT_FALSE(fine.out.empty());
  }
}

// A check run as another user has no test to report to: it says what failed
// on standard error and gives its verdict.
bool holds(bool condition, const std::string& what) {
  if (!condition) std::fprintf(stderr, "[  FAILED  ] %s\n", what.c_str());
  return condition;
}

// Every file of `directory` to `mode`.
bool chmodEveryFile(const std::string& directory, mode_t mode) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (::chmod(entry.path().c_str(), mode) != 0) return false;
  }
  return true;
}

// As user nobody, on the demo store with files of mode 444 and on root's
// own files of mode 644: the viewer's default finds no sales file, as the
// store's own programs would; --read-only shows the same first screen as on
// a writable copy, and the export gives the same bytes.
TEST(ReadOnlyStore, ReadOnlyOptionViewsItAndTheExportReadsItAsIfWritable) {
  // Made as root, readable by all: the user cannot write any of it.
  const TemporaryDirectory rootPlace("tesselink-root-store");
  std::string rootStore;
  if (::geteuid() == 0) {
    rootStore = (rootPlace.path() / "store").string();
    ASSERT_TRUE(writeStore(StoreKind::kDemo, rootStore));
    ASSERT_EQ(::chmod(rootPlace.path().c_str(), 0755), 0);
    ASSERT_TRUE(chmodEveryFile(rootStore, 0644));
  }
  TESSELINK_EXPECT_UNPRIVILEGED([&rootStore] {
    const std::string here = std::filesystem::current_path().string();
    const std::string writable = here + "/writable";
    const std::string locked = here + "/locked";
    if (!holds(writeStore(StoreKind::kDemo, writable) && writeStore(StoreKind::kDemo, locked) &&
                   chmodEveryFile(locked, 0444),
               "the stores could be written")) {
      return false;
    }
    const Outcome reference = runBuilt(writable, {"export"}, kNoneClosed);
    const std::string referenceScreen = firstScreen(writable);
    bool ok = holds(
        reference.status == 0 && contains(referenceScreen, "INVOICE #:    10001") && contains(referenceScreen, "40.81"),
        "the writable store views and exports");
    std::vector<std::string> readOnly = {locked};
    if (!rootStore.empty()) readOnly.push_back(rootStore);
    for (const std::string& store : readOnly) {
      const std::string which = store == locked ? "files of mode 444: " : "root's files of mode 644: ";
      const StoreState before = snapshot(store);
      const Outcome plain = runBuilt(store, {}, kNoneClosed);
      // The specified message stands, with a line of its own that says why
      // and what views the store.
      ok &= holds(plain.status == 1 && plain.err ==
                                           "QZSALES.DAT file not found.\n"
                                           "tesselink: QZSALES.DAT is there but cannot be written; "
                                           "-r (--read-only) views it.\n",
                  which + "the default viewer finds no sales file, status " + std::to_string(plain.status) +
                      ", said: " + plain.err);
      const Outcome exported = runBuilt(store, {"export"}, kNoneClosed);
      ok &= holds(exported.status == 0 && exported.err.empty() && exported.out == reference.out,
                  which + "the export gives the writable store's bytes, status " + std::to_string(exported.status) +
                      ", said: " + exported.err);
      const Outcome exportedJson = runBuilt(store, {"export", "--format", "jsonl"}, kNoneClosed);
      const Outcome referenceJson = runBuilt(writable, {"export", "--format", "jsonl"}, kNoneClosed);
      ok &= holds(exportedJson.status == 0 && exportedJson.out == referenceJson.out,
                  which + "the JSON lines are the writable store's");
      ok &= holds(firstScreen(store, "-r") == referenceScreen, which + "-r shows the writable store's screen");
      ok &= holds(firstScreen(store, "--read-only") == referenceScreen,
                  which + "--read-only shows the writable store's screen");
      ok &= holds(changesSince(before, store).empty(), which + "the store is left as it was");
    }
    return ok;
  });
}

// Gives every file of `directory` its name in lower case.
void lowerEveryName(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::rename(entry.path(), entry.path().parent_path() / name);
  }
}

// The first screen and the next one (PgDn) of the viewer in `directory`,
// with standard error into `errorPath`; "" when either was not shown.
std::string twoScreens(const std::string& directory, const std::string& errorPath = "/dev/null") {
  TmuxSession tmux(directory, kViewer + " 2>" + testing::shellQuoted(errorPath) + "; echo EXIT=$?; sleep 600");
  if (!tmux.waitForText("INVOICE #:    10001")) return "";
  std::string screens = tmux.screen();
  tmux.sendKeys("PageDown");
  if (!tmux.waitForText("INVOICE #:    10002")) return "";
  screens += tmux.screen();
  tmux.sendKeys("Escape");
  if (!tmux.waitForText("EXIT=0")) return "";
  return screens;
}

TEST(StoreFileNames, LowerCaseCopyViewsAndExportsLikeTheOriginal) {
  const TemporaryDirectory place("tesselink-names");
  const std::string original = (place.path() / "original").string();
  const std::string lower = (place.path() / "lower").string();
  ASSERT_TRUE(writeStore(StoreKind::kDemo, original));
  ASSERT_TRUE(writeStore(StoreKind::kDemo, lower));
  lowerEveryName(lower);
  ASSERT_TRUE(std::filesystem::exists(lower + "/qzsales.dat"));
  ASSERT_TRUE(std::filesystem::exists(lower + "/cat.000"));
  const StoreState before = snapshot(lower);

  for (const char* format : {"csv", "jsonl"}) {
    SCOPED_TRACE(format);
    const Outcome expected = runBuilt(original, {"export", "--format", format}, kNoneClosed);
    ASSERT_EQ(expected.status, 0);
    const Outcome run = runBuilt(lower, {"export", "--format", format}, kNoneClosed);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "") << "one name in another case is taken without a word";
    EXPECT_TRUE(run.out == expected.out) << "the lower-case copy exports other bytes";
  }
  const std::string expectedScreens = twoScreens(original);
  ASSERT_NE(expectedScreens, "");
  EXPECT_EQ(twoScreens(lower), expectedScreens);
  EXPECT_EQ(changesSince(before, lower), "");
}

TEST(StoreFileNames, ExactNameWinsAndOfTwoOthersTheFirstInByteOrderIsTakenAndSaidOnce) {
  const TemporaryDirectory place("tesselink-names");
  const std::string original = (place.path() / "original").string();
  ASSERT_TRUE(writeStore(StoreKind::kDemo, original));
  const Outcome expected = runBuilt(original, {"export"}, kNoneClosed);
  ASSERT_EQ(expected.status, 0);
  const std::string expectedScreens = twoScreens(original);
  ASSERT_NE(expectedScreens, "");
  // Files that would change what invoice 0 shows: no tax, and an empty
  // category where its first line's item stands.
  const std::string wrongSettings = testing::bytesOf(StoreConfig{});
  const std::string wrongCategory = testing::bytesOf(CategoryHeader{});

  // The exact names beside other-case names: the exact ones are read.
  const std::string both = (place.path() / "both").string();
  ASSERT_TRUE(writeStore(StoreKind::kDemo, both));
  testing::writeFile(both + "/qz.cnf", wrongSettings);
  testing::writeFile(both + "/cat.005", wrongCategory);
  testing::writeFile(both + "/Qzsales.dat", "");
  const Outcome exact = runBuilt(both, {"export"}, kNoneClosed);
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(exact.err, "");
  EXPECT_TRUE(exact.out == expected.out) << "an other-case name was read beside the exact one";
  EXPECT_EQ(twoScreens(both), expectedScreens);

  // No exact name, two others: the first in byte order ("C" before "c",
  // "Q" before "q") is read, and said once, however often it is read.
  const std::string two = (place.path() / "two").string();
  ASSERT_TRUE(writeStore(StoreKind::kDemo, two));
  std::filesystem::rename(two + "/" + kConfigFileName, two + "/Qz.cnf");
  testing::writeFile(two + "/qz.cnf", wrongSettings);
  std::filesystem::rename(two + "/CAT.005", two + "/Cat.005");
  testing::writeFile(two + "/cAT.005", wrongCategory);
  testing::writeFile(two + "/cat.005", wrongCategory);
  const std::string said =
      "tesselink: using Cat.005 for CAT.005 (also found: cAT.005, cat.005)\n"
      "tesselink: using Qz.cnf for QZ.CNF (also found: qz.cnf)\n";
  const Outcome chosen = runBuilt(two, {"export"}, kNoneClosed);
  EXPECT_EQ(chosen.status, 0);
  EXPECT_EQ(chosen.err, said);
  EXPECT_TRUE(chosen.out == expected.out) << "not the first name in byte order was read";
  const TemporaryDirectory errors("tesselink-names-err");
  const std::string errorPath = (errors.path() / "err").string();
  EXPECT_EQ(twoScreens(two, errorPath), expectedScreens);
  EXPECT_EQ(testing::readFile(errorPath), said) << "said once, before the screen";
}

}  // namespace
}  // namespace tesselink
