// What the file-reading fuzz targets share: a check that stops the run when
// a promise is broken, a scratch directory to work in, and a whole-file write.
#ifndef TESSELINK_FUZZ_FUZZ_FILES_H_
#define TESSELINK_FUZZ_FUZZ_FILES_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "testing/scratch_directory.h"

namespace tesselink::fuzzing {

inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Makes a fresh directory named after `prefix` and works in it; it is
// removed when the fuzzer exits. The store's files are named relative to the
// current directory, so each input is written there. Called once, from
// LLVMFuzzerInitialize.
inline void enterScratchDirectory(const char* prefix) { static const testing::ScratchDirectory directory(prefix); }

// libFuzzer reads its command line only after LLVMFuzzerInitialize, and
// takes the paths on it (corpus directories, the dictionary, where crash
// files go) relative to the current directory. For a target that leaves that
// directory this makes each relative path absolute against the directory the
// fuzzer was started in, and sends crash files there when no
// -artifact_prefix is given, so that they outlive the scratch directory as
// they would without it. Call it before enterScratchDirectory. The program's
// own name must stay as given (libFuzzer stops if it changes), so -jobs and
// -fork, which start it again, want it started by its absolute path.
inline void anchorArguments(int* argc, char*** argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  std::error_code error;
  const std::filesystem::path start = std::filesystem::current_path(error);
  if (error) std::abort();
  const auto anchored = [&start](std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    return (start / path).string();
  };

  bool hasArtifactPrefix = false;
  arguments.assign(1, (*argv)[0]);
  for (int i = 1; i < *argc; ++i) {
    const std::string_view argument = (*argv)[i];
    std::string rewritten(argument);
    if (argument.empty() || argument.front() != '-') {
      rewritten = anchored(argument);
    } else {
      for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
        if (argument.starts_with(flag)) rewritten = std::string(flag) + anchored(argument.substr(flag.size()));
      }
      hasArtifactPrefix = hasArtifactPrefix || argument.starts_with("-artifact_prefix=");
    }
    arguments.push_back(rewritten);
  }
  if (!hasArtifactPrefix) arguments.push_back("-artifact_prefix=" + start.string() + "/");

  pointers.clear();
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(arguments.size());
  *argv = pointers.data();
}

// Replaces the file `name` with exactly `size` bytes of `data`.
inline void writeWholeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  require(fd >= 0);
  require(size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
  ::close(fd);
}

}  // namespace tesselink::fuzzing

#endif  // TESSELINK_FUZZ_FUZZ_FILES_H_
