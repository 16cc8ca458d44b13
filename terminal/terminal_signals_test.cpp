#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/pseudo_terminal.h"

namespace tesselink {
namespace {

using testing::Pty;

bool isCooked(int fd) {
  termios modes{};
  return tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO);
}

TEST(TerminalSignals, RestoreBytesLeaveTheAlternateScreenOrClearWithoutOne) {
  EXPECT_EQ(composeRestoreBytes("[sgr0]", "[op]", "[clear]", "[rmcup]", "[cnorm]"),
            "[sgr0][op][rmcup][cnorm]");
  EXPECT_EQ(composeRestoreBytes("[sgr0]", "", "[clear]", "", "[cnorm]"), "[sgr0][clear][cnorm]");
}

// What a child does with its terminal, then `signalNumber`, with
// `previous` as the disposition the signal had before install().
int runEndingSignal(const Pty& pty, const termios& cooked, int signalNumber, void (*previous)(int)) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(signalNumber, previous);  // a sanitizer's own handler must not decide
    TerminalSignals signals;
    if (!signals.install(pty.slave(), cooked)) _exit(2);
    signals.setRestoreBytes("RESTORED");
    termios raw = cooked;
    cfmakeraw(&raw);
    tcsetattr(pty.slave(), TCSANOW, &raw);
    raise(signalNumber);
    _exit(3);  // the signal must not return here
  }
  int status = 0;
  return waitpid(child, &status, 0) == child ? status : -1;
}

void exitWithSeven(int) { _exit(7); }

TEST(TerminalSignals, EndingSignalsRestoreTheTerminalThenEndTheProgram) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    for (bool chained : {false, true}) {
      Pty pty;
      ASSERT_TRUE(pty.ok());
      termios cooked{};
      ASSERT_EQ(tcgetattr(pty.slave(), &cooked), 0);
      ASSERT_TRUE(isCooked(pty.slave()));
      const int status = runEndingSignal(pty, cooked, signalNumber, chained ? exitWithSeven : SIG_DFL);
      if (chained) {
        // The handler that was there before ours still gets the signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "signal " << signalNumber << " status " << status;
      } else {
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signalNumber) << "status " << status;
      }
      EXPECT_EQ(pty.output(), "RESTORED") << "signal " << signalNumber;
      EXPECT_TRUE(isCooked(pty.slave())) << "signal " << signalNumber;
    }
  }
}

TEST(TerminalSignals, ExitWithoutUninstallingRestoresTheTerminal) {
  for (bool uninstallFirst : {false, true}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    termios cooked{};
    ASSERT_EQ(tcgetattr(pty.slave(), &cooked), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      static TerminalSignals signals;  // lives on past exit(), like a leaked owner
      if (!signals.install(pty.slave(), cooked)) _exit(2);
      signals.setRestoreBytes("RESTORED");
      termios raw = cooked;
      cfmakeraw(&raw);
      tcsetattr(pty.slave(), TCSANOW, &raw);
      if (uninstallFirst) {
        signals.uninstall();
        if (write(pty.slave(), "CLOSED", 6) != 6) _exit(4);
      }
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // After an orderly uninstall the owner has restored the terminal itself.
    EXPECT_EQ(pty.output(), uninstallFirst ? "CLOSED" : "RESTORED");
    EXPECT_EQ(isCooked(pty.slave()), !uninstallFirst);
  }
}

TEST(TerminalSignals, ResizeSuspendAndContinueAreNotedForTheKeyWait) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.slave(), &cooked), 0);
  TerminalSignals signals;
  ASSERT_TRUE(signals.install(pty.slave(), cooked));

  TerminalSignals second;
  EXPECT_FALSE(second.install(pty.slave(), cooked)) << "only one may own the handlers";

  pollfd wake{signals.wakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 0);
  raise(SIGWINCH);
  raise(SIGTSTP);  // caught: the process goes on
  EXPECT_EQ(poll(&wake, 1, 0), 1);
  TerminalSignals::Events events = signals.takeEvents();
  EXPECT_TRUE(events.resized);
  EXPECT_TRUE(events.suspendRequested);
  EXPECT_FALSE(events.continued);
  EXPECT_EQ(poll(&wake, 1, 0), 0);

  raise(SIGCONT);
  events = signals.takeEvents();
  EXPECT_FALSE(events.resized);
  EXPECT_TRUE(events.continued);

  signals.uninstall();
  struct sigaction now {};
  sigaction(SIGWINCH, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  EXPECT_TRUE(second.install(pty.slave(), cooked)) << "free again after uninstall";
}

TEST(TerminalSignals, SignalsIgnoredAtStartStayIgnored) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.slave(), &cooked), 0);
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGHUP, &ignore, &previous);
  {
    TerminalSignals signals;
    ASSERT_TRUE(signals.install(pty.slave(), cooked));
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_DFL);
  }
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "the destructor uninstalls";
  sigaction(SIGHUP, &previous, nullptr);
}

TEST(TerminalSignals, StopProcessStopsUntilContinued) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.slave(), &cooked), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own, with its parent outside it, is not
    // orphaned, so the kernel lets SIGTSTP stop it wherever the test runs.
    setpgid(0, 0);
    TerminalSignals signals;
    if (!signals.install(pty.slave(), cooked)) _exit(2);
    if (write(report[1], "a", 1) != 1) _exit(4);
    signals.stopProcess();
    if (write(report[1], "b", 1) != 1) _exit(4);
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WIFSTOPPED(status) ? WSTOPSIG(status) : 0, SIGTSTP);
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  char got[4] = {};
  EXPECT_EQ(read(report[0], got, sizeof got), 2);
  EXPECT_STREQ(got, "ab");
  close(report[0]);
}

}  // namespace
}  // namespace tesselink
