#include "store/file_stream.h"

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/write_all.h"
#include "store/name_case.h"

namespace tesselink {

FileStream::~FileStream() { close(); }

bool FileStream::openExisting(const char* name, StoreAccess access) {
  close();
  reads_ = 0;
  failed_ = true;
  // A name that is there but is no regular file is refused before any open:
  // opening a device alone can act on it (a modem line, a watchdog).
  struct stat info {};
  std::string otherCase;
  if (::stat(name, &info) != 0) {
    if (errno != ENOENT) return false;
    std::optional<std::string> found = findStoreFile(name);
    if (!found || ::stat(found->c_str(), &info) != 0) return false;
    otherCase = std::move(*found);
    name = otherCase.c_str();
  }
  if (!S_ISREG(info.st_mode)) return false;
  if (access == StoreAccess::kWritableRequired && ::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
    return false;
  }
  return openRegular(name, O_RDONLY);
}

bool readableButNotWritable(const char* name) {
  FileStream stream;
  if (stream.openExisting(name, StoreAccess::kWritableRequired)) return false;
  return stream.openExisting(name, StoreAccess::kReadable);
}

bool FileStream::openOrCreate(const char* name) {
  close();
  reads_ = 0;
  failed_ = true;
  struct stat info {};
  if (::stat(name, &info) == 0 && !S_ISREG(info.st_mode)) return false;
  return openRegular(name, O_RDWR | O_CREAT);
}

bool FileStream::openRegular(const char* name, int flags) {
  // Something else may take the name between the look and the open, so the
  // open itself must not wait either: O_NONBLOCK keeps it from waiting for a
  // FIFO's other end or a device, O_NOCTTY keeps a terminal from becoming
  // ours, and the opened file is checked again. O_NONBLOCK stays set: once
  // fstat has found a regular file it means nothing to it, whose reads and
  // writes never wait, so no fcntl is spent clearing it.
  const int fd = ::open(name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  failed_ = false;
  openedSize_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

void FileStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  failed_ = false;
  openedSize_.reset();
}

bool FileStream::seek(std::uint64_t offset) {
  if (!good()) return false;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) failed_ = true;
  return !failed_;
}

std::size_t FileStream::read(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const std::size_t got = readSome(out + done, size - done);
    if (got == 0) break;  // end of file, or failed
    done += got;
  }
  return done;
}

std::size_t FileStream::readSome(void* buffer, std::size_t size) {
  if (!good() || size == 0) return 0;
  for (;;) {
    ++reads_;
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) break;
  }
  failed_ = true;
  return 0;
}

bool FileStream::write(const void* buffer, std::size_t size) {
  if (!good()) return false;
  if (writeAll(fd_, buffer, size) != 0) failed_ = true;
  return !failed_;
}

std::optional<std::uint64_t> FileStream::size() const {
  if (!good()) return std::nullopt;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace tesselink
