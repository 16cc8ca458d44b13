// Printing in a real terminal, with every kind of lp a machine may have:
// one that never ends, one that never reads, one that reads a byte every
// 10 ms, one that fails, one that writes to /dev/tty (as CUPS' lp does when
// it asks for a password), and none at all. Whatever lp does, PgDn right
// after F2 shows the next invoice, Ctrl-Z and fg work while it prints, the
// screen stays exactly the viewer's, a print that fails is told in a window
// that any key closes, no ended lp is left a zombie, and Esc leaves with 0.
//
// The viewer runs under an interactive bash in a private tmux server, so
// that Ctrl-Z stops it as a job and fg brings it back.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "testing/built_program.h"
#include "testing/store_files.h"
#include "testing/tmux_session.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

using testing::TmuxSession;

// The viewer's command line with its first word (the emulator's, in a
// cross build) as a full file name: the viewer runs with a PATH of the
// printer's directory alone, in which the shell would not find it.
std::string viewerCommand() {
  std::vector<std::string> words = testing::builtProgramWords(TESSELINK_BINARY);
  if (words[0].find('/') == std::string::npos) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string directory; std::getline(path, directory, ':');) {
      const std::string candidate = directory + "/" + words[0];
      if (!directory.empty() && directory[0] == '/' && ::access(candidate.c_str(), X_OK) == 0) {
        words[0] = candidate;
        break;
      }
    }
  }
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += testing::shellQuoted(word);
  }
  return line;
}

const std::string kViewer = viewerCommand();

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The rows of a capture, one string each.
std::vector<std::string> rowsOf(const std::string& capture) {
  std::vector<std::string> rows;
  std::istringstream lines(capture);
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  return rows;
}

// A /proc file's text; empty when the process has gone, even in the middle
// of the read (which the streams of the library would throw for).
std::string procText(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// The state letter of process `pid` from /proc ('Z' for a zombie), or 0
// when there is no such process.
char processState(pid_t pid) {
  const std::string text = procText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// The zombies among the children of `parent`.
std::vector<pid_t> zombieChildren(pid_t parent) {
  std::vector<pid_t> zombies;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string text = procText((entry.path() / "stat").string());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent && state == 'Z') zombies.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return zombies;
}

// The numbers, one a line, in `path`.
std::vector<pid_t> pidsIn(const std::string& path) {
  std::vector<pid_t> pids;
  std::ifstream in(path);
  for (long pid; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

struct Lp {
  const char* name;  // the test's
  const char* what;
  const char* body;     // the script after its first lines; null: no lp at all
  const char* message;  // what the window says; null for an lp that prints
};

void PrintTo(const Lp& lp, std::ostream* out) { *out << lp.what; }

// Each lp notes its own process and the viewer's, and has the usual PATH
// (the viewer's PATH holds only its directory).
const Lp kLps[] = {
    {"NeverExits", "never exits", "cat >/dev/null\nexec sleep 1000\n", nullptr},
    {"NeverReads", "never reads", "exec sleep 1000\n", nullptr},
    {"ReadsAByteEvery10Ms", "reads a byte every 10 ms",
     "exec python3 -c 'import sys, time\nwhile sys.stdin.buffer.read(1): time.sleep(0.01)'\n", nullptr},
    {"Exits1", "exits 1", "cat >/dev/null\nexit 1\n", "The invoice was not printed: lp ended with status 1."},
    {"WritesToDevTty", "writes to /dev/tty",
     "echo 'Password for operator on localhost? garbled' >/dev/tty\ncat >/dev/null\n", nullptr},
    {"Missing", "missing", nullptr, "The invoice was not printed: lp was not found."},
};

class PrintTerminal : public ::testing::TestWithParam<Lp> {};

TEST_P(PrintTerminal, NoLpHoldsUpTheViewerOrTouchesItsScreen) {
  const Lp& lp = GetParam();
  testing::ScratchDirectory scratch;
  const std::string place = std::filesystem::current_path().string();
  const std::string store = place + "/store";
  const Status written = demo::writeDemoStore(demo::buildDemoStore(), store);
  ASSERT_TRUE(written) << written.text();

  {
    SCOPED_TRACE(lp.what);
    const std::string printer = place + "/printer";
    std::filesystem::create_directory(printer);
    if (lp.body != nullptr) {
      std::ofstream(printer + "/lp") << "#!/bin/sh\nPATH=/usr/bin:/bin\ndir=$(dirname \"$0\")\n"
                                        "echo $$ >> \"$dir/pids\"\necho $PPID > \"$dir/viewer\"\n"
                                     << lp.body;
      ::chmod((printer + "/lp").c_str(), 0755);
    }
    TmuxSession tmux(store, "exec bash --norc --noprofile -i");
    tmux.tmux({"send-keys", "-t", "e2e", "-l", "PATH=" + testing::shellQuoted(printer) + " " + kViewer});
    tmux.sendKeys("Enter");
    ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
    ASSERT_TRUE(tmux.waitForText("Subtotal:     680.15")) << tmux.screen();
    const std::string first = tmux.screen();

    tmux.sendKeys("F2");
    if (lp.message != nullptr) {
      // Told in a window over the list; any key closes it and gives the
      // screen back as it was.
      ASSERT_TRUE(tmux.waitForText(lp.message)) << tmux.screen();
      const std::vector<std::string> told = rowsOf(tmux.screen());
      const std::vector<std::string> before = rowsOf(first);
      ASSERT_EQ(told.size(), before.size());
      for (std::size_t row = 0; row < told.size(); ++row) {
        if (row < 10 || row > 14) {
          EXPECT_EQ(told[row], before[row]) << "row " << row << " outside the window";
        }
      }
      EXPECT_TRUE(contains(tmux.screen(), "Press any key.")) << tmux.screen();
      tmux.sendKeys("x");
      ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return !contains(s, lp.message); })) << tmux.screen();
      EXPECT_EQ(tmux.screen(), first);
    }
    // PgDn right after F2 shows the next invoice, whatever lp is doing.
    tmux.sendKeys("PageDown");
    ASSERT_TRUE(tmux.waitForText("INVOICE #:    10002")) << tmux.screen();
    tmux.sendKeys("PageUp");
    ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
    ASSERT_TRUE(tmux.waitForText("Subtotal:     680.15")) << tmux.screen();
    EXPECT_EQ(tmux.screen(), first) << "the screen is the viewer's alone";

    // Ctrl-Z while a print is under way, then fg.
    if (lp.message == nullptr) {
      tmux.sendKeys("F2");
    }
    tmux.sendKeys("C-z");
    ASSERT_TRUE(tmux.waitForText("Stopped")) << tmux.screen();
    tmux.tmux({"send-keys", "-t", "e2e", "-l", "fg"});
    tmux.sendKeys("Enter");
    ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return s == first; })) << tmux.screen();

    // Every lp that has ended is reaped while the viewer runs.
    const std::vector<pid_t> viewer = pidsIn(printer + "/viewer");
    if (lp.body != nullptr) {
      ASSERT_EQ(viewer.size(), 1u);
      // One that ended while the viewer was stopped is reaped at its next
      // key wait, as soon as it runs again.
      EXPECT_TRUE(tmux.waitFor([&](const std::string&) { return zombieChildren(viewer[0]).empty(); }))
          << "the viewer leaves an ended lp a zombie";
    }

    // fg gives the job's own status once it ends.
    tmux.sendKeys("Escape");
    ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return !contains(s, "INVOICE #:"); })) << tmux.screen();
    tmux.tmux({"send-keys", "-t", "e2e", "-l", "echo EXIT=$?"});
    tmux.sendKeys("Enter");
    ASSERT_TRUE(tmux.waitForText("\nEXIT=")) << tmux.screen();
    EXPECT_TRUE(contains(tmux.screen(), "\nEXIT=0\n")) << tmux.screen();
    // After the session no lp is a zombie: each has ended and been reaped,
    // or still works in its own session (ended here).
    for (const pid_t pid : pidsIn(printer + "/pids")) {
      EXPECT_NE(processState(pid), 'Z') << "lp " << pid;
      ::kill(pid, SIGKILL);
    }
  }
}

