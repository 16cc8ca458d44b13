// What the files of a directory are, bytes and times, and how they have
// changed since: for the tests that prove a run leaves a store alone.
#ifndef TESSELINK_TESTING_STORE_SNAPSHOT_H_
#define TESSELINK_TESTING_STORE_SNAPSHOT_H_

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "testing/file_bytes.h"

namespace tesselink::testing {

// What a file of the store is: its bytes and the times a write or a change
// of its modes would move.
struct FileState {
  std::string bytes;
  timespec modified{};
  timespec changed{};
};
using StoreState = std::map<std::string, FileState>;

inline StoreState snapshot(const std::string& directory) {
  StoreState state;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    state[name] = {readFile(entry.path().string()).value_or(""), info.st_mtim, info.st_ctim};
  }
  return state;
}

inline bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// How `directory` differs from `before`: "" when every file is there with
// the same bytes and times, and no other has come.
inline std::string changesSince(const StoreState& before, const std::string& directory) {
  const StoreState after = snapshot(directory);
  std::string changes;
  for (const auto& [name, was] : before) {
    const auto now = after.find(name);
    if (now == after.end()) {
      changes += name + " has gone\n";
      continue;
    }
    if (now->second.bytes != was.bytes) {
      changes += name + " held " + std::to_string(was.bytes.size()) + " bytes and now " +
                 std::to_string(now->second.bytes.size()) + " other ones\n";
    }
    if (!sameTime(now->second.modified, was.modified)) changes += name + ": its modification time moved\n";
    if (!sameTime(now->second.changed, was.changed)) changes += name + ": its change time moved\n";
  }
  for (const auto& [name, state] : after) {
    if (before.count(name) == 0) changes += name + " has come\n";
  }
  return changes;
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_STORE_SNAPSHOT_H_
