// The built viewer in a real terminal: a private tmux server runs it in an
// 80x25 window, and the tests read back what the operator would see.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sales/invoice.h"
#include "store/store_config.h"
#include "store/text_field.h"
#include "testing/built_program.h"
#include "testing/file_bytes.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"

namespace tesselink {
namespace {

using testing::TmuxSession;

// The viewer as a command line for the shell tmux runs.
const std::string kViewer = testing::builtProgramCommand(TESSELINK_BINARY);

// A fresh directory with a small store: three invoices numbered 1000 to 1002.
class StoreDirectory {
 public:
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void writeSales(std::uint16_t count) {
    std::string bytes = testing::bytesOf(SalesFileHeader{count});
    for (int i = 0; i < count; ++i) {
      Invoice invoice{};
      invoice.invoiceNumber = 1000 + i;
      setFieldText(invoice.customerName, "Ana Lima");
      bytes += testing::bytesOf(invoice);
    }
    write(kSalesFileName, bytes);
  }
  void write(const std::string& name, const std::string& bytes) const { testing::writeFile(file(name), bytes); }
  // The file's bytes; "" when it is missing.
  std::string read(const std::string& name) const { return testing::readFile(file(name)).value_or(""); }

 private:
  testing::TemporaryDirectory directory_{"tesselink-e2e"};
  std::string path_ = directory_.path().string();
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the program with `args` and no terminal at all: standard input from
// /dev/null, standard output and error into stdout.txt and stderr.txt of
// the store directory, started in `directory` (the store's by default).
int runWithoutTerminal(const StoreDirectory& store, const std::vector<std::string>& args = {},
                       const std::string& directory = "") {
  const std::string outPath = store.file("stdout.txt");
  const std::string errPath = store.file("stderr.txt");
  const std::string workIn = directory.empty() ? store.path() : directory;
  const std::vector<std::string> words = testing::builtProgramWords(TESSELINK_BINARY);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(workIn.c_str()) != 0) ::_exit(126);
    ::setsid();  // no controlling terminal either
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ViewerTerminal, OpensTheTitledWindowAndEscGivesTheShellScreenBack) {
  StoreDirectory store;
  store.writeSales(3);
  TmuxSession tmux(store.path(), "echo SHELL-BEFORE; " + kViewer + "; echo EXIT=$?; sleep 600");
  ASSERT_TRUE(tmux.waitForText("Tesselink by Halvik")) << tmux.screen();

  const std::string screen = tmux.screen();
  const std::string top = screen.substr(0, screen.find('\n'));
  EXPECT_EQ(top.rfind("╔", 0), 0u) << top;
  EXPECT_TRUE(contains(top, "═Tesselink by Halvik═")) << top;
  EXPECT_EQ(top.substr(top.size() - std::string("╗").size()), "╗") << top;
  EXPECT_TRUE(contains(screen, "INVOICE #:    1000")) << screen;
  EXPECT_FALSE(contains(screen, "SHELL-BEFORE")) << "the viewer draws on the alternate screen";
  // tmux-256color has 16 colours and more: bright white on blue for the
  // frame, bright red on black for the title.
  const std::string colours = tmux.screenWithColours();
  EXPECT_TRUE(contains(colours, "\x1b[97m\x1b[44m╔")) << colours;
  EXPECT_TRUE(contains(colours, "\x1b[91m\x1b[40mTesselink by Halvik")) << colours;

  tmux.sendKeys("PageDown");
  EXPECT_TRUE(tmux.waitForText("INVOICE #:    1001")) << tmux.screen();

  EXPECT_EQ(tmux.mouseModes(), "press sgr");
  tmux.sendKeys("Escape");
  ASSERT_TRUE(tmux.waitForText("EXIT=")) << tmux.screen();
  EXPECT_EQ(tmux.mouseModes(), "") << "the shell gets no mouse reports";
  const std::string after = tmux.screen();
  EXPECT_TRUE(contains(after, "EXIT=0")) << after;
  EXPECT_TRUE(contains(after, "SHELL-BEFORE")) << "the shell's screen comes back:\n" << after;
  EXPECT_FALSE(contains(after, "Tesselink")) << after;
}

TEST(ViewerTerminal, SmallWindowShowsANoticeAndRedrawsOnceItFits) {
  StoreDirectory store;
  store.writeSales(2);
  TmuxSession tmux(store.path(), kViewer + "; echo EXIT=$?; sleep 600");
  ASSERT_TRUE(tmux.waitForText("Tesselink by Halvik")) << tmux.screen();
  tmux.tmux({"resize-window", "-t", "e2e", "-x", "70", "-y", "20"});
  ASSERT_TRUE(tmux.waitForText("Tesselink needs 80x24: please make the window\nlarger (Esc leaves).")) << tmux.screen();
  EXPECT_FALSE(contains(tmux.screen(), "Tesselink by Halvik")) << tmux.screen();

  // Keys pressed while the notice shows are dropped. The window changes
  // once more while still too small, so that the PgDn has surely reached
  // the viewer before the window fits again.
  tmux.sendKeys("PageDown");
  tmux.tmux({"resize-window", "-t", "e2e", "-x", "72", "-y", "21"});
  ASSERT_TRUE(tmux.waitForText("This window is 72x21")) << tmux.screen();
  tmux.tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    100")) << tmux.screen();
  EXPECT_TRUE(contains(tmux.screen(), "INVOICE #:    1000")) << "PgDn acted unseen:\n" << tmux.screen();
  EXPECT_FALSE(contains(tmux.screen(), "larger")) << tmux.screen();
  tmux.sendKeys("PageDown");  // and act again once the screen is back
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    1001")) << tmux.screen();
  tmux.sendKeys("Escape");
  EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
}

TEST(ViewerTerminal, MissingSalesFileLeavesItsMessageOnTheScreen) {
  StoreDirectory store;
  TmuxSession tmux(store.path(), kViewer + "; echo \" EXIT=$?\"; sleep 600");
  ASSERT_TRUE(tmux.waitForText("EXIT=")) << tmux.screen();
  const std::string screen = tmux.screen();
  // On a terminal the message ends its line, so the shell's next words
  // start a line of their own.
  EXPECT_TRUE(contains(screen, "QZSALES.DAT file not found.\n EXIT=1")) << screen;
  EXPECT_FALSE(contains(screen, "Tesselink")) << "no window is drawn:\n" << screen;
  EXPECT_FALSE(contains(screen, "═")) << screen;
}

// The find window in the terminal opens with the last text selected: what
// is typed replaces it, Home and Delete edit it, Ctrl-U clears it; and F10
// leaves as Esc does.
TEST(ViewerTerminal, FindFieldEditsItsLastTextAndF10Leaves) {
  StoreDirectory store;
  store.writeSales(3);
  TmuxSession tmux(store.path(), kViewer + "; echo EXIT=$?; sleep 600");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    1000")) << tmux.screen();
  tmux.sendKeys("F3");
  ASSERT_TRUE(tmux.waitForText("Find:")) << tmux.screen();
  tmux.sendKeys("1002");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    1002")) << tmux.screen();
  tmux.sendKeys("F3");
  ASSERT_TRUE(tmux.waitForText("Find: 1002")) << tmux.screen();
  tmux.sendKeys("1001");  // replaces the selected text
  ASSERT_TRUE(tmux.waitForText("Find: 1001 ")) << tmux.screen();
  tmux.sendKeys("Home");
  tmux.sendKeys("DC");  // Delete
  ASSERT_TRUE(tmux.waitForText("Find: 001 ")) << tmux.screen();
  tmux.sendKeys("C-u");
  tmux.sendKeys("1000");
  ASSERT_TRUE(tmux.waitForText("Find: 1000 ")) << tmux.screen();
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    1000")) << tmux.screen();
  tmux.sendKeys("F10");
  EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
}

// Settings and a category file that are there but cannot be written are
// read as missing by default, and the first screen says so once in a
// window that any key closes; -r reads them and says nothing.
TEST(ViewerTerminal, FilesReadAsMissingAreNamedOnceOverTheFirstScreen) {
  StoreDirectory store;
  store.writeSales(2);
  store.write(kConfigFileName, std::string(300, '\0'));
  store.write("CAT.000", std::string(352, '\0'));
  ASSERT_EQ(::chmod(store.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(store.file(kSalesFileName).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(store.file(kConfigFileName).c_str(), 0444), 0);
  ASSERT_EQ(::chmod(store.file("CAT.000").c_str(), 0444), 0);
  // Root may write any file: the viewer runs as user nobody then.
  const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const std::string option : {"", " -r"}) {
    SCOPED_TRACE(option.empty() ? "the default" : "with -r");
    TmuxSession tmux(store.path(), asUser + kViewer + option + "; echo EXIT=$?; sleep 600");
    ASSERT_TRUE(tmux.waitForText("INVOICE #:    1000")) << tmux.screen();
    if (option.empty()) {
      ASSERT_TRUE(tmux.waitForText("Files read as missing")) << tmux.screen();
      EXPECT_TRUE(contains(tmux.screen(), "QZ.CNF, CAT.000")) << tmux.screen();
      EXPECT_TRUE(contains(tmux.screen(), "tesselink -r (--read-only) reads them.")) << tmux.screen();
      tmux.sendKeys("x");
      ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return !contains(s, "read as missing"); })) << tmux.screen();
    } else {
      EXPECT_FALSE(contains(tmux.screen(), "read as missing")) << tmux.screen();
    }
    tmux.sendKeys("PageDown");
    ASSERT_TRUE(tmux.waitForText("INVOICE #:    1001")) << tmux.screen();
    EXPECT_FALSE(contains(tmux.screen(), "read as missing")) << tmux.screen();
    tmux.sendKeys("Escape");
    EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
  }
}

