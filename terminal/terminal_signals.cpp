/*
 * Gives the terminal back when a signal or exit() ends the program, and turns resize, suspend and
 * continue signals into events that ordinary code can pick up. install() fills a State, publishes
 * it in a process-wide pointer and then swaps the handlers in, so a handler finds its data ready.
 * An ending signal writes the restore bytes, sets the shell's modes and goes on to the saved
 * disposition. A wake signal sets a bit and writes to a pipe, which the owner watches through
 * wakeFd() and empties with takeEvents().
 */
#include "terminal/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/ending_signals.h"
#include "base/write_all.h"

namespace tesselink {

namespace {

constexpr int kEventResized = 1, kEventSuspend = 2, kEventContinued = 4;

constexpr std::array<int, 3> kWakeSignals = {SIGWINCH, SIGTSTP, SIGCONT};

constexpr std::size_t kAlternateStackBytes = 64 * 1024;

}  // namespace

struct TerminalSignals::State {
  int terminalFd = -1;
  termios shellModes{};
  std::array<char, kMaxRestoreBytes> restoreBytes{};
  std::atomic<std::size_t> restoreLength{0};
  // Cleared by install() alone, so an ending signal and the exit hook restore the terminal once
  // between them.
  std::atomic<bool> restored{false};
  int wakeRead = -1;
  int wakeWrite = -1;
  std::atomic<int> events{0};

  struct Saved {
    int signalNumber;
    struct sigaction previous;
  };
  std::array<Saved, kMaxEndingSignals + kWakeSignals.size()> saved{};
  std::atomic<std::size_t> savedCount{0};  // entries of `saved` the handlers may read
  bool stopIsOurs = false;

