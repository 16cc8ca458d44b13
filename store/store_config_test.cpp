/*
 * Checks reading and writing of the settings record, mostly by comparing whole byte images, so
 * that reserved bytes count as much as named fields. Tests on the fixture pass a path inside a
 * temporary directory. The file-mode and odd-file tests use the default relative name and so act
 * in whatever directory is current when their check runs.
 */
#include "store/store_config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "testing/store_files.h"

namespace tesselink {
namespace {

using Bytes = std::string;
using testing::bytesOf;

Bytes defaultBytes() {
  Bytes bytes(300, 0);
  bytes[157] = 0x1D;
  return bytes;
}

// Bytes 0, 1, 2, ... wrapping at 251, so that every offset holds its own value.
Bytes pattern(std::size_t size) {
  Bytes bytes(size, '\0');
  // The values run from 1 to 251 and are never zero: offset 157 holds 158, not the default 0x1D,
  // so bytes that were read can't pass for defaults.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251 + 1);
  return bytes;
}

// QZ.CNF in a fresh directory, named by its path.
class StoreConfigFile : public ::testing::Test {
 protected:
  void writeFile(const Bytes& bytes) { testing::writeFile(path_, bytes); }
  // A missing file and an empty one both give an empty string here; fileExists() tells them apart.
  Bytes readFile() const { return testing::readFile(path_).value_or(""); }
  bool fileExists() const { return ::access(path_.c_str(), F_OK) == 0; }

  testing::TemporaryDirectory directory_{"store_config"};
  // Built from directory_, which must therefore stay declared before it.
  std::string path_ = (directory_.path() / "QZ.CNF").string();
};

TEST(StoreConfig, IsBuiltWithZerosAndTheDefaultPaymentMethods) {
  const StoreConfig config;
  EXPECT_EQ(bytesOf(config), defaultBytes());
  EXPECT_EQ(config.taxRate.toExtended(), static_cast<Extended>(0));
}

TEST_F(StoreConfigFile, MissingFileLeavesTheDefaults) {
  StoreConfig config;
  readConfig(config, path_.c_str());
  EXPECT_EQ(bytesOf(config), defaultBytes());
  EXPECT_FALSE(fileExists()) << "reading never creates the file";
}

TEST_F(StoreConfigFile, ShortAndLongFilesFillTheRecordFromTheStart) {
  struct Case {
    std::size_t fileSize;
    std::size_t bytesTaken;
  };
  // 299 and 300 sit on either side of a full record; 400 shows that the surplus is dropped.
  for (const Case c : {Case{0, 0}, Case{10, 10}, Case{299, 299}, Case{300, 300}, Case{400, 300}}) {
    const Bytes contents = pattern(c.fileSize);
    writeFile(contents);
    StoreConfig config;
    readConfig(config, path_.c_str());
    Bytes expected = defaultBytes();
    // Overlaying the defaults models a partial read: with 10 bytes, offset 157 still expects 0x1D.
    std::copy(contents.begin(), contents.begin() + static_cast<std::ptrdiff_t>(c.bytesTaken), expected.begin());
    EXPECT_EQ(bytesOf(config), expected) << c.fileSize << " bytes";
  }
  // Ten bytes: both counters, the home state and three bytes of the first card name.
  writeFile({2, 0, 7, 0, 'N', 'Y', 0, 'V', 'i', 's'});
  StoreConfig config;
  readConfig(config, path_.c_str());
  // The low byte comes first in the file, so the two counters read as 2 and 7 on a little-endian
  // host.
  EXPECT_EQ(config.categoryCount, 2);
  EXPECT_EQ(config.currentCategory, 7);
  EXPECT_STREQ(config.homeState, "NY");
  // The file ends at offset 9; the terminator is the zero that config already held at offset 10.
  EXPECT_STREQ(config.cardNames[0], "Vis");
  EXPECT_EQ(config.paymentMethods, 0x1D);
}

TEST(StoreConfigFileModes, ReadOnlyFileIsTreatedAsMissing) {
  TESSELINK_EXPECT_UNPRIVILEGED([] {
    const Bytes contents = pattern(300);
    testing::writeFile(kConfigFileName, contents);
    if (::chmod(kConfigFileName, 0444) != 0) return false;
    StoreConfig config;
    readConfig(config);
    // The file differs from the defaults, so equality shows that nothing was read.
    return bytesOf(config) == defaultBytes();
  });
}

TEST(StoreConfigFileModes, ReadOnlyFileIsReadWhenReadingIsEnough) {
  TESSELINK_EXPECT_UNPRIVILEGED([] {
    const Bytes contents = pattern(300);
    testing::writeFile(kConfigFileName, contents);
    if (::chmod(kConfigFileName, 0444) != 0) return false;
    StoreConfig config;
    readConfig(config, StoreAccess::kReadable);
    // The second record goes through the overload with a name, so both must honour the access
    // argument.
    StoreConfig named;
    readConfig(named, kConfigFileName, StoreAccess::kReadable);
    return bytesOf(config) == contents && bytesOf(named) == contents;
  });
}

// Every name a FIFO, a device or a socket: the read ends at once with the
// defaults, and a save leaves the name as it is.
TEST(StoreConfigOddFiles, FileThatIsNotRegularIsTreatedAsMissing) {
  testing::expectWithEveryOddFile({kConfigFileName}, [] {
    StoreConfig config;
    readConfig(config);
    return bytesOf(config) == defaultBytes();
  });
  testing::expectWithEveryOddFile(
      {kConfigFileName},
      [] {
        writeConfig(StoreConfig{});
        return testing::isStillOdd(kConfigFileName);
      },
      testing::OddFileUse::kSave);
}

TEST_F(StoreConfigFile, WriteCreatesAMissingFileOfExactlyTheRecord) {
  StoreConfig config;
  config.categoryCount = 3;
  // Two letters and the NUL fill the three bytes exactly.
  std::strcpy(config.homeState, "CA");
  writeConfig(config, path_.c_str());
  EXPECT_EQ(readFile(), bytesOf(config));
}

TEST_F(StoreConfigFile, WriteOverALongerFileKeepsItsTail) {
  const Bytes before = pattern(400);
  writeFile(before);
  const StoreConfig config;
  writeConfig(config, path_.c_str());
  const Bytes after = readFile();
  ASSERT_EQ(after.size(), 400U);
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 300), defaultBytes());
  EXPECT_EQ(Bytes(after.begin() + 300, after.end()), Bytes(before.begin() + 300, before.end()));
}

TEST_F(StoreConfigFile, ReadThenWriteReproducesEveryByteIncludingTheReserved) {
  const Bytes before = pattern(300);
  writeFile(before);
  StoreConfig config;
  readConfig(config, path_.c_str());
  ::unlink(path_.c_str());
  // With the old file unlinked, the bytes compared below can only come from config.
  writeConfig(config, path_.c_str());
  EXPECT_EQ(readFile(), before);
}

}  // namespace
}  // namespace tesselink
