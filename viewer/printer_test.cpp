// The way to lp: where lp is looked for, how it is started, and a print
// job's states from start to end, driven here as the viewer's key waits
// drive them.
#include "viewer/printer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::RecordingLp;
using testing::ScratchDirectory;

// Advances `job` until it has finished, waiting on its wake-up between
// steps as a key wait would.
void runToEnd(PrintJob& job) {
  while (!job.finished()) {
    WakeUp wakeUp;
    job.addWakeUp(wakeUp);
    std::vector<pollfd> watched;
    for (const WakeUp::Descriptor& d : wakeUp.descriptors) {
      watched.push_back({d.fd, static_cast<short>(d.writable ? POLLOUT : POLLIN), 0});
    }
    ::poll(watched.data(), watched.size(), wakeUp.timeoutMs);
    job.advance();
  }
}

// Runs `body` in a child process and returns how the child ended: its exit
// status, or 128 plus the signal that ended it.
int inChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether posix_spawn of `program` fails, as it does on Linux for a file
// that cannot be executed; the child it may have started is reaped.
bool spawnTellsAFailedExec(const std::string& program) {
  pid_t child = 0;
  char name[] = "probe";
  char* const argv[] = {name, nullptr};
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, nullptr) != 0) return true;
  ::waitpid(child, nullptr, 0);
  return false;
}

// A page far larger than a pipe holds.
const std::string kLargePage(4 << 20, 'x');

TEST(FindLp, TakesOnlyAbsoluteEntriesThatHoldAnExecutableLp) {
  ScratchDirectory directory;
  const std::string here = directory.path().string();
  for (const char* sub : {"bin", "plain", "dir", "good"}) std::filesystem::create_directory(here + "/" + sub);
  const auto script = [](const std::string& name, mode_t mode) {
    testing::writeFile(name, "#!/bin/sh\nexit 0\n");
    ::chmod(name.c_str(), mode);
  };
  script(here + "/lp", 0755);                           // in the current directory: the store's
  script(here + "/bin/lp", 0755);                       // reached only through the relative entry "bin"
  script(here + "/plain/lp", 0644);                     // not executable
  std::filesystem::create_directory(here + "/dir/lp");  // a directory
  script(here + "/good/lp", 0755);
  struct Case {
    std::string path;
    std::string expected;
    std::string notExecutable = "";  // told when no lp is found
  };
  const Case cases[] = {
      {here + "/good", here + "/good/lp"},
      {here + "/good/", here + "/good/lp"},
      {":" + here + "/good", here + "/good/lp"},
      {"", ""},
      {":", ""},
      {".", ""},
      {"./", ""},
      {"bin", ""},
      {"::.:bin", ""},
      {here + "/plain:" + here + "/dir:" + here + "/missing", "", here + "/plain/lp"},
      {here + "/dir:" + here + "/plain/:" + here + "/plain", "", here + "/plain/lp"},
      {here + "/plain:" + here + "/dir:.:bin::" + here + "/good", here + "/good/lp"},
  };
  for (const Case& c : cases) {
    const Result<std::string> found = findLp(c.path.c_str());
    EXPECT_EQ(found.isOk() ? *found : "", c.expected) << "PATH=" << c.path;
    if (found) continue;
    EXPECT_EQ(found.status().code(), StatusCode::kMissing) << "PATH=" << c.path;
    EXPECT_EQ(found.status().message(),
              c.notExecutable.empty() ? "lp was not found" : "lp is not executable (" + c.notExecutable + ")")
        << "PATH=" << c.path;
  }
  // An unset PATH searches the system's default, which is absolute.
  const Result<std::string> fallback = findLp(nullptr);
  EXPECT_TRUE(!fallback || fallback->front() == '/') << (fallback ? *fallback : fallback.status().message());
}

