// Helpers for tests of the store's files: a scratch directory to work in,
// whole-file byte access, record-to-bytes conversion and a way to check what
// an unprivileged user meets (root ignores file modes).
#ifndef TESSELINK_STORE_TEST_SUPPORT_H_
#define TESSELINK_STORE_TEST_SUPPORT_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tesselink::testing {

// Makes a fresh directory and works in it for the life of the object; the
// store's files are always named relative to the current directory.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tesselink-cat-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The file's bytes, or nothing when it is not a regular file or cannot be read.
inline std::optional<std::string> readFile(const std::string& name) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(name, ignored)) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename Record>
std::string bytesOf(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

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

}  // namespace tesselink::testing

#endif  // TESSELINK_STORE_TEST_SUPPORT_H_
