// A cross build's viewer against the native build's: run under the emulator
// on the demo store, it must show the same screens, cell for cell and colour
// for colour, as the viewer built for this machine. The native build is
// handed in as TESSELINK_NATIVE_BUILD_DIR (./run passes build/); without it
// there is nothing to compare with and the test skips.
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "testing/built_program.h"
#include "testing/store_files.h"
#include "testing/tmux_session.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

namespace fs = std::filesystem;
using testing::builtProgramCommand;
using testing::runProgram;
using testing::shellQuoted;
using testing::TmuxSession;

const std::string kNativeBuild = TESSELINK_NATIVE_BUILD_DIR;

// Runs the native generator on `directory`; whether it succeeded.
bool generateNatively(const fs::path& directory) {
  int status = -1;
  runProgram({kNativeBuild + "/tools/make_demo_store", directory.string()}, &status);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The screen, colours and all, once it holds `text` and has stopped changing.
std::string settledScreen(TmuxSession& tmux, const std::string& text) {
  std::string last;
  tmux.waitFor([&](const std::string& screen) {
    if (screen.find(text) == std::string::npos) return false;
    const std::string now = tmux.screenWithColours();
    const bool same = now == last;
    last = now;
    return same;
  });
  return last;
}

TEST(CrossBuild, ViewerShowsTheNativeScreensOnTheDemoStore) {
  if (kNativeBuild.empty()) {
    GTEST_SKIP() << "no native build to compare with: configure with -DTESSELINK_NATIVE_BUILD_DIR=<native build>";
  }
  testing::ScratchDirectory scratch;
  const fs::path store = fs::current_path() / "store";
  ASSERT_TRUE(generateNatively(store));
  const std::string after = "; echo EXIT=$?; sleep 600";
  TmuxSession native(store.string(), shellQuoted(kNativeBuild + "/tesselink") + after);
  TmuxSession cross(store.string(), builtProgramCommand(TESSELINK_BINARY) + after);

  const demo::DemoStore expected = demo::buildDemoStore();
  ASSERT_GE(expected.invoices.size(), 2u);
  for (const std::size_t invoice : {0, 1}) {
    if (invoice > 0) {
      native.sendKeys("PageDown");
      cross.sendKeys("PageDown");
    }
    const std::string number = std::to_string(expected.invoices[invoice].invoiceNumber);
    const std::string nativeScreen = settledScreen(native, number);
    ASSERT_NE(nativeScreen.find("Tesselink by Halvik"), std::string::npos) << native.screen();
    EXPECT_EQ(settledScreen(cross, number), nativeScreen) << "invoice " << invoice;
  }

  native.sendKeys("Escape");
  cross.sendKeys("Escape");
  ASSERT_TRUE(native.waitForText("EXIT=")) << native.screen();
  ASSERT_TRUE(cross.waitForText("EXIT=")) << cross.screen();
  EXPECT_NE(cross.screen().find("EXIT=0"), std::string::npos) << cross.screen();
  EXPECT_EQ(cross.screenWithColours(), native.screenWithColours());
}

}  // namespace
}  // namespace tesselink