  std::unique_ptr<char[]> alternateStack;
  stack_t previousStack{};
  bool stackSet = false;
};

namespace {

// The process-wide slot the handlers read (see the header).
std::atomic<TerminalSignals::State*> activeState{nullptr};
// A handler may interrupt the code it shares these with; an atomic built on a lock could then wait
// for ever.
static_assert(std::atomic<TerminalSignals::State*>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// The same restore for a program that leaves through exit() while still
// installed, registered once per process.
std::atomic<bool> exitHookRegistered{false};

void restoreTerminal(TerminalSignals::State& state) {
  if (state.restored.exchange(true)) return;
  (void)writeAll(state.terminalFd, state.restoreBytes.data(), state.restoreLength.load(std::memory_order_acquire));
  tcsetattr(state.terminalFd, TCSANOW, &state.shellModes);
}

extern "C" void restoreAtExit() {
  if (TerminalSignals::State* state = activeState.load(std::memory_order_acquire)) {
    restoreTerminal(*state);
  }
}

extern "C" void onEndingSignal(int signalNumber, siginfo_t* info, void*) {
  TerminalSignals::State* state = activeState.load(std::memory_order_acquire);
  struct sigaction next {};
  next.sa_handler = SIG_DFL;
  sigemptyset(&next.sa_mask);
  if (state != nullptr) {
    restoreTerminal(*state);
    // Hand the signal on to whoever had it before: the default action in
    // the viewer, a sanitizer's crash report in a test build.
    const std::size_t count = state->savedCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
      if (state->saved[i].signalNumber == signalNumber) next = state->saved[i].previous;
    }
    // A signal taken in spite of an ignore has SIG_IGN saved, and raising it under that would be
    // lost, so the default ends the program instead. The flag is tested first because sa_handler
    // and sa_sigaction may share storage.
    if (!(next.sa_flags & SA_SIGINFO) && next.sa_handler == SIG_IGN) next.sa_handler = SIG_DFL;
  }
  // Must come before the raise: the blocked signal is delivered when this handler returns, to the
  // disposition then in place. A SIGSEGV sent with kill() has si_code 0, so it is raised again,
  // unlike a real fault.
  sigaction(signalNumber, &next, nullptr);
  // A fault raised by the processor comes back by itself when the faulting
  // instruction runs again; any other signal is raised anew. Either way it
  // stays blocked until this handler returns.
  if (!(isProcessorFault(signalNumber) && info != nullptr && info->si_code > 0)) raise(signalNumber);
}

extern "C" void onWakeSignal(int signalNumber) {
  // The interrupted code may be about to read errno, which write() can change.
  const int savedErrno = errno;
  TerminalSignals::State* state = activeState.load(std::memory_order_acquire);
  if (state != nullptr) {
    const int event = signalNumber == SIGWINCH  ? kEventResized
                      : signalNumber == SIGTSTP ? kEventSuspend
                                                : kEventContinued;
    // The bit goes in before the byte, so a reader woken by the pipe finds the event.
    state->events.fetch_or(event);
    const char byte = 1;
    const ssize_t ignored = write(state->wakeWrite, &byte, 1);  // a full pipe is awake already
    (void)ignored;
  }
  errno = savedErrno;
}

bool makeWakePipe(int& readEnd, int& writeEnd) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  for (int fd : fds) {
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the draining loop in
    // takeEvents() stops at an empty one.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  readEnd = fds[0];
  writeEnd = fds[1];
  return true;
}

}  // namespace

std::string composeRestoreBytes(std::string_view resetAttributes, std::string_view resetColours,
                                std::string_view clearScreen, std::string_view leaveAlternateScreen,
                                std::string_view showCursor) {
  std::string bytes;
  bytes += resetAttributes;
  bytes += resetColours;
  // Colours are already reset here, so a terminal that erases with the current background clears
  // to its default.
  if (leaveAlternateScreen.empty()) bytes += clearScreen;
  bytes += leaveAlternateScreen;
  bytes += showCursor;
  return bytes;
}

TerminalSignals::TerminalSignals() : state_(std::make_unique<State>()) {}

TerminalSignals::~TerminalSignals() { uninstall(); }

bool TerminalSignals::install(int terminalFd, const termios& shellModes) {
  // A repeated call keeps the first descriptor and modes.
  if (installed_) return true;
  State& state = *state_;
  state.terminalFd = terminalFd;
  state.shellModes = shellModes;
  state.restored = false;
  state.events = 0;
  state.savedCount = 0;
  state.stopIsOurs = false;
  if (!makeWakePipe(state.wakeRead, state.wakeWrite)) return false;
  State* expected = nullptr;
  // Claims the slot only if it is empty; the loser closes its pipe and has touched no disposition
  // yet.
  if (!activeState.compare_exchange_strong(expected, &state)) {
    close(state.wakeRead);
    close(state.wakeWrite);
    state.wakeRead = state.wakeWrite = -1;
    return false;
  }

  if (!exitHookRegistered.exchange(true)) std::atexit(restoreAtExit);

  // A stack of its own lets the crash handler run after a stack overflow.
  state.alternateStack = std::make_unique<char[]>(kAlternateStackBytes);
  // The alternate stack belongs to the calling thread, so uninstall() has to run on the same
  // thread to put the old one back.
  stack_t stack{};
  stack.ss_sp = state.alternateStack.get();
  stack.ss_size = kAlternateStackBytes;
  state.stackSet = sigaltstack(&stack, &state.previousStack) == 0;

  // Looks at the present disposition before replacing it, so an ignored signal that should stay
  // ignored is never touched. With SIGHUP ignored it returns early; with SIGSEGV ignored it
  // carries on, as ignoreStays is false.
  auto take = [&state](int signalNumber, struct sigaction action, bool ignoreStays) {
    const std::size_t count = state.savedCount.load();
    if (count == state.saved.size()) return;
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) != 0) return;
    if (ignoreStays && !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
    // Blocks other signals while a handler runs, so one handler does not interrupt another.
    sigfillset(&action.sa_mask);
    if (sigaction(signalNumber, &action, nullptr) != 0) return;
    state.saved[count] = State::Saved{signalNumber, previous};
    // Raised after the entry is filled, so onEndingSignal() never reads a half-written one.
    state.savedCount.store(count + 1, std::memory_order_release);
    if (signalNumber == SIGTSTP) state.stopIsOurs = true;
  };
  struct sigaction ending {};
  ending.sa_sigaction = onEndingSignal;
  ending.sa_flags = SA_SIGINFO | SA_ONSTACK;
  forEachEndingSignal([&](int signalNumber) { take(signalNumber, ending, !raisedByTheProgram(signalNumber)); });
  struct sigaction wake {};
  wake.sa_handler = onWakeSignal;
  wake.sa_flags = SA_RESTART;  // a resize must not make a file read elsewhere fail with EINTR
  // Without job control SIGTSTP is ignored and Ctrl-Z stays a key.
  for (int signalNumber : kWakeSignals) take(signalNumber, wake, signalNumber == SIGTSTP);
  installed_ = true;
  return true;
}

