// A file that appears only when complete: made under a temporary name,
// renamed into place without replacing what is there, removed on failure
// and on an ending signal.
#include "export/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ending_signals.h"
#include "testing/store_files.h"

namespace tesselink {
namespace {

using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;

// The names in the current directory, in order.
std::vector<std::string> names(const std::string& directory = ".") {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

void write(const OutputFile& file, const std::string& bytes) {
  ASSERT_EQ(::write(file.fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(OutputFile, AppearsUnderItsNameOnlyWhenCommitted) {
  ScratchDirectory directory;
  const mode_t umask = ::umask(027);
  {
    OutputFile file(AT_FDCWD, "sales.db", false);
    const Status begun = file.begin();
    ASSERT_TRUE(begun) << begun.text();
    const std::vector<std::string> during = names();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during[0].starts_with(".sales.db.")) << during[0];
    EXPECT_EQ(during[0].size(), std::string(".sales.db.").size() + 6);
    write(file, "complete");
    EXPECT_EQ(readFile(file.temporaryPath()), "complete") << "a path to the temporary file";
    const Status committed = file.commit();
    EXPECT_TRUE(committed) << committed.text();
  }
  ::umask(umask);
  EXPECT_EQ(names(), std::vector<std::string>{"sales.db"});
  EXPECT_EQ(readFile("sales.db"), "complete");
  struct stat info {};
  ASSERT_EQ(::stat("sales.db", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "0666 less the umask";

  // In another directory, named from a directory descriptor.
  std::filesystem::create_directory("out");
  const int base = ::open(".", O_PATH | O_DIRECTORY);
  ASSERT_GE(base, 0);
  {
    OutputFile file(base, "out/inner.db", false);
    const Status begun = file.begin();
    ASSERT_TRUE(begun) << begun.text();
    write(file, "x");
    const Status committed = file.commit();
    EXPECT_TRUE(committed) << committed.text();
  }
  ::close(base);
  EXPECT_EQ(names("out"), std::vector<std::string>{"inner.db"});
}

TEST(OutputFile, NeverReplacesAFileUnlessAsked) {
  ScratchDirectory directory;
  writeFile("sales.db", "kept");
  {
    OutputFile file(AT_FDCWD, "sales.db", false);
    EXPECT_EQ(file.begin().code(), StatusCode::kExists);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"sales.db"});
  EXPECT_EQ(readFile("sales.db"), "kept");

  // A file that appears while the export runs is kept too, and the
  // temporary file goes.
  {
    OutputFile file(AT_FDCWD, "late.db", false);
    ASSERT_TRUE(file.begin());
    write(file, "new");
    writeFile("late.db", "came first");
    EXPECT_EQ(file.commit().code(), StatusCode::kExists);
    EXPECT_EQ(names(), (std::vector<std::string>{"late.db", "sales.db"})) << "the temporary file is left";
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"late.db", "sales.db"}));
  EXPECT_EQ(readFile("late.db"), "came first");

  // A dangling symbolic link is a name taken as well.
  ASSERT_EQ(::symlink("nowhere", "link.db"), 0);
  {
    OutputFile file(AT_FDCWD, "link.db", false);
    EXPECT_EQ(file.begin().code(), StatusCode::kExists);
  }
  // Asked to, it replaces the file.
  {
    OutputFile file(AT_FDCWD, "sales.db", true);
    ASSERT_TRUE(file.begin());
    write(file, "replaced");
    const Status committed = file.commit();
    EXPECT_TRUE(committed) << committed.text();
  }
  EXPECT_EQ(readFile("sales.db"), "replaced");
  EXPECT_EQ(names(), (std::vector<std::string>{"late.db", "link.db", "sales.db"}));
}

TEST(OutputFile, LeavesNothingBehindAfterAFailure) {
  ScratchDirectory directory;
  {
    OutputFile file(AT_FDCWD, "given up.db", false);
    ASSERT_TRUE(file.begin());
    write(file, "half");
  }  // never committed
  EXPECT_EQ(names(), std::vector<std::string>{});

  OutputFile nowhere(AT_FDCWD, "no/such/dir/sales.db", false);
  const Status failed = nowhere.begin();
  EXPECT_EQ(failed.code(), StatusCode::kFailed);
  EXPECT_EQ(failed.text(), "cannot create no/such/dir/sales.db: No such file or directory");
  OutputFile directoryName(AT_FDCWD, "out/", false);
  const Status noName = directoryName.begin();
  EXPECT_EQ(noName.code(), StatusCode::kFailed);
  EXPECT_EQ(noName.text(), "cannot create out/: Is a directory");

  // A directory is not replaced, and a commit that fails removes its
  // temporary file at once, not only when the file is given up.
  std::filesystem::create_directories("taken/inside");
  {
    OutputFile file(AT_FDCWD, "taken", true);
    const Status failed = file.begin();
    EXPECT_EQ(failed.code(), StatusCode::kFailed);
    EXPECT_EQ(failed.text(), "cannot replace taken: it is not a regular file");
  }
  std::filesystem::remove_all("taken");
  writeFile("taken", "a file at begin");
  {
    OutputFile file(AT_FDCWD, "taken", true);
    ASSERT_TRUE(file.begin());
    std::filesystem::remove("taken");
    std::filesystem::create_directories("taken/inside");
    const Status failed = file.commit();
    EXPECT_EQ(failed.code(), StatusCode::kFailed);
    EXPECT_EQ(failed.text(), "cannot replace taken: it is not a regular file");
    EXPECT_EQ(names(), std::vector<std::string>{"taken"}) << "the temporary file is left after the commit";
  }
  EXPECT_EQ(names(), std::vector<std::string>{"taken"});
}

// A protected file is never written, under its own name, a hard link's, or
// through a symbolic link, asked to replace or not; and one that appears
// under the name while the file is made is kept too.
TEST(OutputFile, NeverWritesAProtectedFileUnderAnyName) {
  ScratchDirectory directory;
  writeFile("QZSALES.DAT", "the store's sales");
  ASSERT_EQ(::link("QZSALES.DAT", "hard.db"), 0);
  ASSERT_EQ(::symlink("QZSALES.DAT", "soft.db"), 0);
  const std::vector<FileIdentity> store = identitiesOf(AT_FDCWD, "QZSALES.DAT");
  ASSERT_EQ(store.size(), 1u);
  const std::vector<std::string> before = names();
  for (const bool replace : {false, true}) {
    for (const char* name : {"QZSALES.DAT", "hard.db", "soft.db"}) {
      SCOPED_TRACE(std::string(name) + (replace ? " --force" : ""));
      OutputFile file(AT_FDCWD, name, replace, store);
      const Status refused = file.begin();
      EXPECT_EQ(refused.code(), StatusCode::kProtected);
      EXPECT_EQ(refused.message(), std::string(name) + " is QZSALES.DAT");
      EXPECT_EQ(names(), before);
    }
  }
  {
    OutputFile file(AT_FDCWD, "late.db", true, store);
    ASSERT_TRUE(file.begin());
    write(file, "new");
    ASSERT_EQ(::link("QZSALES.DAT", "late.db"), 0);
    EXPECT_EQ(file.commit().code(), StatusCode::kProtected);
    EXPECT_EQ(names(), (std::vector<std::string>{"QZSALES.DAT", "hard.db", "late.db", "soft.db"}));
  }
  EXPECT_EQ(readFile("QZSALES.DAT"), "the store's sales");
  // Other files are written as ever.
  OutputFile other(AT_FDCWD, "sales.db", false, store);
  ASSERT_TRUE(other.begin());
  EXPECT_TRUE(other.commit());
}

// Asked to replace, it replaces a regular file or a symbolic link (the link
// itself), never a FIFO or a device.
TEST(OutputFile, ReplacesOnlyARegularFileOrASymbolicLink) {
  ScratchDirectory directory;
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // A copy of the null device, where this user may make one.
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  const bool device = ::mknod("null", S_IFCHR | 0666, null.st_rdev) == 0;
  if (!device) std::cerr << "no device can be made here; the device case is left out\n";
  ASSERT_EQ(::symlink("fifo", "link"), 0);
  for (const char* name : {"fifo", "null"}) {
    if (std::string(name) == "null" && !device) continue;
    SCOPED_TRACE(name);
    OutputFile file(AT_FDCWD, name, true);
    const Status failed = file.begin();
    EXPECT_EQ(failed.code(), StatusCode::kFailed);
    EXPECT_EQ(failed.text(), std::string("cannot replace ") + name + ": it is not a regular file");
  }
  struct stat info {};
  ASSERT_EQ(::lstat("fifo", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  if (device) {
    ASSERT_EQ(::lstat("null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
  {
    OutputFile file(AT_FDCWD, "link", true);
    const Status begun = file.begin();
    ASSERT_TRUE(begun) << begun.text();
    write(file, "in place of the link");
    const Status committed = file.commit();
    EXPECT_TRUE(committed) << committed.text();
  }
  EXPECT_EQ(readFile("link"), "in place of the link");
  ASSERT_EQ(::lstat("fifo", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the link's target is kept";
}

// Every signal whose default action ends the program removes the temporary
// file and still ends the program as it would have; an ignored one stays
// ignored.
TEST(OutputFile, AnEndingSignalRemovesTheTemporaryFile) {
  forEachEndingSignal([](int signal) {
    SCOPED_TRACE(std::to_string(signal) + " " + strsignal(signal));
    ScratchDirectory directory;
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::signal(signal, SIG_DFL);  // a sanitizer's own handler must not decide
      OutputFile file(AT_FDCWD, "sales.db", false);
      if (!file.begin()) ::_exit(1);
      // Held back until it is seen to be there: an emulator (qemu) drops
      // the real-time signals it has no host signal for.
      sigset_t only;
      ::sigemptyset(&only);
      ::sigaddset(&only, signal);
      ::sigprocmask(SIG_BLOCK, &only, nullptr);
      ::raise(signal);
      sigset_t pending;
      if (::sigpending(&pending) != 0 || !::sigismember(&pending, signal)) ::_exit(77);
      ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
      ::_exit(2);  // not reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
      std::cerr << "signal " << signal << " never arrives here; left out\n";
      return;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(names(), std::vector<std::string>{});
  });

  ScratchDirectory directory;
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);  // as under nohup
    OutputFile file(AT_FDCWD, "sales.db", false);
    if (!file.begin()) ::_exit(1);
    ::raise(SIGHUP);
    ::_exit(file.commit() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(names(), std::vector<std::string>{"sales.db"});
}

// A library's temporary files in the scratch directory go with the
// temporary file: at commit, at destruction and on an ending signal,
// however many there are (more than one reading of the directory holds).
TEST(OutputFile, TheScratchDirectoryGoesWithEverythingInIt) {
  const auto fill = [](OutputFile& file) {
    Result<std::string> scratch = file.scratchDirectory();
    if (!scratch) return false;
    for (int k = 0; k < 300; ++k) {
      const std::string name = *scratch + "/tmp." + std::string(40, 'x') + std::to_string(k);
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) return false;
      ::close(fd);
    }
    return file.scratchDirectory() == *scratch;
  };
  {
    ScratchDirectory directory;
    {
      OutputFile file(AT_FDCWD, "sales.xlsx", false);
      ASSERT_TRUE(file.begin());
      ASSERT_TRUE(fill(file));
      EXPECT_EQ(names().size(), 2u);
      ASSERT_TRUE(file.commit());
      EXPECT_EQ(names(), std::vector<std::string>{"sales.xlsx"});
    }
    std::filesystem::remove("sales.xlsx");
    {
      OutputFile file(AT_FDCWD, "sales.xlsx", false);
      ASSERT_TRUE(file.begin());
      ASSERT_TRUE(fill(file));
    }
    EXPECT_EQ(names(), std::vector<std::string>{});
  }
  ScratchDirectory directory;
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGTERM, SIG_DFL);
    OutputFile file(AT_FDCWD, "sales.xlsx", false);
    if (!file.begin() || !fill(file)) ::_exit(1);
    ::raise(SIGTERM);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tesselink