TEST(ViewerTerminal, SignalsHandTheTerminalBackInItsNormalState) {
  // The real-time signals are sent in the back end's own test: under an
  // emulator the shell would see them by the host's numbers.
  // clang-format off
  struct Case {
    const char* name;
    int signal;
  } cases[] = {{"TERM", SIGTERM},     {"INT", SIGINT},   {"HUP", SIGHUP},   {"SEGV", SIGSEGV},
               {"PIPE", SIGPIPE},     {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"ALRM", SIGALRM},
               {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ},
               {"SYS", SIGSYS},       {"TRAP", SIGTRAP}};
  // clang-format on
  for (const Case& c : cases) {
    StoreDirectory store;
    store.writeSales(1);
    TmuxSession tmux(store.path(),
                     // A sanitizer build leaves the crash signals to the program.
                     "stty -g > before; ASAN_OPTIONS=handle_segv=0 sh -c 'echo $$ > pid; exec \"$@\"' sh " + kViewer +
                         "; echo EXIT=$?; stty -g > after; sleep 600");
    ASSERT_TRUE(tmux.waitForText("Tesselink by Halvik")) << c.name << "\n" << tmux.screen();
    EXPECT_EQ(tmux.mouseModes(), "press sgr") << c.name;
    const pid_t pid = std::stoi(store.read("pid"));
    ASSERT_EQ(::kill(pid, c.signal), 0);
    ASSERT_TRUE(tmux.waitForText("EXIT=")) << c.name << "\n" << tmux.screen();
    EXPECT_TRUE(contains(tmux.screen(), "EXIT=" + std::to_string(128 + c.signal)))
        << c.name << ": the signal ends the program\n"
        << tmux.screen();
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return !store.read("after").empty(); }));
    EXPECT_EQ(store.read("after"), store.read("before")) << c.name << ": terminal modes restored";
    EXPECT_EQ(tmux.mouseModes(), "") << c.name << ": mouse reports off";
    EXPECT_FALSE(contains(tmux.screen(), "Tesselink")) << c.name << ": shell screen back";
  }
}

