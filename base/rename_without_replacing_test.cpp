// Renaming without replacing, through renameat2 and through a link.
#include "base/rename_without_replacing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "testing/store_files.h"

namespace tesselink {
namespace {

using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;

using Rename = int (*)(int, const char*, const char*);

TEST(RenameWithoutReplacing, NeverReplacesAnExistingFile) {
  for (Rename rename : {&renameWithoutReplacing, &renameByLink}) {
    ScratchDirectory directory;
    writeFile("from", "old");
    writeFile("taken", "keep");
    EXPECT_EQ(rename(AT_FDCWD, "from", "taken"), EEXIST);
    EXPECT_EQ(readFile("from"), "old");
    EXPECT_EQ(readFile("taken"), "keep");
    EXPECT_EQ(rename(AT_FDCWD, "absent", "free"), ENOENT);
    EXPECT_FALSE(std::filesystem::exists("free"));
    EXPECT_EQ(rename(AT_FDCWD, "from", "free"), 0);
    EXPECT_FALSE(std::filesystem::exists("from"));
    EXPECT_EQ(readFile("free"), "old");

    // Named from a directory descriptor.
    std::filesystem::create_directory("inner");
    writeFile("inner/a", "inside");
    const int inner = ::open("inner", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(inner, 0);
    EXPECT_EQ(rename(inner, "a", "b"), 0);
    ::close(inner);
    EXPECT_EQ(readFile("inner/b"), "inside");
    EXPECT_FALSE(std::filesystem::exists("inner/a"));
  }
}

// The link is made in a directory that may be written, but the old name is
// in one that may not: the old name stays, and the new link goes again, so
// the file is not left under two names.
TEST(RenameWithoutReplacing, ByLinkUndoesTheLinkWhenTheOldNameCannotBeRemoved) {
  TESSELINK_EXPECT_UNPRIVILEGED([] {
    std::filesystem::create_directory("kept");
    std::filesystem::create_directory("open");
    writeFile("kept/file", "bytes");
    if (::chmod("kept", 0555) != 0) return false;
    const int error = renameByLink(AT_FDCWD, "kept/file", "open/file");
    const bool undone = error == EACCES && !std::filesystem::exists("open/file") && readFile("kept/file") == "bytes";
    ::chmod("kept", 0755);
    return undone;
  });
}

}  // namespace
}  // namespace tesselink
