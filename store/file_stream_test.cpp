#include "store/file_stream.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/store_files.h"

namespace tesselink {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

TEST(FileStreamOpen, NeitherOpenTakesAFileThatIsNotRegular) {
  testing::expectWithEveryOddFile({"ODD"}, [] {
    FileStream stream;
    char byte = 0;
    const bool existingRefused =
        !stream.openExisting("ODD") && !stream.isOpen() && stream.read(&byte, 1) == 0 && !stream.write("x", 1);
    const bool createRefused = !stream.openOrCreate("ODD") && !stream.good();
    return existingRefused && createRefused && testing::isStillOdd("ODD");
  });
}

TEST(FileStreamOpen, RegularFileThroughALinkOpensAndReads) {
  ScratchDirectory directory;
  writeFile("REAL", "abc");
  ASSERT_EQ(::symlink("REAL", "LINK"), 0);
  FileStream stream;
  ASSERT_TRUE(stream.openExisting("LINK"));
  char bytes[4] = {};
  EXPECT_EQ(stream.read(bytes, sizeof bytes), 3u);
  EXPECT_STREQ(bytes, "abc");
}

TEST(FileStreamOpen, RefusedOpenClosesTheFileOpenBefore) {
  ScratchDirectory directory;
  writeFile("REAL", "abc");
  ASSERT_EQ(::mkfifo("PIPE", 0666), 0);
  FileStream stream;
  ASSERT_TRUE(stream.openExisting("REAL"));
  EXPECT_FALSE(stream.openExisting("PIPE"));
  EXPECT_FALSE(stream.isOpen());
  EXPECT_FALSE(stream.size());
}

}  // namespace
}  // namespace tesselink
