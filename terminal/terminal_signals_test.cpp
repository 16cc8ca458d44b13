#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "terminal/terminal_backend.h"
#include "testing/pseudo_terminal.h"

namespace tesselink {
namespace {

using testing::Pty;

bool isCooked(int fd) {
  termios modes{};
  return tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO);
}

struct EndingSignal {
  int number;
  std::string name;
};

// Every signal whose default action on Linux ends the program, by ending it
// or by dumping core (signal(7)); the real-time signals end it too.
std::vector<EndingSignal> endingSignals() {
  // clang-format off
  std::vector<EndingSignal> signals = {
      {SIGHUP, "HUP"},   {SIGINT, "INT"},   {SIGQUIT, "QUIT"},     {SIGILL, "ILL"},
      {SIGTRAP, "TRAP"}, {SIGABRT, "ABRT"}, {SIGBUS, "BUS"},       {SIGFPE, "FPE"},
      {SIGUSR1, "USR1"}, {SIGSEGV, "SEGV"}, {SIGUSR2, "USR2"},     {SIGPIPE, "PIPE"},
      {SIGALRM, "ALRM"}, {SIGTERM, "TERM"}, {SIGSTKFLT, "STKFLT"}, {SIGXCPU, "XCPU"},
      {SIGXFSZ, "XFSZ"}, {SIGPROF, "PROF"}, {SIGVTALRM, "VTALRM"}, {SIGIO, "IO"},
      {SIGPWR, "PWR"},   {SIGSYS, "SYS"},
  };
  // clang-format on
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    signals.push_back({number, "RTMIN+" + std::to_string(number - SIGRTMIN)});
  }
  return signals;
}

// Whether a real-time signal raised here arrives. On Linux every one does;
// qemu's user-mode emulator, which runs the arm64 build's tests, has host
// signals for all but the last two and drops those, for every program.
bool arrives(int realTimeSignal) {
  sigset_t only;
  sigset_t previousMask;
  sigemptyset(&only);
  sigaddset(&only, realTimeSignal);
  if (sigprocmask(SIG_BLOCK, &only, &previousMask) != 0) return false;
  raise(realTimeSignal);
  const timespec noWait{0, 0};
  const bool arrived = sigtimedwait(&only, nullptr, &noWait) == realTimeSignal;
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  return arrived;
}

// The ending signals a test can send here: all of them, save real-time
// signals that cannot arrive (named on standard error).
std::vector<EndingSignal> sendableEndingSignals() {
  std::vector<EndingSignal> sendable;
  for (const EndingSignal& ending : endingSignals()) {
    if (ending.number < SIGRTMIN || arrives(ending.number)) {
      sendable.push_back(ending);
    } else {
      std::cerr << "SIG" << ending.name << " never arrives on this system; left out\n";
    }
  }
  return sendable;
}

// Signals the program's own code raises: the kernel delivers them through an
// ignore (abort() too), so they are taken even when ignored at start.
bool raisedByTheProgram(int signalNumber) {
  return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE || signalNumber == SIGILL ||
         signalNumber == SIGTRAP || signalNumber == SIGSYS || signalNumber == SIGABRT;
}

TEST(TerminalSignals, TheTableOfEndingSignalsAccountsForEverySignal) {
  // The rest stop the program, continue it, or are ignored by default.
  const int notEnding[] = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGCONT, SIGWINCH, SIGURG};
  const std::vector<EndingSignal> ending = endingSignals();
  for (int number = 1; number <= SIGRTMAX; ++number) {
    if (number >= 32 && number < SIGRTMIN) continue;  // the C library's own, for its threads
    const auto inEnding =
        std::count_if(ending.begin(), ending.end(), [number](const EndingSignal& s) { return s.number == number; });
    const auto inOthers = std::count(std::begin(notEnding), std::end(notEnding), number);
    EXPECT_EQ(inEnding + inOthers, 1) << "signal " << number;
  }
}

TEST(TerminalSignals, RestoreBytesLeaveTheAlternateScreenOrClearWithoutOne) {
  EXPECT_EQ(composeRestoreBytes("[sgr0]", "[op]", "[clear]", "[rmcup]", "[cnorm]"), "[sgr0][op][rmcup][cnorm]");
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
  for (const EndingSignal& ending : sendableEndingSignals()) {
    const int signalNumber = ending.number;
    for (bool chained : {false, true}) {
      Pty pty;
      ASSERT_TRUE(pty.ok());
      termios cooked{};
      ASSERT_EQ(tcgetattr(pty.slave(), &cooked), 0);
      ASSERT_TRUE(isCooked(pty.slave()));
      const int status = runEndingSignal(pty, cooked, signalNumber, chained ? exitWithSeven : SIG_DFL);
      if (chained) {
        // The handler that was there before ours still gets the signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << ending.name << " status " << status;
      } else {
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signalNumber) << ending.name << " status " << status;
      }
      EXPECT_EQ(pty.output(), "RESTORED") << ending.name;
      EXPECT_TRUE(isCooked(pty.slave())) << ending.name;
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

TEST(TerminalSignals, EndingSignalsIgnoredAtStartStayIgnoredSaveThoseTheProgramRaises) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.slave(), &cooked), 0);
  for (const EndingSignal& ending : endingSignals()) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(ending.number, &ignore, &previous), 0) << ending.name;
    struct sigaction now {};
    {
      TerminalSignals signals;
      ASSERT_TRUE(signals.install(pty.slave(), cooked));
      sigaction(ending.number, nullptr, &now);
      const bool ignored = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
      EXPECT_EQ(ignored, !raisedByTheProgram(ending.number)) << ending.name;
    }
    sigaction(ending.number, nullptr, &now);
    EXPECT_TRUE(!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) << ending.name << ": ignored again";
    sigaction(ending.number, &previous, nullptr);
  }
}

