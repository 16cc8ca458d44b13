// The built program's outputs never land on a store file: not the database
// file under any name that leads to one, not standard output opened on one;
// --force replaces only a regular file or a link; a file size limit is a
// failed write, told, in every command. Each run is checked against the
// store's bytes and times before and after.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/program_run.h"
#include "testing/scratch_directory.h"
#include "testing/store_snapshot.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

using testing::changesSince;
using testing::readFile;
using testing::snapshot;
using testing::StoreState;
using testing::TemporaryDirectory;

// Writes the demo store into `directory`, which is made, with its files'
// names in lower case when `lowerCase`.
void writeDemo(const std::filesystem::path& directory, bool lowerCase = false) {
  const Status written = demo::writeDemoStore(demo::buildDemoStore(), directory.string());
  ASSERT_TRUE(written) << written.text();
  if (!lowerCase) return;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::filesystem::rename(entry.path(), directory / name);
  }
}

// Runs the built program with `args` in `directory`, standard output onto
// `output` (the test's descriptor, or /dev/null when -1) and standard error
// into a file of its own.
testing::ProgramRun run(const std::filesystem::path& directory, const std::vector<std::string>& args, int output = -1) {
  const TemporaryDirectory streams("tesselink-outputs");
  testing::ProgramStart start;
  start.args = args;
  start.directory = directory.string();
  start.output = output >= 0 ? testing::ProgramOutput::kDescriptor : testing::ProgramOutput::kNull;
  start.outputFd = output;
  start.errorPath = (streams.path() / "err").string();
  return testing::runBuiltProgram(start);
}

// The names in `directory` that begin with a point: a temporary file left.
std::vector<std::string> hiddenNames(const std::filesystem::path& directory) {
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path().filename().string());
  }
  return hidden;
}

// A database named as a file of the store, under its own name, another
// letter case's, a hard link's or a symbolic link's, is refused with and
// without --force; nothing is written and no temporary file stays.
TEST(StoreFileOutput, ADatabaseIsNeverMadeOverAStoreFile) {
  const TemporaryDirectory place("tesselink-outputs");
  const std::filesystem::path store = place.path() / "store";
  const std::filesystem::path lower = place.path() / "lower";
  writeDemo(store);
  writeDemo(lower, true);
  // Made before the snapshots: a new link to a file moves its change time.
  ASSERT_EQ(::link((store / "QZSALES.DAT").c_str(), (place.path() / "hard.db").c_str()), 0);
  ASSERT_EQ(::symlink("store/CAT.005", (place.path() / "soft.db").c_str()), 0);
  ASSERT_EQ(::link((store / "QZ.CNF").c_str(), (store / "settings.db").c_str()), 0);
  const struct Case {
    const char* output;  // from the directory the program starts in
    const char* storeDirectory;
    const char* says;  // the store file it is
  } cases[] = {
      {"store/QZSALES.DAT", "store", "QZSALES.DAT"}, {"store/CAT.005", "store", "CAT.005"},
      {"hard.db", "store", "QZSALES.DAT"},           {"soft.db", "store", "CAT.005"},
      {"store/settings.db", "store", "QZ.CNF"},      {"lower/qzsales.dat", "lower", "qzsales.dat"},
      {"lower/cat.000", "lower", "cat.000"},
  };
  const StoreState before = snapshot(store.string());
  const StoreState beforeLower = snapshot(lower.string());
  // The export's database and workbook and the report's file alike.
  const auto outputArgs = [](const std::string& form, const std::string& storeDirectory, const std::string& output) {
    return form == "report"
               ? std::vector<std::string>{"report", "-C", storeDirectory, "--format", "html", "--output", output}
               : std::vector<std::string>{"export", "-C", storeDirectory, "--format", form, "--output", output};
  };
  for (const Case& c : cases) {
    for (const std::string form : {"sqlite", "xlsx", "report"}) {
      for (const bool force : {false, true}) {
        SCOPED_TRACE(form + " " + c.output + (force ? " --force" : ""));
        std::vector<std::string> args = outputArgs(form, c.storeDirectory, c.output);
        if (force) args.push_back("--force");
        const testing::ProgramRun done = run(place.path(), args);
        EXPECT_EQ(done.status, 3);
        EXPECT_EQ(done.errors,
                  std::string("tesselink: --output ") + c.output + " is " + c.says + " of the store being read\n");
        EXPECT_EQ(changesSince(before, store.string()), "");
        EXPECT_EQ(changesSince(beforeLower, lower.string()), "");
        EXPECT_EQ(hiddenNames(place.path()), std::vector<std::string>{});
        EXPECT_EQ(hiddenNames(store), std::vector<std::string>{});
      }
    }
  }
  // A database that would be a new file of the store, in its directory
  // under a store file's name in another letter case or one the store
  // lacks, is refused too: later runs would read it as that file.
  for (const auto& [output, storeDirectory, name] : std::vector<std::array<std::string, 3>>{
           {"store/cat.005", "store", "CAT.005"},
           {"store/CAT.007", "store", "CAT.007"},
           {"store/qz.cnf", "store", "QZ.CNF"},
           {"lower/QZSALES.DAT", "lower", "QZSALES.DAT"},
           {"lower/../store/Cat.009", "store", "CAT.009"},
       }) {
    for (const std::string form : {"sqlite", "xlsx", "report"}) {
      SCOPED_TRACE(output + " " + form);
      std::vector<std::string> args = outputArgs(form, storeDirectory, output);
      args.push_back("--force");
      const testing::ProgramRun done = run(place.path(), args);
      EXPECT_EQ(done.status, 3);
      EXPECT_EQ(done.errors, "tesselink: --output " + output + " would be " + name + " of the store being read\n");
      EXPECT_EQ(changesSince(before, store.string()), "");
      EXPECT_EQ(changesSince(beforeLower, lower.string()), "");
    }
  }
  // A database of another name inside the store's directory is made.
  const testing::ProgramRun inside =
      run(place.path(), {"export", "-C", "store", "--format", "sqlite", "--output", "store/sales.db"});
  EXPECT_EQ(inside.status, 0) << inside.errors;
  EXPECT_TRUE(std::filesystem::is_regular_file(store / "sales.db"));
  const testing::ProgramRun report = run(place.path(), outputArgs("report", "store", "store/report.html"));
  EXPECT_EQ(report.status, 0) << report.errors;
  EXPECT_TRUE(std::filesystem::is_regular_file(store / "report.html"));
  // And once there, it is kept unless --force is given.
  const testing::ProgramRun again = run(place.path(), outputArgs("report", "store", "store/report.html"));
  EXPECT_EQ(again.status, 3);
  EXPECT_EQ(again.errors, "tesselink: store/report.html exists; give --force to replace it\n");
}