void TerminalSignals::setRestoreBytes(std::string_view bytes) {
  State& state = *state_;
  const std::size_t length = std::min(bytes.size(), kMaxRestoreBytes);
  // Zero during the copy, so a signal landing in between writes nothing rather than a mix of old
  // and new bytes. An input of 600 bytes is cut to 512.
  state.restoreLength.store(0, std::memory_order_release);
  std::memcpy(state.restoreBytes.data(), bytes.data(), length);
  state.restoreLength.store(length, std::memory_order_release);
}

// Does not write the restore bytes or set the modes; an owner that closes in good order does that
// itself. The order matters: dispositions go back while the slot and pipe still serve the
// handlers, and the kernel lets go of the alternate stack before its memory is freed.
void TerminalSignals::uninstall() {
  if (!installed_) return;
  State& state = *state_;
  for (std::size_t i = state.savedCount.load(); i > 0; --i) {
    const State::Saved& saved = state.saved[i - 1];
    sigaction(saved.signalNumber, &saved.previous, nullptr);
  }
  state.savedCount = 0;
  if (state.stackSet) sigaltstack(&state.previousStack, nullptr);
  state.stackSet = false;
  activeState.store(nullptr, std::memory_order_release);
  state.alternateStack.reset();
  close(state.wakeRead);
  close(state.wakeWrite);
  state.wakeRead = state.wakeWrite = -1;
  installed_ = false;
}

int TerminalSignals::wakeFd() const { return installed_ ? state_->wakeRead : -1; }

TerminalSignals::Events TerminalSignals::takeEvents() {
  Events events;
  if (!installed_) return events;
  char buffer[64];
  while (read(state_->wakeRead, buffer, sizeof buffer) > 0) {
  }
  // Taken after the pipe is drained: a signal in between costs at most a wake with no events,
  // while the other order could swallow the byte of an event still waiting. A resize and a Ctrl-Z
  // together give 1 | 2 = 3, which sets both fields.
  const int bits = state_->events.exchange(0);
  events.resized = (bits & kEventResized) != 0;
  events.suspendRequested = (bits & kEventSuspend) != 0;
  events.continued = (bits & kEventContinued) != 0;
  return events;
}

void TerminalSignals::stopProcess() {
  // If SIGTSTP was ignored at install, it was never taken, and this call does nothing.
  if (!installed_ || !state_->stopIsOurs) return;
  struct sigaction defaultAction {};
  struct sigaction ours {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(SIGTSTP, &defaultAction, &ours);
  sigset_t stop, previousMask;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // A blocked SIGTSTP would stay pending and raise() would return without stopping.
  sigprocmask(SIG_UNBLOCK, &stop, &previousMask);
  raise(SIGTSTP);  // stops here; the kernel drops it in an orphaned process group
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  // Back to our handler, so the next Ctrl-Z is noted as an event again.
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace tesselink
