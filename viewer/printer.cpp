#include "viewer/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>
#include <utility>

extern char** environ;

namespace tesselink {

namespace {

constexpr std::string_view kNotPrinted = "The invoice was not printed: ";

// Where the system has no process descriptors, lp's end is looked for this
// often.
constexpr int kReapPollMs = 100;

enum class Candidate { kNone, kNotExecutable, kExecutable };

// Whether `name` is a regular file, and whether this process may execute it.
Candidate candidateAt(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return Candidate::kNone;
  return ::access(name.c_str(), X_OK) == 0 ? Candidate::kExecutable : Candidate::kNotExecutable;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts `program` as lp reading from `input`, in a session of its own;
// returns 0 or the errno of the failure, with `*child` set on success.
int spawnLp(const std::string& program, int input, pid_t* child) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0) return error;
  if (const int error = posix_spawnattr_init(&attributes); error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return error;
  }
  // The pipe's ends are close-on-exec; the copy made for standard input is not.
  int error = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (error == 0) error = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (error == 0) error = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  sigset_t defaults;
  sigset_t noneBlocked;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&noneBlocked);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  // A session of its own: no controlling terminal, so /dev/tty cannot be
  // opened, and out of the reach of the terminal's job control.
  if (error == 0) {
    error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  char name[] = "lp";
  char* const argv[] = {name, nullptr};
  if (error == 0) error = posix_spawn(child, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// A descriptor that becomes readable once `child` has ended (a pidfd, which
// is close-on-exec), or -1 where the system has none. The child is ours and
// not yet reaped, so its number cannot have gone to another process. Made
// through syscall(): the <sys/pidfd.h> of some glibc 2.36 builds (Debian's
// arm64 cross one) declares pidfd_open without C linkage.
int openProcessFd(pid_t child) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
  (void)child;
  return -1;
#endif
}

}  // namespace

Result<std::string> findLp(const char* path) {
  std::string notExecutable;  // the first lp met that may not be run
  std::string search;
  if (path != nullptr) {
    search = path;
  } else {
    const std::size_t length = ::confstr(_CS_PATH, nullptr, 0);
    search.resize(length);
    if (length > 0) ::confstr(_CS_PATH, search.data(), length);
    search.resize(search.find('\0') == std::string::npos ? search.size() : search.find('\0'));
  }
  std::string_view entries = search;
  while (true) {
    const std::size_t end = entries.find(':');
    const std::string_view entry = entries.substr(0, end);
    if (!entry.empty() && entry.front() == '/') {
      std::string candidate(entry);
      if (candidate.back() != '/') candidate += '/';
      candidate += "lp";
      const Candidate found = candidateAt(candidate);
      if (found == Candidate::kExecutable) return candidate;
      // As a shell's search does, a later lp that may be run still wins;
      // only when there is none is this one told.
      if (found == Candidate::kNotExecutable && notExecutable.empty()) notExecutable = candidate;
    }
    if (end == std::string_view::npos) {
      if (notExecutable.empty()) return Status::failure(StatusCode::kMissing, "lp was not found");
      return Status::failure(StatusCode::kMissing, "lp is not executable (" + notExecutable + ")");
    }
    entries.remove_prefix(end + 1);
  }
}

PrintJob::PrintJob(std::string page, const char* path) : page_(std::move(page)) {
  start(path);
  advance();
}

PrintJob::~PrintJob() {
  letGo();
  closeFd(input_);
  closeFd(processFd_);
}

void PrintJob::start(const char* path) {
  const Result<std::string> found = findLp(path);
  if (!found) {
    notFound_ = found.status();
    return;
  }
  const std::string& program = *found;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    startError_ = errno;
    return;
  }
  pid_t child = 0;
  const int error = spawnLp(program, pipeFds[0], &child);
  ::close(pipeFds[0]);
  if (error != 0) {
    ::close(pipeFds[1]);
    startError_ = error;
    return;
  }
  child_ = child;
  input_ = pipeFds[1];
  ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
  processFd_ = openProcessFd(child_);
  state_ = State::kFeeding;
}

void PrintJob::advance() {
  if (state_ == State::kFeeding) feed();
  if (state_ == State::kFeeding || state_ == State::kRunning) reap();
}

void PrintJob::feed() {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool changed = sigaction(SIGPIPE, &ignore, &previous) == 0;
  bool stopped = false;  // lp has stopped reading, or the pipe failed
  while (written_ < page_.size()) {
    const ssize_t count = ::write(input_, page_.data() + written_, page_.size() - written_);
    if (count > 0) {
      written_ += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      stopped = !(count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
      break;
    }
  }
  if (changed) sigaction(SIGPIPE, &previous, nullptr);
  if (written_ == page_.size()) tookWholePage_ = true;
  if (tookWholePage_ || stopped) closeInput();  // lp sees the end of its input
}

void PrintJob::closeInput() {
  closeFd(input_);
  state_ = State::kRunning;
}

void PrintJob::reap() {
  int status = 0;
  pid_t ended = 0;
  do {
    ended = ::waitpid(child_, &status, WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended == 0) return;  // still running
  // ECHILD: someone else reaped it; its end is lost, but it has ended.
  waitFailed_ = ended < 0;
  status_ = status;
  closeFd(input_);
  closeFd(processFd_);
  state_ = State::kEnded;
}

void PrintJob::addWakeUp(WakeUp& wakeUp) const {
  if (finished()) return;
  if (state_ == State::kFeeding) wakeUp.descriptors.push_back({input_, true});
  if (processFd_ >= 0) {
    wakeUp.descriptors.push_back({processFd_, false});
  } else if (wakeUp.timeoutMs < 0 || wakeUp.timeoutMs > kReapPollMs) {
    wakeUp.timeoutMs = kReapPollMs;
  }
}

bool PrintJob::printed() const {
  return state_ == State::kEnded && !waitFailed_ && tookWholePage_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

std::string PrintJob::failureText() const {
  std::string text(kNotPrinted);
  if (state_ == State::kNotStarted) {
    if (!notFound_) return text + notFound_.message() + ".";
    return text + "lp could not be started (" + ::strerror(startError_) + ").";
  }
  if (state_ != State::kEnded || printed()) return {};
  if (waitFailed_) return text + "lp's end could not be learnt.";
  if (WIFSIGNALED(status_)) {
    const int signal = WTERMSIG(status_);
    const char* name = ::sigabbrev_np(signal);
    return text + "lp ended with signal " + std::to_string(signal) +
           (name != nullptr ? " (SIG" + std::string(name) + ")." : ".");
  }
  if (WIFEXITED(status_) && WEXITSTATUS(status_) != 0) {
    return text + "lp ended with status " + std::to_string(WEXITSTATUS(status_)) + ".";
  }
  return text + "lp stopped reading before the end of the page.";
}

void PrintJob::letGo() {
  advance();
  if (state_ != State::kFeeding) return;
  // lp is the leader of its own process group: the group holds whatever it
  // started to take the page. Where posix_spawn returns before the child
  // has made its session (qemu's user mode runs it as a plain fork), there
  // is no such group yet, and the child itself is ended.
  if (::kill(-child_, SIGTERM) != 0) ::kill(child_, SIGTERM);
  closeInput();
  reap();
}

}  // namespace tesselink
