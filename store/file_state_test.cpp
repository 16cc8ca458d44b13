/*
 * Fills one scratch directory with a file, a directory, a FIFO, a terminal and a dangling link,
 * then checks the state unopenedFileState gives for their names and for paths that lead nowhere.
 */
#include "store/file_state.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/store_files.h"

namespace tesselink {
namespace {

TEST(StoreFileState, SaysWhyAFileDidNotOpenFromItsNameAlone) {
  testing::ScratchDirectory directory;
  testing::writeFile("regular", "x");
  ASSERT_EQ(::mkdir("directory", 0777), 0);
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  ASSERT_TRUE(testing::makeOddFile(testing::OddFile::kTerminal, "tty"));
  // The target is never created, so the link itself exists while following it finds nothing.
  ASSERT_EQ(::symlink("absent", "dangling"), 0);
  const struct {
    const char* name;
    StoreFileState state;
  } cases[] = {
      {"absent", StoreFileState::kMissing},        {"dangling", StoreFileState::kMissing},
      {"regular/below", StoreFileState::kMissing}, {"regular", StoreFileState::kUnreadable},
      {"directory", StoreFileState::kNotRegular},  {"fifo", StoreFileState::kNotRegular},
      {"tty", StoreFileState::kNotRegular},
  };
  for (const auto& c : cases) EXPECT_EQ(unopenedFileState(c.name), c.state) << c.name;
}

}  // namespace
}  // namespace tesselink
