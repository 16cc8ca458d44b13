// Helpers for tests of the store's files: a scratch directory to work in and
// whole-file byte access (from scratch_directory.h and file_bytes.h), a way
// to check what an unprivileged user meets (root ignores file modes), and
// files that are not regular files with a bounded run to meet them in.
#ifndef TESSELINK_TESTING_STORE_FILES_H_
#define TESSELINK_TESTING_STORE_FILES_H_

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/file_bytes.h"
#include "testing/scratch_directory.h"

namespace tesselink::testing {

// Runs `check` in a fresh directory as an unprivileged user, so that file
// modes count: as root in a child process that gives up root first (root
// ignores modes), otherwise right here. Returns the check's verdict, or
// nothing when no unprivileged user could be had.
inline std::optional<bool> runUnprivileged(const std::function<bool()>& check) {
  if (::geteuid() != 0) {
    ScratchDirectory directory;
    return check();
  }
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    constexpr gid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(77);
    char pattern[] = "/tmp/tesselink-ro-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) ::_exit(77);
    const bool verdict = check();
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(pattern, ignored);
    ::_exit(verdict ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  if (WEXITSTATUS(status) == 77) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

// Runs `check` through runUnprivileged and turns its verdict into a test
// result, skipping with a message when no unprivileged user is available.
#define TESSELINK_EXPECT_UNPRIVILEGED(check)                                          \
  do {                                                                                \
    const std::optional<bool> verdict = ::tesselink::testing::runUnprivileged(check); \
    if (!verdict) GTEST_SKIP() << "cannot run as an unprivileged user (uid 65534)";   \
    EXPECT_TRUE(*verdict) << "the check failed as an unprivileged user";              \
  } while (0)

// What a store file's name can be besides a regular file. Each of them
// opens read-write at once (or fails to open), and a read from any but the
// null device then waits for ever.
enum class OddFile {
  kFifo,         // a named pipe
  kNullDevice,   // a link to the character device /dev/null
  kTerminal,     // a link to /dev/tty, the controlling terminal
  kSocket,       // a bound UNIX socket
  kBlockDevice,  // a link to a block device of this machine, where it has one
};

struct OddFileCase {
  OddFile kind;
  const char* what;
};

inline constexpr std::array<OddFileCase, 5> kOddFiles = {{
    {OddFile::kFifo, "a FIFO"},
    {OddFile::kNullDevice, "a link to /dev/null"},
    {OddFile::kTerminal, "a link to /dev/tty"},
    {OddFile::kSocket, "a UNIX socket"},
    {OddFile::kBlockDevice, "a link to a block device"},
}};

// The first block device under /dev, loop devices first; "" when there is none.
inline std::string someBlockDevice() {
  std::string found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    std::error_code ignored;
    if (!entry.is_block_file(ignored)) continue;
    const std::string path = entry.path().string();
    if (path.rfind("/dev/loop", 0) == 0) return path;
    if (found.empty()) found = path;
  }
  return found;
}

// Puts a file of `kind` under `name` in the current directory. False when
// it could not be made: this machine has no block device, say.
inline bool makeOddFile(OddFile kind, const std::string& name) {
  switch (kind) {
    case OddFile::kFifo: return ::mkfifo(name.c_str(), 0666) == 0;
    case OddFile::kNullDevice: return ::symlink("/dev/null", name.c_str()) == 0;
    case OddFile::kTerminal: return ::symlink("/dev/tty", name.c_str()) == 0;
    case OddFile::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (name.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, name.c_str(), name.size());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return false;
      // The socket file stays in the directory after its descriptor closes.
      const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      return bound;
    }
    case OddFile::kBlockDevice: {
      const std::string device = someBlockDevice();
      return !device.empty() && ::symlink(device.c_str(), name.c_str()) == 0;
    }
  }
  return false;
}

// Whether `name` is still there as what it was made, not a regular file.
inline bool isStillOdd(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Runs `check` in a child process that has a pseudo-terminal as its
// controlling terminal, so that /dev/tty is a terminal that nobody types
// on, and ends the child after `seconds`. A check that waits for ever thus
// fails the test instead of hanging the suite. Returns "" when the check
// held, otherwise what happened.
inline std::string runBounded(const std::function<bool()>& check, unsigned seconds = 5) {
  const pid_t child = ::fork();
  if (child < 0) return "could not fork";
  if (child == 0) {
    // A new session takes the first terminal it opens as its own.
    ::setsid();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
      const char* terminal = ::ptsname(master);
      if (terminal != nullptr) ::open(terminal, O_RDWR);  // kept open with the master
    }
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(seconds);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "lost the child";
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : "the check failed";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    return "did not end within " + std::to_string(seconds) + " s";
  }
  return "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Where a test meets the odd files. A save is never tried against a block
// device: should the refusal ever fail, it would write to a real disk.
enum class OddFileUse { kRead, kSave };

// For every kind of odd file, in a fresh scratch directory, makes one of
// that kind under each of `names` and expects `check` to hold in a bounded
// child (see runBounded). A machine without a block device passes that
// kind over and says so.
inline void expectWithEveryOddFile(const std::vector<std::string>& names, const std::function<bool()>& check,
                                   OddFileUse use = OddFileUse::kRead) {
  for (const OddFileCase& odd : kOddFiles) {
    if (use == OddFileUse::kSave && odd.kind == OddFile::kBlockDevice) continue;
    SCOPED_TRACE(odd.what);
    ScratchDirectory directory;
    bool made = true;
    for (const std::string& name : names) made = made && makeOddFile(odd.kind, name);
    if (!made && odd.kind == OddFile::kBlockDevice) {
      std::printf("[   NOTE   ] this machine has no block device: that case is not run\n");
    } else if (!made) {
      ADD_FAILURE() << "could not make " << odd.what;
    } else {
      EXPECT_EQ(runBounded(check), "");
    }
  }
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_STORE_FILES_H_
