// Test support: fresh directories that are removed with everything in them
// when the object goes, one of them the current directory for its life.
// Used by the tests, benchmarks and fuzz targets that write store files; the
// store's files are always named relative to the current directory.
#ifndef TESSELINK_TESTING_SCRATCH_DIRECTORY_H_
#define TESSELINK_TESTING_SCRATCH_DIRECTORY_H_

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tesselink::testing {

// A fresh directory PREFIX-XXXXXX under the temporary one, removed with all
// it holds when the object goes. A directory that cannot be made ends the
// program: no test could go on without it.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(std::string_view prefix = "tesselink") {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A TemporaryDirectory that is the current directory for the life of the
// object; the directory that was current before is current again afterwards.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view prefix = "tesselink-cat")
      : previous_(std::filesystem::current_path()), directory_(prefix) {
    std::filesystem::current_path(directory_.path());
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return directory_.path(); }

 private:
  std::filesystem::path previous_;
  TemporaryDirectory directory_;  // removed after previous_ is current again
};

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_SCRATCH_DIRECTORY_H_