// The viewer's --print-encoding chooses how F2 writes the store's texts:
// the demo's first customer, Zoë, in UTF-8 by default and as the code
// page's 0x89 with cp437.
TEST(PrintTerminal, PrintEncodingChoosesHowF2WritesTheStoresTexts) {
  testing::ScratchDirectory scratch;
  const std::string place = std::filesystem::current_path().string();
  const std::string store = place + "/store";
  const Status written = demo::writeDemoStore(demo::buildDemoStore(), store);
  ASSERT_TRUE(written) << written.text();
  const std::string printer = place + "/printer";
  std::filesystem::create_directory(printer);
  std::ofstream(printer + "/lp")
      << "#!/bin/sh\n/bin/cat > \"$(/usr/bin/dirname \"$0\")/page.part\"\n"
         "/bin/mv \"$(/usr/bin/dirname \"$0\")/page.part\" \"$(/usr/bin/dirname \"$0\")/page\"\n";
  ::chmod((printer + "/lp").c_str(), 0755);
  struct Case {
    const char* option;
    std::string name;
  };
  const Case cases[] = {{"", "Name:             Zo\xC3\xAB Davis\r\n"},
                        {" --print-encoding=utf-8", "Name:             Zo\xC3\xAB Davis\r\n"},
                        {" --print-encoding cp437", "Name:             Zo\x89 Davis\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::filesystem::remove(printer + "/page");
    TmuxSession tmux(store,
                     "PATH=" + testing::shellQuoted(printer) + " " + kViewer + c.option + "; echo EXIT=$?; sleep 600");
    ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
    tmux.sendKeys("F2");
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return std::filesystem::exists(printer + "/page"); }));
    EXPECT_TRUE(contains(testing::readFile(printer + "/page").value_or(""), c.name));
    tmux.sendKeys("Escape");
    ASSERT_TRUE(tmux.waitForText("EXIT=")) << tmux.screen();
    EXPECT_TRUE(contains(tmux.screen(), "EXIT=0")) << tmux.screen();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLp, PrintTerminal, ::testing::ValuesIn(kLps),
                         [](const ::testing::TestParamInfo<Lp>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tesselink
