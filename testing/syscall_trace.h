// Counts the system calls a stretch of work makes, for tests that hold code
// to an exact number of calls. The work runs in a child process traced with
// ptrace, which stops it at each call's entry: from the child's call of
// SyscallTrace::begin until its call of SyscallTrace::end, every call is
// counted by its number, whatever makes it (the library, the C library or
// the sanitizers' runtime), so a count says what the kernel was asked.
//
// Where a process cannot be traced (an emulator such as qemu-user, or a
// sandbox that forbids ptrace) the trace reports itself unavailable and the
// test is to skip.
#ifndef TESSELINK_TESTING_SYSCALL_TRACE_H_
#define TESSELINK_TESTING_SYSCALL_TRACE_H_

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>

namespace tesselink::testing {

class SyscallTrace {
 public:
  // Called in the child: the calls after it are counted. When it cannot be
  // traced, the child ends here and the trace is unavailable.
  static void begin() {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kUntraceable);
    ::raise(SIGSTOP);
  }
  // Called in the child: ends it; the calls before it are the count.
  [[noreturn]] static void end() { ::_exit(0); }

  // Runs `work` in a child process, which must call begin() and then end().
  // Nothing when the child could not be traced or did not end by end()
  // (see available()).
  static std::optional<SyscallTrace> of(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
      work();
      ::_exit(kNoEnd);
    }
    SyscallTrace trace;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return std::nullopt;
    if (WIFEXITED(status)) {
      if (WEXITSTATUS(status) != kUntraceable) return std::nullopt;
      trace.available_ = false;
      return trace;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal = 0;
    while (::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))) == 0 &&
           ::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
      signal = 0;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        signal = WSTOPSIG(status);  // a signal of the child's own, handed on
        continue;
      }
      __ptrace_syscall_info info{};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
          info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        ++trace.calls_[static_cast<long>(info.entry.nr)];
      }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return trace;
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    return std::nullopt;
  }

  // False when tracing is not to be had here: the counts are then empty.
  bool available() const { return available_; }

  // The calls made of any of `numbers`.
  int calls(std::initializer_list<long> numbers) const {
    int total = 0;
    for (const long number : numbers) {
      const auto found = calls_.find(number);
      if (found != calls_.end()) total += found->second;
    }
    return total;
  }

  // The calls by kind, each kind every system call that does it on this
  // architecture (the C library picks which: stat() is newfstatat on most).
  int statCalls() const {
    return calls({
#ifdef SYS_stat
        SYS_stat,
#endif
#ifdef SYS_lstat
        SYS_lstat,
#endif
#ifdef SYS_fstat
        SYS_fstat,
#endif
#ifdef SYS_newfstatat
        SYS_newfstatat,
#endif
#ifdef SYS_statx
        SYS_statx,
#endif
    });
  }
  int openCalls() const {
    return calls({
#ifdef SYS_open
        SYS_open,
#endif
#ifdef SYS_openat2
        SYS_openat2,
#endif
        SYS_openat});
  }
  int fcntlCalls() const { return calls({SYS_fcntl}); }
  int accessCalls() const {
    return calls({
#ifdef SYS_access
        SYS_access,
#endif
#ifdef SYS_faccessat2
        SYS_faccessat2,
#endif
        SYS_faccessat});
  }

 private:
  static constexpr int kUntraceable = 117;
  static constexpr int kNoEnd = 118;

  bool available_ = true;
  std::map<long, int> calls_;
};

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_SYSCALL_TRACE_H_
