/*
 * Checks which names FileStream agrees to open and what state a refused or finished open leaves
 * behind. Most tests put small files, links or FIFOs under relative names, open them through one
 * stream and then query that stream. Several reuse the stream on purpose, because each open begins
 * with a close that drops the earlier descriptor, size and failed state. The last test compares
 * both access modes across a table of file modes.
 */
#include "store/file_stream.h"

#include <cstdio>
#include <string>

#include <sys/stat.h>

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
    // The && order matters: read and write are tried only after the refused open, and must then
    // report nothing done.
    const bool existingRefused =
        !stream.openExisting("ODD") && !stream.isOpen() && stream.read(&byte, 1) == 0 && !stream.write("x", 1);
    // openOrCreate's own close clears the failure left by openExisting, so this refusal is judged
    // afresh.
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
  // One byte more than the file holds: read has to meet the end of the file, and the zero left in
  // the last byte terminates the text.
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
  // The refusal comes after the close, so REAL's descriptor is gone too.
  EXPECT_FALSE(stream.openExisting("PIPE"));
  EXPECT_FALSE(stream.isOpen());
  EXPECT_FALSE(stream.size());
}

// The size the open found stays the stream's answer until it closes or
// fails to open another file.
TEST(FileStreamOpen, OpenedSizeIsTheSizeTheOpenFound) {
  ScratchDirectory directory;
  writeFile("REAL", "abc");
  ASSERT_EQ(::mkfifo("PIPE", 0666), 0);
  FileStream stream;
  EXPECT_FALSE(stream.openedSize());
  ASSERT_TRUE(stream.openExisting("REAL"));
  EXPECT_EQ(stream.openedSize(), 3u);
  stream.close();
  EXPECT_FALSE(stream.openedSize());
  ASSERT_TRUE(stream.openExisting("REAL"));
  EXPECT_FALSE(stream.openExisting("PIPE"));
  EXPECT_FALSE(stream.openedSize());
  // Unlike PIPE, which stat finds and S_ISREG rejects, GONE fails at the lookup itself.
  EXPECT_FALSE(stream.openExisting("GONE"));
  EXPECT_FALSE(stream.openedSize());
}

// A stream opened to read holds a read-only descriptor: nothing written to it
// reaches the file, whichever access opened it.
TEST(FileStreamOpen, StreamOpenedToReadCannotWrite) {
  ScratchDirectory directory;
  writeFile("REAL", "abc");
  for (const StoreAccess access : {StoreAccess::kWritableRequired, StoreAccess::kReadable}) {
    FileStream stream;
    ASSERT_TRUE(stream.openExisting("REAL", access));
    EXPECT_FALSE(stream.write("xyz", 3));
    EXPECT_FALSE(stream.good());
    stream.close();
    EXPECT_EQ(testing::readFile("REAL"), "abc");
  }
}

// What each access opens, as a user to whom modes apply: kWritableRequired
// only what that user may also write, kReadable whatever it may read.
TEST(FileStreamAccess, WritableRequiredRefusesWhatReadingAloneTakes) {
  const auto check = [] {
    const struct {
      const char* name;
      mode_t mode;
      // 0222 passes the W_OK question but fails at the O_RDONLY open, so WRITE-ONLY is false in
      // both columns.
      bool writableRequiredOpens;
      bool readableOpens;
    } cases[] = {
        {"READ-WRITE", 0644, true, true},
        {"READ-ONLY", 0444, false, true},
        {"WRITE-ONLY", 0222, false, false},
        {"NEITHER", 0000, false, false},
    };
    bool ok = true;
    for (const auto& c : cases) {
      writeFile(c.name, "abc");
      // The mode is set after the content is written, and chmod, unlike creation, ignores the
      // umask.
      if (::chmod(c.name, c.mode) != 0) return false;
      for (const StoreAccess access : {StoreAccess::kWritableRequired, StoreAccess::kReadable}) {
        const bool expected = access == StoreAccess::kReadable ? c.readableOpens : c.writableRequiredOpens;
        FileStream stream;
        char bytes[4] = {};
        const bool opened = stream.openExisting(c.name, access);
        const bool read = opened && stream.read(bytes, sizeof bytes) == 3 && std::string(bytes) == "abc";
        if (opened != expected || (opened && !read)) {
          std::fprintf(stderr, "%s (mode %o): %s with %s\n", c.name, static_cast<unsigned>(c.mode),
                       opened ? "opened" : "refused",
                       access == StoreAccess::kReadable ? "kReadable" : "kWritableRequired");
          ok = false;
        }
      }
    }
    return ok;
  };
  // Root passes W_OK even on a 0444 file, which would break the READ-ONLY row.
  TESSELINK_EXPECT_UNPRIVILEGED(check);
}

}  // namespace
}  // namespace tesselink
