#include "viewer/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tesselink {

namespace {

// Writes all of `bytes` to fd; false when the reader has gone or the write
// fails. SIGPIPE is ignored meanwhile, so a closed pipe gives EPIPE instead
// of ending the program.
bool writeAll(int fd, std::string_view bytes) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool changed = sigaction(SIGPIPE, &ignore, &previous) == 0;
  bool complete = true;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      complete = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (changed) sigaction(SIGPIPE, &previous, nullptr);
  return complete;
}

// Waits for the child, through interruptions; true when it ended with 0.
bool reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts lp reading from `input`; 0 when it cannot be started.
pid_t startLp(int input) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  // The pipe's ends are close-on-exec; the copy made for standard input is not.
  bool ready = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0 &&
               posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;
  // lp starts with SIGPIPE at its default and no signal blocked, whatever
  // the viewer has set for itself.
  sigset_t defaults;
  sigset_t noneBlocked;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&noneBlocked);
  ready = ready && posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
          posix_spawnattr_setsigmask(&attributes, &noneBlocked) == 0 &&
          posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  pid_t child = 0;
  char name[] = "lp";
  char* const argv[] = {name, nullptr};
  if (ready && posix_spawnp(&child, name, &actions, &attributes, argv, environ) != 0) child = 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return ready ? child : 0;
}

}  // namespace

bool sendToPrinter(std::string_view page) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  const pid_t child = startLp(pipeFds[0]);
  ::close(pipeFds[0]);
  if (child <= 0) {
    ::close(pipeFds[1]);
    return false;
  }
  const bool written = writeAll(pipeFds[1], page);
  ::close(pipeFds[1]);  // lp sees the end of its input
  const bool ended = reap(child);
  return written && ended;
}

}  // namespace tesselink