// A child that runs the terminal back end on `pty` as the viewer does, with
// its screen up and waiting for a key when the parent sends it the signal.
struct SignalledBackEnd {
  int status = -1;    // as waitpid gives it
  termios whileUp{};  // the terminal's modes while the screen was up
  std::string output;
};

SignalledBackEnd signalTheBackEnd(const Pty& pty, int signalNumber) {
  SignalledBackEnd run;
  int ready[2];
  if (pipe(ready) != 0) return run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    close(ready[0]);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(signalNumber, SIG_DFL);  // neither the test runner's ignore nor a sanitizer's handler decides
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setsid();
    dup2(pty.slave(), STDIN_FILENO);
    dup2(pty.slave(), STDOUT_FILENO);
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    TerminalBackend backend;
    backend.setMouseReports(true);
    backend.present(ScreenBuffer{}, CursorState{0, 0, false});
    testing::say(ready[1], "up");
    for (;;) backend.readKey();
  }
  close(ready[1]);
  char up[2] = {};
  pollfd readyToRead{ready[0], POLLIN, 0};
  if (poll(&readyToRead, 1, 5000) == 1 && read(ready[0], up, sizeof up) == 2) {
    tcgetattr(pty.slave(), &run.whileUp);
  }
  close(ready[0]);
  kill(child, signalNumber);
  // The slave stays open here, so the output has no end: read until the
  // child is gone, and end one the signal left running after about 5 s.
  bool ended = false;
  for (int round = 0;; ++round) {
    pollfd output{pty.master(), POLLIN, 0};
    if (poll(&output, 1, ended ? 0 : 10) == 1) {
      char buffer[4096];
      const ssize_t got = read(pty.master(), buffer, sizeof buffer);
      if (got > 0) run.output.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (ended) break;
    if (round == 500) kill(child, SIGKILL);
    ended = waitpid(child, &run.status, WNOHANG) == child;
  }
  return run;
}

bool hasShellFlags(const termios& modes) {
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_iflag & ICRNL) && (modes.c_oflag & ONLCR);
}

TEST(TerminalSignals, EveryEndingSignalHandsTheBackEndsTerminalBackInItsShellModes) {
  for (const EndingSignal& ending : sendableEndingSignals()) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    termios shell{};
    ASSERT_EQ(tcgetattr(pty.slave(), &shell), 0);
    ASSERT_TRUE(hasShellFlags(shell)) << "a new pty starts cooked";
    const SignalledBackEnd run = signalTheBackEnd(pty, ending.number);
    EXPECT_FALSE(run.whileUp.c_lflag & (ICANON | ECHO)) << ending.name << ": the screen was up";
    EXPECT_FALSE(run.whileUp.c_iflag & ICRNL) << ending.name;
    EXPECT_FALSE(run.whileUp.c_oflag & ONLCR) << ending.name;

    EXPECT_EQ(WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0, ending.number)
        << ending.name << ": ended by the signal, status " << run.status;
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(after.c_lflag & ICANON) << ending.name << ": cooked mode";
    EXPECT_TRUE(after.c_lflag & ECHO) << ending.name << ": echo";
    EXPECT_TRUE(after.c_iflag & ICRNL) << ending.name << ": icrnl";
    EXPECT_TRUE(after.c_oflag & ONLCR) << ending.name << ": onlcr";
    EXPECT_EQ(after.c_iflag, shell.c_iflag) << ending.name;
    EXPECT_EQ(after.c_oflag, shell.c_oflag) << ending.name;
    EXPECT_EQ(after.c_lflag, shell.c_lflag) << ending.name;
    EXPECT_NE(run.output.find("\x1b[?1049l"), std::string::npos) << ending.name << ": the alternate screen is left";
    const std::size_t mouseOn = run.output.rfind(kMouseReportsOn);
    const std::size_t mouseOff = run.output.rfind(kMouseReportsOff);
    ASSERT_NE(mouseOn, std::string::npos) << ending.name;
    EXPECT_TRUE(mouseOff != std::string::npos && mouseOff > mouseOn) << ending.name << ": mouse reports off";
  }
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
