// A file that appears only when complete: made under a temporary name,
// renamed into place without replacing what is there, removed on failure
// and on an ending signal.
#include "export/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
    ASSERT_EQ(file.begin(), OutputFile::Status::kDone) << file.error();
    const std::vector<std::string> during = names();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during[0].starts_with(".sales.db.")) << during[0];
    EXPECT_EQ(during[0].size(), std::string(".sales.db.").size() + 6);
    write(file, "complete");
    EXPECT_EQ(readFile(file.temporaryPath()), "complete") << "a path to the temporary file";
    EXPECT_EQ(file.commit(), OutputFile::Status::kDone) << file.error();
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
    ASSERT_EQ(file.begin(), OutputFile::Status::kDone) << file.error();
    write(file, "x");
    EXPECT_EQ(file.commit(), OutputFile::Status::kDone) << file.error();
  }
  ::close(base);
  EXPECT_EQ(names("out"), std::vector<std::string>{"inner.db"});
}

TEST(OutputFile, NeverReplacesAFileUnlessAsked) {
  ScratchDirectory directory;
  writeFile("sales.db", "kept");
  {
    OutputFile file(AT_FDCWD, "sales.db", false);
    EXPECT_EQ(file.begin(), OutputFile::Status::kExists);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"sales.db"});
  EXPECT_EQ(readFile("sales.db"), "kept");

  // A file that appears while the export runs is kept too, and the
  // temporary file goes.
  {
    OutputFile file(AT_FDCWD, "late.db", false);
    ASSERT_EQ(file.begin(), OutputFile::Status::kDone);
    write(file, "new");
    writeFile("late.db", "came first");
    EXPECT_EQ(file.commit(), OutputFile::Status::kExists);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"late.db", "sales.db"}));
  EXPECT_EQ(readFile("late.db"), "came first");

  // A dangling symbolic link is a name taken as well.
  ASSERT_EQ(::symlink("nowhere", "link.db"), 0);
  {
    OutputFile file(AT_FDCWD, "link.db", false);
    EXPECT_EQ(file.begin(), OutputFile::Status::kExists);
  }
  // Asked to, it replaces the file.
  {
    OutputFile file(AT_FDCWD, "sales.db", true);
    ASSERT_EQ(file.begin(), OutputFile::Status::kDone);
    write(file, "replaced");
    EXPECT_EQ(file.commit(), OutputFile::Status::kDone) << file.error();
  }
  EXPECT_EQ(readFile("sales.db"), "replaced");
  EXPECT_EQ(names(), (std::vector<std::string>{"late.db", "link.db", "sales.db"}));
}

TEST(OutputFile, LeavesNothingBehindAfterAFailure) {
  ScratchDirectory directory;
  {
    OutputFile file(AT_FDCWD, "given up.db", false);
    ASSERT_EQ(file.begin(), OutputFile::Status::kDone);
    write(file, "half");
  }  // never committed
  EXPECT_EQ(names(), std::vector<std::string>{});

  OutputFile nowhere(AT_FDCWD, "no/such/dir/sales.db", false);
  EXPECT_EQ(nowhere.begin(), OutputFile::Status::kFailed);
  EXPECT_EQ(nowhere.error(), "cannot create no/such/dir/sales.db: No such file or directory");
  OutputFile directoryName(AT_FDCWD, "out/", false);
  EXPECT_EQ(directoryName.begin(), OutputFile::Status::kFailed);
  EXPECT_EQ(directoryName.error(), "cannot create out/: Is a directory");

  // Replacing a directory fails at the rename, and the temporary file goes.
  std::filesystem::create_directories("taken/inside");
  {
    OutputFile file(AT_FDCWD, "taken", true);
    ASSERT_EQ(file.begin(), OutputFile::Status::kDone);
    EXPECT_EQ(file.commit(), OutputFile::Status::kFailed);
    EXPECT_TRUE(file.error().starts_with("cannot put in place taken: ")) << file.error();
  }
  EXPECT_EQ(names(), std::vector<std::string>{"taken"});
}

// SIGINT, SIGTERM and SIGHUP remove the temporary file and still end the
// program as they would have; an ignored one stays ignored.
TEST(OutputFile, AnEndingSignalRemovesTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDirectory directory;
    const pid_t child = ::fork();
    if (child == 0) {
      OutputFile file(AT_FDCWD, "sales.db", false);
      if (file.begin() != OutputFile::Status::kDone) ::_exit(1);
      ::raise(signal);
      ::_exit(2);  // not reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(names(), std::vector<std::string>{});
  }

  ScratchDirectory directory;
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);  // as under nohup
    OutputFile file(AT_FDCWD, "sales.db", false);
    if (file.begin() != OutputFile::Status::kDone) ::_exit(1);
    ::raise(SIGHUP);
    ::_exit(file.commit() == OutputFile::Status::kDone ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(names(), std::vector<std::string>{"sales.db"});
}

}  // namespace
}  // namespace tesselink