TEST(ViewerWithoutTerminal, MissingSalesFileWritesExactlyTheMessage) {
  StoreDirectory store;
  EXPECT_EQ(runWithoutTerminal(store), 1);
  EXPECT_EQ(store.read("stderr.txt"), "QZSALES.DAT file not found.");
  EXPECT_EQ(store.read("stdout.txt"), "") << "nothing is drawn";
}

TEST(ViewerWithoutTerminal, StoreWithoutTerminalIsRefusedInOneLineAndLeftAlone) {
  StoreDirectory store;
  store.writeSales(2);
  const std::string sales = store.read(kSalesFileName);
  EXPECT_EQ(runWithoutTerminal(store), 2);
  const std::string error = store.read("stderr.txt");
  ASSERT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line: " << error;
  EXPECT_EQ(store.read("stdout.txt"), "");
  EXPECT_EQ(store.read(kSalesFileName), sales);
}

TEST(ViewerTerminal, StoreDirectoryOptionRunsTheViewerThere) {
  StoreDirectory store;
  store.writeSales(2);
  TmuxSession tmux("/", kViewer + " -C '" + store.path() + "'; echo EXIT=$?; sleep 600");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    1000")) << tmux.screen();
  tmux.sendKeys("Escape");
  EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
}

// The first line of `text`, without its end.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(CommandLineRun, HelpAndVersionGoToStandardOutputAndEndWithZero) {
  StoreDirectory store;
  EXPECT_EQ(runWithoutTerminal(store, {"--help"}), 0);
  EXPECT_EQ(firstLine(store.read("stdout.txt")),
            "Usage: tesselink [-C DIR] [-r] [-n N | -n '#P'] [--print-encoding utf-8|cp437]");
  EXPECT_EQ(store.read("stderr.txt"), "");
  EXPECT_EQ(runWithoutTerminal(store, {"--version"}), 0);
  EXPECT_EQ(store.read("stdout.txt"), std::string("tesselink ") + TESSELINK_VERSION + "\n");
  EXPECT_EQ(store.read("stderr.txt"), "");
  // A word after --version is a usage error, as any unexpected word is.
  EXPECT_EQ(runWithoutTerminal(store, {"--version", "extra"}), 2);
  EXPECT_EQ(store.read("stdout.txt"), "");
  EXPECT_EQ(store.read("stderr.txt"),
            "tesselink: unexpected argument 'extra' after --version\nTry 'tesselink --help'.\n");
}