// Standard output opened on a file of the store (`>> QZSALES.DAT`) is
// refused by every command that writes there, before the store is read.
TEST(StoreFileOutput, StandardOutputOnAStoreFileIsRefusedByEveryCommand) {
  const TemporaryDirectory place("tesselink-outputs");
  const std::filesystem::path store = place.path() / "store";
  const std::filesystem::path lower = place.path() / "lower";
  writeDemo(store);
  writeDemo(lower, true);
  ASSERT_EQ(::link((store / "CAT.003").c_str(), (place.path() / "elsewhere").c_str()), 0);
  // Each command with its status on the demo store, whose check finds
  // something above notice level.
  const std::vector<std::pair<std::vector<std::string>, int>> commands = {
      {{"export"}, 0},
      {{"export", "--format", "jsonl"}, 0},
      {{"check"}, 1},
      {{"check", "--format", "jsonl"}, 1},
      {{"print", "--invoice", "10001"}, 0},
      {{"print", "--all"}, 0},
      {{"report"}, 0},
      {{"report", "--format", "html"}, 0},
  };
  const struct Target {
    std::filesystem::path file;  // opened for appending, as >> opens it
    std::filesystem::path directory;
    const char* says;
  } targets[] = {
      {store / "QZSALES.DAT", store, "QZSALES.DAT"},
      {store / "QZ.CNF", store, "QZ.CNF"},
      {place.path() / "elsewhere", store, "CAT.003"},
      {lower / "cat.001", lower, "cat.001"},
  };
  const StoreState before = snapshot(store.string());
  const StoreState beforeLower = snapshot(lower.string());
  for (const Target& target : targets) {
    for (const auto& [command, status] : commands) {
      SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : "") + " >> " + target.file.string());
      const int output = ::open(target.file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_GE(output, 0) << std::strerror(errno);
      const testing::ProgramRun done = run(target.directory, command, output);
      ::close(output);
      EXPECT_EQ(done.status, 3);
      EXPECT_EQ(done.errors,
                std::string("tesselink: standard output is ") + target.says + " of the store being read\n");
      EXPECT_EQ(changesSince(before, store.string()), "");
      EXPECT_EQ(changesSince(beforeLower, lower.string()), "");
    }
  }
  // The null device, or any other file, is written as ever.
  for (const auto& [command, status] : commands) {
    EXPECT_EQ(run(store, command).status, status) << command[0];
  }
}

