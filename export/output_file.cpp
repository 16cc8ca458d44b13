#include "export/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "base/ending_signals.h"
#include "base/rename_without_replacing.h"
#include "sales/invoice.h"
#include "store/category.h"
#include "store/name_case.h"
#include "store/store_config.h"

namespace tesselink {

namespace {

// The temporary file that an ending signal removes. The handler can reach
// nothing but globals, so the one file there is at a time is held here, in
// storage the handler reads without calling anything; it is set and cleared
// with the ending signals blocked.
struct PendingFile {
  int directory = -1;
  char name[256] = {};
  // The scratch directory beside it, open for reading, and its name.
  int scratch = -1;
  char scratchName[256] = {};
  struct Saved {
    int signalNumber;
    struct sigaction previous;
  };
  Saved saved[kMaxEndingSignals] = {};
  std::size_t savedCount = 0;
};
PendingFile pending;

// Removes the scratch directory and every file in it. A library makes its
// files there under names of its own and removes each just after making
// it; a signal between the two would leave one behind, so the directory's
// entries are read here, with calls that are plain system calls and so
// safe in a signal handler (getdents64, unlinkat, lseek).
void removeScratch() {
  if (pending.scratch < 0) return;
  alignas(struct dirent64) char entries[4096];
  bool removedAny = true;
  // Entries removed while they are read may shift the rest: read again
  // from the start until a reading removes nothing.
  while (removedAny) {
    removedAny = false;
    ::lseek(pending.scratch, 0, SEEK_SET);
    for (;;) {
      const ssize_t size = ::getdents64(pending.scratch, entries, sizeof entries);
      if (size <= 0) break;
      for (ssize_t at = 0; at < size;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (::unlinkat(pending.scratch, name, 0) == 0) removedAny = true;
      }
    }
  }
  ::close(pending.scratch);
  pending.scratch = -1;
  ::unlinkat(pending.directory, pending.scratchName, AT_REMOVEDIR);
}

extern "C" void removePendingAndEnd(int signalNumber, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (pending.directory >= 0) {
    ::unlinkat(pending.directory, pending.name, 0);
    removeScratch();
  }
  pending.directory = -1;
  // The signal's own action, as the program had it (the default one for a
  // signal the program raises itself through an ignore), then the signal
  // again: it is blocked while this runs and takes effect once this returns.
  struct sigaction next {};
  next.sa_handler = SIG_DFL;
  ::sigemptyset(&next.sa_mask);
  for (std::size_t k = 0; k < pending.savedCount; ++k) {
    if (pending.saved[k].signalNumber == signalNumber) next = pending.saved[k].previous;
  }
  if (!(next.sa_flags & SA_SIGINFO) && next.sa_handler == SIG_IGN) next.sa_handler = SIG_DFL;
  ::sigaction(signalNumber, &next, nullptr);
  // A fault of the processor comes back by itself as the faulting
  // instruction runs again; any other signal is raised anew.
  if (!(isProcessorFault(signalNumber) && info != nullptr && info->si_code > 0)) ::raise(signalNumber);
  errno = savedErrno;
}

// Blocks the ending signals for its lifetime.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t set;
    ::sigemptyset(&set);
    forEachEndingSignal([&set](int signalNumber) { ::sigaddset(&set, signalNumber); });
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
  pending.savedCount = 0;
  struct sigaction action {};
  action.sa_sigaction = removePendingAndEnd;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigfillset(&action.sa_mask);
  forEachEndingSignal([&action](int signalNumber) {
    struct sigaction previous {};
    if (::sigaction(signalNumber, nullptr, &previous) != 0) return;
    // A signal the program ignores (SIGHUP under nohup, SIGPIPE and SIGXFSZ
    // in a command that takes them as failed writes) ends nothing.
    const bool ignored = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN;
    if (ignored && !raisedByTheProgram(signalNumber)) return;
    if (::sigaction(signalNumber, &action, nullptr) != 0) return;
    pending.saved[pending.savedCount++] = {signalNumber, previous};
  });
}

void disarmRemoval() {
  removeScratch();
  for (std::size_t k = pending.savedCount; k > 0; --k) {
    ::sigaction(pending.saved[k - 1].signalNumber, &pending.saved[k - 1].previous, nullptr);
  }
  pending.savedCount = 0;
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

}  // namespace

OutputFile::OutputFile(int directory, std::string path, bool replace, std::vector<FileIdentity> protectedFiles)
    : base_(directory), path_(std::move(path)), replace_(replace), protected_(std::move(protectedFiles)) {}

OutputFile::~OutputFile() {
  removeTemporary();
  if (directory_ >= 0) ::close(directory_);
}

Status OutputFile::fail(const char* what, int error) {
  removeTemporary();
  return Status::failure(std::string(what) + ' ' + path_, error);
}

Status OutputFile::exists() const { return Status::failure(StatusCode::kExists, path_ + " exists", EEXIST); }

Status OutputFile::checkTarget() {
  const std::vector<FileIdentity> target = identitiesOf(directory_, name_);
  if (const FileIdentity* file = findAnyIdentity(protected_, target)) {
    return Status::failure(StatusCode::kProtected, path_ + " is " + file->name);
  }
  if (target.empty()) return Status::ok();
  if (!replace_) return exists();
  // A device or a FIFO under the name is not replaced by a file (as root,
  // --output /dev/null would replace the system's /dev/null), nor is a
  // directory; a symbolic link is, itself, and its target is kept.
  struct stat entry {};
  if (::fstatat(directory_, name_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(entry.st_mode) &&
      !S_ISLNK(entry.st_mode)) {
    return Status::failure("cannot replace " + path_ + ": it is not a regular file");
  }
  return Status::ok();
}

void OutputFile::removeTemporary() {
  if (fd_ < 0) return;
  EndingSignalsBlocked blocked;
  ::close(fd_);
  fd_ = -1;
  ::unlinkat(directory_, temporaryName_.c_str(), 0);
  disarmRemoval();
  scratchName_.clear();
}

Status OutputFile::begin() {
  const std::size_t slash = path_.rfind('/');
  const std::string directoryPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..") return fail("cannot create", EISDIR);
  // The temporary name and its suffix must fit the name limit of 255 bytes.
  if (name_.size() > 255 - 8) return fail("cannot create", ENAMETOOLONG);
  directory_ = ::openat(base_, directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) return fail("cannot create", errno);
  if (Status target = checkTarget(); !target) return target;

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
    return Status::ok();
  }
  return fail("cannot create", EEXIST);
}

Result<std::string> OutputFile::scratchDirectory() {
  if (!scratchName_.empty()) return directoryPath() + "/" + scratchName_;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string scratchName = "." + name_ + "." + randomSuffix();
    EndingSignalsBlocked blocked;
    if (::mkdirat(directory_, scratchName.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return Status::failure("cannot create a directory beside " + path_, errno);
    }
    const int scratch = ::openat(directory_, scratchName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (scratch < 0) {
      const int error = errno;
      ::unlinkat(directory_, scratchName.c_str(), AT_REMOVEDIR);
      return Status::failure("cannot create a directory beside " + path_, error);
    }
    pending.scratch = scratch;
    std::memcpy(pending.scratchName, scratchName.c_str(), scratchName.size() + 1);
    scratchName_ = std::move(scratchName);
    return directoryPath() + "/" + scratchName_;
  }
  return Status::failure("cannot create a directory beside " + path_, EEXIST);
}

std::string OutputFile::temporaryPath() const { return directoryPath() + "/" + temporaryName_; }

std::string OutputFile::directoryPath() const { return "/proc/self/fd/" + std::to_string(directory_); }

Status OutputFile::commit() {
  if (::fsync(fd_) != 0) return fail("cannot write", errno);
  {
    EndingSignalsBlocked blocked;
    // What is under the name now, which may have come since begin.
    if (Status target = replace_ ? checkTarget() : Status::ok(); !target) {
      removeTemporary();
      return target;
    }
    const int renamed =
        replace_ ? (::renameat(directory_, temporaryName_.c_str(), directory_, name_.c_str()) == 0 ? 0 : errno)
                 : renameWithoutReplacing(directory_, temporaryName_.c_str(), name_.c_str());
    if (renamed == EEXIST) {
      removeTemporary();
      return exists();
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
  return Status::ok();
}

std::optional<std::string> storeFileOfOutput(const std::string& outputFile, int outputDirectory,
                                             const StoreFiles& files) {
  const std::size_t slash = outputFile.rfind('/');
  const std::string upper = upperCaseName(slash == std::string::npos ? outputFile : outputFile.substr(slash + 1));
  if (upper != kSalesFileName && upper != kConfigFileName && !isCategoryFileName(upper)) return std::nullopt;
  // An entry that is there is a store file already, which the database's
  // own check refuses by name.
  struct stat entry {};
  if (::fstatat(outputDirectory, outputFile.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) return std::nullopt;
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : outputFile.substr(0, slash);
  struct stat made {};
  struct stat store {};
  if (::fstatat(outputDirectory, parent.c_str(), &made, 0) != 0 || ::stat(files.directory().c_str(), &store) != 0) {
    return std::nullopt;
  }
  if (made.st_dev != store.st_dev || made.st_ino != store.st_ino) return std::nullopt;
  return upper;
}

}  // namespace tesselink
