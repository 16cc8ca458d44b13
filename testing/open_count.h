// Test support: the opens made in one directory while a piece of code runs,
// counted by the kernel (inotify) rather than by the code under test, so a
// pass that lists its directory or opens a file more often than it says is
// seen as it is. An open of the directory itself is a listing (opendir);
// every other open is of one of its files, counted by name. The closes are
// watched too, only so that two opens in a row of the same file are two
// events: the kernel merges identical events that follow each other.
#ifndef TESSELINK_TESTING_OPEN_COUNT_H_
#define TESSELINK_TESTING_OPEN_COUNT_H_

#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>

#include "store/category.h"
#include "store/name_case.h"

namespace tesselink::testing {

class OpenCount {
 public:
  // Starts counting the opens in `directory`. ok() is false when the kernel
  // gave no watch (then nothing is counted).
  explicit OpenCount(const std::string& directory) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, directory.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
  }
  ~OpenCount() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenCount(const OpenCount&) = delete;
  OpenCount& operator=(const OpenCount&) = delete;

  bool ok() const { return fd_ >= 0 && watch_ >= 0; }
  // True once more events came than the kernel queues: the counts are then
  // too low, and a test fails on this instead.
  bool overflowed() {
    collect();
    return overflowed_;
  }

  // Takes in the opens made since the last call.
  void collect() {
    if (!ok()) return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const std::string name = event.len > 0 ? std::string(buffer + at + sizeof event) : std::string();
        if ((event.mask & IN_Q_OVERFLOW) != 0) overflowed_ = true;
        if ((event.mask & IN_OPEN) != 0) {
          if (name.empty()) {
            ++listings_;
          } else {
            ++files_[name.c_str()];  // the name is padded with NULs
          }
        }
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
  }

  // The listings (opens of the directory itself) collected so far.
  std::size_t listings() {
    collect();
    return listings_;
  }
  // The opens of the file `name`, and of every file, collected so far.
  std::size_t opens(const std::string& name) {
    collect();
    const auto found = files_.find(name);
    return found == files_.end() ? 0 : found->second;
  }
  std::size_t fileOpens() {
    collect();
    std::size_t total = 0;
    for (const auto& [name, count] : files_) total += count;
    return total;
  }
  // The opens of the files whose names are category files' in any letter
  // case.
  std::size_t categoryFileOpens() {
    collect();
    std::size_t total = 0;
    for (const auto& [name, count] : files_) {
      if (isCategoryFileName(upperCaseName(name))) total += count;
    }
    return total;
  }

 private:
  int fd_;
  int watch_ = -1;
  bool overflowed_ = false;
  std::size_t listings_ = 0;
  std::map<std::string, std::size_t> files_;
};

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_OPEN_COUNT_H_