TEST(PrintJob, LpStartsInASessionOfItsOwnWithoutATerminal) {
  RecordingLp printer;
  printer.replaceScript(
      "read -r stat < /proc/$$/stat\n"
      "set -- ${stat#*) }\n"  // the fields after the name: state, ppid, pgrp, session
      "echo \"$$ $3 $4\" > \"$dir/ids\"\n"
      "if ( : > /dev/tty ) 2>/dev/null; then echo tty; else echo none; fi > \"$dir/tty\"\n"
      // Read by the shell itself: a grep would read it while the shell
      // forks grep, with every signal blocked around the fork.
      "while read -r line; do case $line in SigBlk*|SigIgn*) printf '%s\\n' \"$line\";; esac; done \\\n"
      "  < /proc/$$/status > \"$dir/signals\"\n"
      "cat > \"$dir/page0\"\n");
  const int ended = inChild([&] {
    // Whatever the viewer has set for itself, lp gets SIGPIPE at its
    // default and no signal blocked.
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    PrintJob job("page", std::getenv("PATH"));
    runToEnd(job);
    const std::string ids = testing::readFile(printer.directory() + "/ids").value_or("");
    const std::string expected = std::to_string(job.process()) + " " + std::to_string(job.process()) + " " +
                                 std::to_string(job.process()) + "\n";
    return job.printed() && ids == expected ? 0 : 1;
  });
  EXPECT_EQ(ended, 0) << "lp leads its own session and process group: "
                      << testing::readFile(printer.directory() + "/ids").value_or("(none)");
  EXPECT_EQ(testing::readFile(printer.directory() + "/tty"), "none\n") << "lp has no controlling terminal";
  // /proc gives each set as hexadecimal, signal n as bit n - 1.
  const std::string signals = testing::readFile(printer.directory() + "/signals").value_or("");
  const std::size_t blocked = signals.find("SigBlk:\t");
  const std::size_t ignored = signals.find("SigIgn:\t");
  ASSERT_NE(blocked, std::string::npos) << signals;
  ASSERT_NE(ignored, std::string::npos) << signals;
#if !defined(TESSELINK_TESTS_EMULATED)
  // Under qemu's user mode lp is a host program started while qemu itself
  // holds the host's signals blocked, which says nothing of the mask the
  // viewer asked for; only a native run can tell.
  EXPECT_EQ(std::stoull(signals.substr(blocked + 8, 16), nullptr, 16), 0u) << "no signal blocked";
#endif
  EXPECT_EQ(std::stoull(signals.substr(ignored + 8, 16), nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u)
      << "SIGPIPE at its default";
  EXPECT_EQ(printer.pages(), std::vector<std::string>{"page"});
}

TEST(PrintJob, EveryWayLpEndsIsTold) {
  struct Case {
    const char* what;
    const char* script;  // empty: no lp at all
    std::string page;
    const char* failure;  // "" for a print that went through
  };
  const Case cases[] = {
      {"lp reads the page and ends with 0", "cat >/dev/null\n", "page", ""},
      {"no lp", nullptr, "page", "The invoice was not printed: lp was not found."},
      {"lp ends with 1", "cat >/dev/null\nexit 1\n", "page", "The invoice was not printed: lp ended with status 1."},
      {"lp is killed", "kill -KILL $$\n", "page", "The invoice was not printed: lp ended with signal 9 (SIGKILL)."},
      {"lp closes its input and ends with 0", "exec 0<&-\nexit 0\n", kLargePage,
       "The invoice was not printed: lp stopped reading before the end of the page."},
      {"lp closes its input and fails", "exec 0<&-\nsleep 0.2\nexit 3\n", kLargePage,
       "The invoice was not printed: lp ended with status 3."},
  };
  for (const Case& c : cases) {
    RecordingLp printer(c.script != nullptr);
    if (c.script != nullptr) printer.replaceScript(c.script);
    PrintJob job(c.page, std::getenv("PATH"));
    runToEnd(job);
    EXPECT_EQ(job.printed(), std::string(c.failure).empty()) << c.what;
    EXPECT_EQ(job.failureText(), c.failure) << c.what;
    EXPECT_EQ(job.state(), c.script != nullptr ? PrintJob::State::kEnded : PrintJob::State::kNotStarted) << c.what;
  }
  // A file named lp that is no program counts as not started, with the
  // reason. Where posix_spawn cannot tell a failed exec (an emulator such as
  // qemu's user mode runs the child as a plain fork), the child's exit with
  // 127 tells it instead.
  RecordingLp printer;
  testing::writeFile(printer.directory() + "/lp", std::string("\x7f"
                                                              "ELF garbage",
                                                              12));
  PrintJob job("page", std::getenv("PATH"));
  if (spawnTellsAFailedExec(printer.directory() + "/lp")) {
    EXPECT_EQ(job.state(), PrintJob::State::kNotStarted);
    EXPECT_EQ(job.failureText(), "The invoice was not printed: lp could not be started (Exec format error).");
  } else {
    runToEnd(job);
    EXPECT_EQ(job.failureText(), "The invoice was not printed: lp ended with status 127.");
  }
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "every lp has been reaped";
  EXPECT_EQ(errno, ECHILD);
}

// An lp that is there but may not be executed is told as such, by name,
// not as missing.
TEST(PrintJob, AnLpThatMayNotBeExecutedIsToldByName) {
  // No execute bit at all: even root may not run it.
  RecordingLp printer;
  const std::string lp = printer.directory() + "/lp";
  ASSERT_EQ(::chmod(lp.c_str(), 0644), 0);
  PrintJob job("page", printer.directory().c_str());
  EXPECT_EQ(job.state(), PrintJob::State::kNotStarted);
  EXPECT_EQ(job.failureText(), "The invoice was not printed: lp is not executable (" + lp + ").");
  EXPECT_EQ(printer.pages(), std::vector<std::string>{});
}

TEST(PrintJob, StartsWithoutWaitingAndFeedsTheRestAsLpReads) {
  RecordingLp printer;
  // lp waits for the gate before it reads anything.
  printer.replaceScript("while [ ! -e \"$dir/gate\" ]; do sleep 0.01; done\ncat > \"$dir/page0\"\n");
  PrintJob job(kLargePage, std::getenv("PATH"));
  // The constructor returned with only what the pipe holds written.
  EXPECT_EQ(job.state(), PrintJob::State::kFeeding);
  EXPECT_GT(job.bytesWritten(), 0u);
  EXPECT_LT(job.bytesWritten(), kLargePage.size());
  WakeUp wakeUp;
  job.addWakeUp(wakeUp);
  ASSERT_EQ(wakeUp.descriptors.size(), 2u) << "the pipe to write to and lp's end";
  EXPECT_TRUE(wakeUp.descriptors[0].writable);
  EXPECT_FALSE(wakeUp.descriptors[1].writable);
  // Nothing can be done until lp reads: advance() returns at once.
  const std::size_t before = job.bytesWritten();
  job.advance();
  EXPECT_EQ(job.bytesWritten(), before);
  EXPECT_EQ(job.state(), PrintJob::State::kFeeding);

  testing::writeFile(printer.directory() + "/gate", "");
  runToEnd(job);
  EXPECT_TRUE(job.printed());
  EXPECT_EQ(job.bytesWritten(), kLargePage.size());
  EXPECT_EQ(printer.pages(), std::vector<std::string>{kLargePage});
  WakeUp none;
  job.addWakeUp(none);
  EXPECT_TRUE(none.waitsForKeysOnly()) << "a finished job waits for nothing";
}

TEST(PrintJob, WhenLpHasThePageItWaitsOnlyForItsEnd) {
  RecordingLp printer;
  printer.replaceScript("cat > \"$dir/page0\"\nwhile [ ! -e \"$dir/gate\" ]; do sleep 0.01; done\n");
  PrintJob job("a short page", std::getenv("PATH"));
  EXPECT_EQ(job.state(), PrintJob::State::kRunning) << "the page fitted into the pipe at once";
  WakeUp wakeUp;
  job.addWakeUp(wakeUp);
  ASSERT_EQ(wakeUp.descriptors.size(), 1u);
  EXPECT_FALSE(wakeUp.descriptors[0].writable);
  testing::writeFile(printer.directory() + "/gate", "");
  runToEnd(job);
  EXPECT_TRUE(job.printed());
  EXPECT_EQ(printer.pages(), std::vector<std::string>{"a short page"});
}

TEST(PrintJob, LettingGoEndsAnLpThatHasNotTheWholePageAndLeavesOneThatHas) {
  RecordingLp printer;
  printer.replaceScript("exec sleep 1000\n");
  for (const bool whole : {false, true}) {
    PrintJob job(whole ? std::string("page") : kLargePage, std::getenv("PATH"));
    const pid_t lp = job.process();
    job.letGo();
    int status = 0;
    if (whole) {
      EXPECT_EQ(job.state(), PrintJob::State::kRunning);
      EXPECT_EQ(::waitpid(lp, &status, WNOHANG), 0) << "lp goes on with its page";
      ::kill(lp, SIGKILL);
    }
    if (job.state() == PrintJob::State::kEnded) {
      // lp ended at once on SIGTERM, and letting go reaped it.
      EXPECT_FALSE(whole);
      EXPECT_EQ(job.failureText(), "The invoice was not printed: lp ended with signal 15 (SIGTERM).")
          << "a page cut short is never printed";
      continue;
    }
    ASSERT_EQ(::waitpid(lp, &status, 0), lp);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), whole ? SIGKILL : SIGTERM) << "a page cut short is never printed";
  }
}

