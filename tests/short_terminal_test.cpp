// The viewer on a terminal of 80x24, the size most terminals and SSH clients
// open at: the screen shows all of its 80x25 screen but the frame's bottom
// edge, every key and window works there, and a resize between 24 and 25
// rows redraws it whole. A private tmux server plays the terminal.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/built_program.h"
#include "testing/file_bytes.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

using testing::captureRow;
using testing::TmuxSession;

const std::string kViewer = testing::builtProgramCommand(TESSELINK_BINARY);

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first `rows` rows of a capture, each with its line end.
std::string firstRows(const std::string& capture, int rows) {
  std::string kept;
  for (int row = 0; row < rows; ++row) kept += captureRow(capture, row) + "\n";
  return kept;
}

// The screen once the invoice and its key help are drawn.
std::string settledScreen(TmuxSession& tmux, const std::string& invoice) {
  EXPECT_TRUE(tmux.waitFor([&](const std::string& s) {
    return contains(s, "INVOICE #:    " + invoice) && contains(s, "[ESC] - Quit");
  })) << tmux.screen();
  return tmux.screen();
}

TEST(ShortTerminal, TwentyFourRowsShowTheScreenWithoutItsBottomEdgeAndEveryKeyWorks) {
  testing::ScratchDirectory scratch;
  const std::string place = std::filesystem::current_path().string();
  const Status written = demo::writeDemoStore(demo::buildDemoStore(), place + "/store");
  ASSERT_TRUE(written) << written.text();
  testing::writeRecordingLp(place + "/printer");
  const std::string command =
      "PATH=" + testing::shellQuoted(place + "/printer") + ":\"$PATH\" " + kViewer + "; echo EXIT=$?; sleep 600";

  TmuxSession tall(place + "/store", command);
  const std::string full = settledScreen(tall, "10001");
  const std::string fullColours = tall.screenWithColours();
  ASSERT_EQ(captureRow(full, 24).rfind("╚", 0), 0u) << full;

  TmuxSession tmux(place + "/store", command, 24);
  const std::string shortScreen = settledScreen(tmux, "10001");
  EXPECT_EQ(shortScreen, firstRows(full, 24)) << "the first screen is the 80x25 one's first 24 rows";
  const std::string shortColours = tmux.screenWithColours();
  for (int row = 0; row < 24; ++row) EXPECT_EQ(captureRow(shortColours, row), captureRow(fullColours, row)) << row;
  EXPECT_FALSE(contains(shortScreen, "larger")) << shortScreen;

  // PgDn, then each window over the screen and a key that closes it.
  tmux.sendKeys("PageDown");
  const std::string second = settledScreen(tmux, "10002");
  const struct {
    const char* key;
    const char* shows;
    const char* closes;
  } windows[] = {
      {"F1", "any key closes this window", "x"},
      {"F3", "Find:", "Escape"},
      {"F5", "Invoice #:", "Escape"},
      {"Enter", "SysOp's Note:", "x"},
  };
  for (const auto& w : windows) {
    tmux.sendKeys(w.key);
    ASSERT_TRUE(tmux.waitForText(w.shows)) << w.key << "\n" << tmux.screen();
    tmux.sendKeys(w.closes);
    ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return s == second; })) << w.key << "\n" << tmux.screen();
  }
  tmux.sendKeys("F2");
  ASSERT_TRUE(tmux.waitFor([&](const std::string&) {
    return contains(testing::readFile(place + "/printer/page").value_or(""), "10002");
  })) << "no page printed";

  // 25 rows bring the bottom edge back, 24 take it away again.
  tmux.tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
  ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return captureRow(s, 24).rfind("╚", 0) == 0; })) << tmux.screen();
  const std::string grown = tmux.screen();
  EXPECT_EQ(firstRows(grown, 24), second);
  tmux.tmux({"resize-window", "-t", "e2e", "-x", "80", "-y", "24"});
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return s == second; })) << tmux.screen();

  // A click on the key help works on 24 rows as on 25.
  tmux.click(22, 10);  // [PgUp] - Previous Record
  EXPECT_EQ(settledScreen(tmux, "10001"), shortScreen);
  tmux.sendKeys("Escape");
  EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
}

}  // namespace
}  // namespace tesselink