TEST(CommandLineRun, UnknownOptionGivesOneLineAndWhereTheHelpIsOnStandardError) {
  StoreDirectory store;
  store.writeSales(1);
  EXPECT_EQ(runWithoutTerminal(store, {"--bogus"}), 2);
  const std::string error = store.read("stderr.txt");
  EXPECT_EQ(error, "tesselink: unknown option '--bogus'\nTry 'tesselink --help'.\n");
  EXPECT_EQ(store.read("stdout.txt"), "");
}

TEST(CommandLineRun, StoreDirectoryIsWhereTheFilesAreLookedFor) {
  StoreDirectory store;
  // From the root directory, with no sales file in the store: its message.
  EXPECT_EQ(runWithoutTerminal(store, {"-C", store.path()}, "/"), 1);
  EXPECT_EQ(store.read("stderr.txt"), "QZSALES.DAT file not found.");
  // A store there, but no terminal: refused, the store left alone.
  store.writeSales(1);
  EXPECT_EQ(runWithoutTerminal(store, {"--store=" + store.path()}, "/"), 2);
  EXPECT_NE(store.read("stderr.txt"), "QZSALES.DAT file not found.");
}

TEST(CommandLineRun, StoreDirectoryThatCannotBeEnteredEndsWithTwo) {
  StoreDirectory store;
  store.writeSales(1);
  EXPECT_EQ(runWithoutTerminal(store, {"-C", store.file("no-such-directory")}), 2);
  EXPECT_EQ(store.read("stderr.txt"), "tesselink: cannot enter the store directory '" +
                                          store.file("no-such-directory") + "': No such file or directory\n");
  EXPECT_EQ(runWithoutTerminal(store, {"-C", store.file(kSalesFileName)}), 2);
  EXPECT_EQ(firstLine(store.read("stderr.txt")),
            "tesselink: cannot enter the store directory '" + store.file(kSalesFileName) + "': Not a directory");
}

