// The signals whose default action ends the program: the one table that
// every handler which must tidy up before the end (the terminal's restore,
// the removal of an output file not yet complete) takes its signals from.
#ifndef TESSELINK_BASE_ENDING_SIGNALS_H_
#define TESSELINK_BASE_ENDING_SIGNALS_H_

#include <signal.h>

#include <array>
#include <cstddef>

namespace tesselink {

// Every signal whose default action on Linux ends the program, by ending it
// or by dumping core (signal(7)), save the real-time ones below. SIGIO is
// also SIGPOLL, SIGABRT also SIGIOT.
inline constexpr std::array<int, 22> kEndingSignals = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// The real-time signals end the program too. The kernel numbers them from
// 32 to NSIG - 1; the C library keeps the lowest few for its threads and
// names the rest SIGRTMIN to SIGRTMAX, which are not constants.
inline constexpr int kFirstRealTimeSignal = 32;
static_assert(NSIG > kFirstRealTimeSignal);
inline constexpr auto kMaxRealTimeSignals = static_cast<std::size_t>(NSIG - kFirstRealTimeSignal);  // 33 on Linux

// At most this many signals end the program: the table and the real-time ones.
inline constexpr std::size_t kMaxEndingSignals = kEndingSignals.size() + kMaxRealTimeSignals;

// Signals the program's own code raises: a fault of the running
// instruction, a breakpoint, a system call seccomp forbids, abort(). The
// kernel delivers them through an ignore (abort() sets SIGABRT back to its
// default), so a handler takes them even when the program was started with
// them ignored. Any other ending signal ignored at start (SIGHUP under nohup,
// SIGINT in a background job, SIGPIPE from a parent that ignores it) was
// ignored on purpose and stays so.
inline bool raisedByTheProgram(int signalNumber) {
  return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE || signalNumber == SIGILL ||
         signalNumber == SIGTRAP || signalNumber == SIGSYS || signalNumber == SIGABRT;
}

// Whether the processor raises `signalNumber` for the instruction that
// faulted: such a signal, when the kernel sent it (si_code above 0), comes
// back by itself once its handler returns and the instruction runs again.
inline bool isProcessorFault(int signalNumber) {
  return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE || signalNumber == SIGILL;
}

// Calls `take(signalNumber)` for every ending signal: the table, then
// SIGRTMIN to SIGRTMAX.
template <typename Take>
void forEachEndingSignal(Take take) {
  for (const int signalNumber : kEndingSignals) take(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) take(signalNumber);
}

}  // namespace tesselink

#endif  // TESSELINK_BASE_ENDING_SIGNALS_H_