TEST(PrintJob, LpThatStopsReadingNeverEndsTheProgram) {
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"lp ends at once", "exit 0\n"},
      {"lp closes its input and fails", "exec 0<&-\nsleep 0.2\nexit 3\n"},
  };
  for (const Case& c : cases) {
    RecordingLp printer;
    printer.replaceScript(c.script);
    const int ended = inChild([&] {
      ::signal(SIGPIPE, SIG_DFL);
      PrintJob job(kLargePage, std::getenv("PATH"));
      runToEnd(job);
      // SIGPIPE is back at its default after the writes.
      struct sigaction now {};
      sigaction(SIGPIPE, nullptr, &now);
      return !job.printed() && now.sa_handler == SIG_DFL ? 0 : 1;
    });
    EXPECT_EQ(ended, 0) << c.what;
  }
}

TEST(PrintJob, PageGoesThroughUnchangedAndTheChildIsReaped) {
  RecordingLp printer;
  std::string page;
  for (int byte = 0; byte < 256; ++byte) page += static_cast<char>(byte);
  page += "\r\n\n\x0C";
  PrintJob job(page, std::getenv("PATH"));
  runToEnd(job);
  EXPECT_TRUE(job.printed());
  ASSERT_EQ(printer.pages().size(), 1u);
  EXPECT_EQ(printer.pages()[0], page);
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child is left behind";
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace tesselink