// --invoice: an invoice the store does not hold is told in one line with
// status 1 before the terminal is looked at; one it holds opens the viewer
// on it.
TEST(CommandLineRun, InvoiceOptionOpensOnItOrEndsWithOneLineAndOne) {
  StoreDirectory store;
  store.writeSales(3);
  EXPECT_EQ(runWithoutTerminal(store, {"--invoice", "5000"}), 1);
  EXPECT_EQ(store.read("stderr.txt"), "tesselink: no invoice numbered 5000 in QZSALES.DAT\n");
  EXPECT_EQ(store.read("stdout.txt"), "");
  EXPECT_EQ(runWithoutTerminal(store, {"-n#4"}), 1);
  EXPECT_EQ(store.read("stderr.txt"), "tesselink: no invoice at position 4 in QZSALES.DAT, which holds 3\n");
  EXPECT_EQ(runWithoutTerminal(store, {"-n", "1001"}), 2) << "found: the missing terminal is what ends it";
  EXPECT_EQ(runWithoutTerminal(store, {"--invoice", "x"}), 2);
  EXPECT_EQ(firstLine(store.read("stderr.txt")),
            "tesselink: invalid invoice 'x' (a number, or '#' and a position from 1 to 65535)");

  TmuxSession tmux(store.path(), kViewer + " --invoice '#3'; echo EXIT=$?; sleep 600");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    1002")) << tmux.screen();
  tmux.sendKeys("PageUp");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    1001")) << tmux.screen();
  tmux.sendKeys("Escape");
  EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
}

TEST(CommandLineRun, ExportWritesToStandardOutputAndNeedsTheSalesFile) {
  StoreDirectory store;
  store.writeSales(2);
  EXPECT_EQ(runWithoutTerminal(store, {"export", "--format", "jsonl"}), 0);
  EXPECT_EQ(store.read("stderr.txt"), "");
  const std::string out = store.read("stdout.txt");
  EXPECT_EQ(out.rfind("{\"position\":1,\"invoice_number\":1000,", 0), 0u) << out;
  EXPECT_TRUE(contains(out, "\n{\"position\":2,\"invoice_number\":1001,")) << out;
  // From elsewhere, with -C, and without the sales file: its message and 1.
  EXPECT_EQ(runWithoutTerminal(store, {"export", "-C", store.path()}, "/"), 0);
  EXPECT_EQ(firstLine(store.read("stdout.txt")),
            "position,invoice_number,date,stored_date,name,address,city,state,zip,phone,payment,card_type,"
            "card_number,expiration,line_count,subtotal,subtotal_cents,tax,tax_cents,total,total_cents,line,"
            "category,category_name,item,item_name,unit_price,unit_price_cents,quantity,line_amount,"
            "line_amount_cents\r");
  std::filesystem::remove(store.file(kSalesFileName));
  EXPECT_EQ(runWithoutTerminal(store, {"export"}), 1);
  EXPECT_EQ(store.read("stderr.txt"), "tesselink: QZSALES.DAT file not found.\n");
  EXPECT_EQ(store.read("stdout.txt"), "");
}

}  // namespace
}  // namespace tesselink
