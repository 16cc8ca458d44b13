#include "export/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tesselink {

namespace {

// The signals that end an export someone stops: Ctrl-C, kill, a closed
// terminal.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file that an ending signal removes. The handler can reach
// nothing but globals, so the one file there is at a time is held here, in
// storage the handler reads without calling anything; it is set and cleared
// with the signals blocked.
struct PendingFile {
  int directory = -1;
  char name[256] = {};
  struct sigaction previous[std::size(kEndingSignals)] = {};
};
PendingFile pending;

void removePendingAndEnd(int signal) {
  if (pending.directory >= 0) ::unlinkat(pending.directory, pending.name, 0);
  // The signal's own action, as the program had it, then the signal again:
  // it is blocked while this runs and ends the program once this returns.
  for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
    if (kEndingSignals[k] == signal) ::sigaction(signal, &pending.previous[k], nullptr);
  }
  ::raise(signal);
}

// Blocks the ending signals for its lifetime.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : kEndingSignals) ::sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~EndingSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

void armRemoval(int directory, const std::string& name) {
  pending.directory = directory;
  std::memcpy(pending.name, name.c_str(), name.size() + 1);
  struct sigaction action {};
  action.sa_handler = removePendingAndEnd;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) ::sigaddset(&action.sa_mask, signal);
  for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
    ::sigaction(kEndingSignals[k], nullptr, &pending.previous[k]);
    // A signal the program ignores (SIGHUP under nohup) ends nothing.
    if (pending.previous[k].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[k], &action, nullptr);
  }
}

void disarmRemoval() {
  for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
    ::sigaction(kEndingSignals[k], &pending.previous[k], nullptr);
  }
  pending.directory = -1;
}

// Six letters and digits, different for every call.
std::string randomSuffix() {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy to be had: the process and a counter still make the name
    // unique enough for O_EXCL to settle the rest.
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter * 40503u;
    for (std::size_t k = 0; k < sizeof bytes; ++k) bytes[k] = static_cast<unsigned char>(seed >> (4 * k));
  }
  std::string suffix;
  for (const unsigned char byte : bytes) suffix += kLetters[byte % (sizeof kLetters - 1)];
  return suffix;
}

bool exists(int directory, const std::string& name) {
  struct stat info {};
  return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames `from` to `to` in `directory` without replacing an existing `to`:
// renameat2 where the file system has RENAME_NOREPLACE, else a hard link
// (which never replaces) and the removal of the old name. 0 or the errno.
int renameWithoutReplacing(int directory, const std::string& from, const std::string& to) {
  if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0) return errno;
  ::unlinkat(directory, from.c_str(), 0);
  return 0;
}

}  // namespace

OutputFile::OutputFile(int directory, std::string path, bool replace)
    : base_(directory), path_(std::move(path)), replace_(replace) {}

OutputFile::~OutputFile() {
  removeTemporary();
  if (directory_ >= 0) ::close(directory_);
}

OutputFile::Status OutputFile::fail(const char* what, int error) {
  error_ = what;
  error_ += ' ';
  error_ += path_;
  error_ += ": ";
  error_ += std::strerror(error);
  removeTemporary();
  return Status::kFailed;
}

void OutputFile::removeTemporary() {
  if (fd_ < 0) return;
  EndingSignalsBlocked blocked;
  ::close(fd_);
  fd_ = -1;
  ::unlinkat(directory_, temporaryName_.c_str(), 0);
  disarmRemoval();
}

OutputFile::Status OutputFile::begin() {
  const std::size_t slash = path_.rfind('/');
  const std::string directoryPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..") return fail("cannot create", EISDIR);
  // The temporary name and its suffix must fit the name limit of 255 bytes.
  if (name_.size() > 255 - 8) return fail("cannot create", ENAMETOOLONG);
  directory_ = ::openat(base_, directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) return fail("cannot create", errno);
  if (!replace_ && exists(directory_, name_)) return Status::kExists;

  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporaryName = "." + name_ + "." + randomSuffix();
    EndingSignalsBlocked blocked;
    const int fd =
        ::openat(directory_, temporaryName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail("cannot create", errno);
    fd_ = fd;
    temporaryName_ = std::move(temporaryName);
    armRemoval(directory_, temporaryName_);
    return Status::kDone;
  }
  return fail("cannot create", EEXIST);
}

std::string OutputFile::temporaryPath() const {
  return "/proc/self/fd/" + std::to_string(directory_) + "/" + temporaryName_;
}

OutputFile::Status OutputFile::commit() {
  if (::fsync(fd_) != 0) return fail("cannot write", errno);
  {
    EndingSignalsBlocked blocked;
    const int renamed =
        replace_ ? (::renameat(directory_, temporaryName_.c_str(), directory_, name_.c_str()) == 0 ? 0 : errno)
                 : renameWithoutReplacing(directory_, temporaryName_, name_);
    if (renamed == EEXIST) {
      removeTemporary();
      return Status::kExists;
    }
    if (renamed != 0) return fail("cannot put in place", renamed);
    ::close(fd_);
    fd_ = -1;
    disarmRemoval();
  }
  // The rename lasts once the directory is on the disk too; a directory that
  // cannot be opened for reading is left to the system's own flushing.
  const int directory = ::openat(directory_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
  return Status::kDone;
}

}  // namespace tesselink
