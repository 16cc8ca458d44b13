// Every command of the built program that reads a whole store is one pass
// over it: the directory listed once, each store file opened once, however
// often its invoices name a category, present or missing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/program_run.h"
#include "testing/scattered_store.h"

namespace tesselink {
namespace {

TEST(StorePassCommands, EachListsTheDirectoryOnceAndOpensEachStoreFileOnce) {
  const std::vector<std::vector<std::string>> commands = {
      {"export"}, {"export", "--format", "jsonl"}, {"check"}, {"print", "--all"}};
  testing::ScratchDirectory directory;
  testing::writeScatteredStore();
  const testing::TemporaryDirectory elsewhere;
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    testing::ProgramStart start;
    start.args = args;
    start.outputPath = (elsewhere.path() / "program.out").string();
    start.errorPath = (elsewhere.path() / "program.err").string();
    testing::OpenCount opens(directory.path().string());
    ASSERT_TRUE(opens.ok());
    const testing::ProgramRun run = testing::runBuiltProgram(start);
    EXPECT_NE(run.status, -1);
    testing::expectOnePassOverScatteredStore(opens);
  }
}

}  // namespace
}  // namespace tesselink