// Standard error opened on a file of the store (`2>> QZSALES.DAT`), where
// every command writes its messages and the export its damage report, ends
// every command, the viewer's too, before anything reaches the store.
TEST(StoreFileOutput, StandardErrorOnAStoreFileEndsEveryCommandUntouched) {
  const TemporaryDirectory place("tesselink-outputs");
  const std::filesystem::path store = place.path() / "store";
  const std::filesystem::path lower = place.path() / "lower";
  writeDemo(store);
  writeDemo(lower, true);
  const std::vector<std::vector<std::string>> commands = {
      {}, {"export"}, {"export", "--format", "sqlite", "--output", "../x.db"}, {"check"}, {"print", "--all"}};
  const StoreState before = snapshot(store.string());
  const StoreState beforeLower = snapshot(lower.string());
  for (const auto& [file, directory] : {std::pair{store / "QZSALES.DAT", store}, std::pair{lower / "cat.001", lower}}) {
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE((command.empty() ? std::string("the viewer") : command[0]) + " 2>> " + file.string());
      const int error = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_GE(error, 0) << std::strerror(errno);
      testing::ProgramStart start;
      start.args = command;
      start.directory = directory.string();
      start.output = testing::ProgramOutput::kNull;
      start.errorFd = error;
      const testing::ProgramRun done = testing::runBuiltProgram(start);
      ::close(error);
      EXPECT_EQ(done.status, 3);
      EXPECT_EQ(changesSince(before, store.string()), "");
      EXPECT_EQ(changesSince(beforeLower, lower.string()), "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(place.path() / "x.db"));
}

// --force replaces a regular file or a link, never a FIFO or a device.
TEST(StoreFileOutput, ForceReplacesNeitherAFifoNorADevice) {
  const TemporaryDirectory place("tesselink-outputs");
  writeDemo(place.path() / "store");
  ASSERT_EQ(::mkfifo((place.path() / "fifo").c_str(), 0644), 0);
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  const bool device = ::mknod((place.path() / "null").c_str(), S_IFCHR | 0666, null.st_rdev) == 0;
  if (!device) std::fprintf(stderr, "no device can be made here; the device case is left out\n");
  for (const char* name : {"fifo", "null"}) {
    if (std::string(name) == "null" && !device) continue;
    SCOPED_TRACE(name);
    const testing::ProgramRun done =
        run(place.path(), {"export", "-C", "store", "--format", "sqlite", "--output", name, "--force"});
    EXPECT_EQ(done.status, 3);
    EXPECT_EQ(done.errors, std::string("tesselink: cannot replace ") + name + ": it is not a regular file\n");
    struct stat info {};
    ASSERT_EQ(::lstat((place.path() / name).c_str(), &info), 0);
    EXPECT_TRUE(std::string(name) == "fifo" ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode));
    EXPECT_EQ(hiddenNames(place.path()), std::vector<std::string>{});
  }
}

// Past the file size limit (ulimit -f), every command says its write failed
// and ends with status 3, as the export does, instead of dying by SIGXFSZ.
TEST(FileSizeLimit, EveryCommandTellsTheFailedWrite) {
  const TemporaryDirectory place("tesselink-outputs");
  const std::filesystem::path store = place.path() / "store";
  writeDemo(store);
  const struct Case {
    std::vector<std::string> args;
    const char* what;
  } cases[] = {
      {{"check"}, "the check"},
      {{"check", "--format", "jsonl"}, "the check"},
      {{"print", "--all"}, "the printout"},
      {{"export"}, "the export"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    testing::ProgramStart start;
    start.args = c.args;
    start.directory = store.string();
    start.outputPath = (place.path() / "out").string();
    start.errorPath = (place.path() / "err").string();
    start.fileSizeLimit = 4096;
    const testing::ProgramRun done = testing::runBuiltProgram(start);
    EXPECT_EQ(done.status, 3);
    EXPECT_EQ(done.errors, std::string("tesselink: cannot write ") + c.what + ": File too large\n");
  }
}

}  // namespace
}  // namespace tesselink
