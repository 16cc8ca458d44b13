// How a test starts a program of this build. A cross build's programs (arm64
// ones on an x86-64 machine, say) cannot run by themselves: they run under
// the emulator CMake was configured with (CMAKE_CROSSCOMPILING_EMULATOR),
// which the build hands in as TESSELINK_EMULATOR, its words separated by
// spaces. In a native build it is empty and the program runs directly.
//
// Tests of file modes run the program as an unprivileged user (root ignores
// modes; see testing/store_files.h), who must be able to reach it. A build
// in a private directory (a clone in one that mktemp -d made, say) is out of
// that user's reach, so a root test starts a copy made in a directory that
// every user can enter.
#ifndef TESSELINK_TESTING_BUILT_PROGRAM_H_
#define TESSELINK_TESTING_BUILT_PROGRAM_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace tesselink::testing {

// Whether every user may read and run `program`: the file itself and each
// directory above it let others through.
inline bool everyUserReaches(const std::filesystem::path& program) {
  struct stat info {};
  if (::stat(program.c_str(), &info) != 0 || (info.st_mode & (S_IROTH | S_IXOTH)) != (S_IROTH | S_IXOTH)) {
    return false;
  }
  for (std::filesystem::path directory = program.parent_path(); !directory.empty();
       directory = directory.parent_path()) {
    if (::stat(directory.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    if (directory == directory.root_path()) break;
  }
  return true;
}

// The copies of the programs this test process has made, removed when it
// ends (by the process that made them, not by its forked children).
class ReachableCopies {
 public:
  ~ReachableCopies() {
    if (directory_.empty() || ::getpid() != maker_) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // `program` where every user may run it: itself, or a copy.
  const std::string& of(const std::string& program) {
    const auto known = paths_.find(program);
    if (known != paths_.end()) return known->second;
    std::string path = program;
    const std::filesystem::path absolute = std::filesystem::absolute(program);
    if (::geteuid() == 0 && !everyUserReaches(absolute) && makeDirectory()) {
      // A directory of its own for each copy keeps its name: a native and a
      // cross build's programs of the same name do not meet.
      const std::filesystem::path place = std::filesystem::path(directory_) / std::to_string(paths_.size());
      const std::filesystem::path copy = place / absolute.filename();
      std::error_code error;
      std::filesystem::create_directory(place, error);
      if (!error) std::filesystem::copy_file(absolute, copy, error);
      if (!error && ::chmod(place.c_str(), 0755) == 0 && ::chmod(copy.c_str(), 0755) == 0) path = copy.string();
    }
    return paths_.emplace(program, path).first->second;
  }

 private:
  bool makeDirectory() {
    if (!directory_.empty()) return true;
    char pattern[] = "/tmp/tesselink-programs-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chmod(pattern, 0755) != 0) return false;
    directory_ = pattern;
    maker_ = ::getpid();
    return true;
  }

  std::string directory_;
  pid_t maker_ = 0;
  std::map<std::string, std::string> paths_;
};

inline ReachableCopies& reachableCopies() {
  static ReachableCopies copies;
  return copies;
}

// The words that start `program`: the emulator's, if any, then the program
// (or the copy of it that every user can reach).
inline std::vector<std::string> builtProgramWords(const std::string& program) {
  std::vector<std::string> words;
  std::istringstream emulator(TESSELINK_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.push_back(reachableCopies().of(program));
  return words;
}

// `word` as one word for sh, whatever it holds.
inline std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The words of builtProgramWords as one sh command line.
inline std::string builtProgramCommand(const std::string& program) {
  std::string line;
  for (const std::string& word : builtProgramWords(program)) {
    if (!line.empty()) line += ' ';
    line += shellQuoted(word);
  }
  return line;
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_BUILT_PROGRAM_H_
