// Printing from the viewer as the operator sees it: a print that fails is
// told in a window at the key wait where its end is noticed, in the list or
// in the item window, and any key gives back the screen and the list as
// they were; an lp that does not end holds up no key.
#include "viewer/print_queue.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/recording_backend.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::RecordingLp;
using testing::ScratchDirectory;
using testing::ViewerRun;

constexpr KeyCode kKeyX = 0x2D78;
constexpr KeyCode kKeyY = 0x1579;

// Whether `screen` shows `text` on one of its rows.
bool shows(const ScreenBuffer& screen, const std::string& text) {
  for (int row = 0; row < kScreenRows; ++row) {
    if (screenText(screen, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Screens compared as readable pictures, so a difference shows as text.
std::string picture(const ScreenBuffer& screen) { return testing::screenPicture(screen); }

// The index of the first screen that shows `text`, if any does.
std::optional<std::size_t> firstShowing(const std::vector<ScreenBuffer>& screens, const std::string& text) {
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (shows(screens[i], text)) return i;
  }
  return std::nullopt;
}

TEST(PrintQueue, AFailedPrintIsToldInAWindowThatAnyKeyCloses) {
  struct Case {
    const char* what;
    const char* script;  // null: no lp on PATH
    std::string message;
  };
  const Case cases[] = {
      {"no lp", nullptr, "The invoice was not printed: lp was not found."},
      {"lp ends with 1", "cat >/dev/null\nexit 1\n", "The invoice was not printed: lp ended with status 1."},
      {"lp is killed", "cat >/dev/null\nkill -TERM $$\n",
       "The invoice was not printed: lp ended with signal 15 (SIGTERM)."},
  };
  for (const Case& c : cases) {
    ScratchDirectory directory;
    testing::writeInvoiceStore();
    RecordingLp printer(c.script != nullptr);
    if (c.script != nullptr) printer.replaceScript(c.script);
    ViewerRun run({kKeyF2, kKeyX, kKeyEnter, kKeyY, kKeyEsc});
    EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft) << c.what;
    EXPECT_EQ(run.backend.exhaustedReads(), 0) << c.what;
    const std::vector<ScreenBuffer>& screens = run.backend.screens;
    const std::optional<std::size_t> told = firstShowing(screens, c.message);
    ASSERT_TRUE(told.has_value()) << c.what;
    ASSERT_GT(*told, 0u) << c.what;
    ASSERT_LT(*told + 2, screens.size()) << c.what;
    EXPECT_TRUE(shows(screens[*told], "Press any key.")) << c.what;
    // Once the message is closed the screen is the one it came over, cell
    // for cell: the list as F2 left it.
    EXPECT_EQ(picture(screens[*told + 1]), picture(screens[*told - 1])) << c.what;
    EXPECT_EQ(picture(screens[*told + 1]), picture(screens[0])) << c.what;
    EXPECT_TRUE(shows(screens[*told + 2], "Item name:     Claw hammer")) << c.what;
    EXPECT_EQ(run.viewer.printing().jobs(), 0u) << c.what;
  }
}

TEST(PrintQueue, TheWindowOverTheInvoiceScreen) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  RecordingLp nothing(false);
  ViewerRun run({kKeyF2, kKeyX, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  ASSERT_EQ(run.backend.screens.size(), 3u) << "the list, the message, the list again";
  const ScreenBuffer& told = run.backend.screens[1];
  testing::expectScreen(told, "print_failure_over_the_list",
                        "F2 on the test store's first invoice without an lp on PATH: the window that\n"
                        "tells it, single border in bright white on red (4F, shown as ?), the hint in\n"
                        "yellow on red (4E), over the item list.");
  EXPECT_EQ(screenAttributes(told, 10, 14, 52), std::string(52, '\x4F'));
  EXPECT_EQ(screenAttributes(told, 11, 14, 52), std::string(52, '\x4F'));
  EXPECT_EQ(screenAttributes(told, 13, 17, 14), std::string(14, '\x4E')) << "Press any key.";
  EXPECT_EQ(picture(run.backend.screens[2]), picture(run.backend.screens[0]));
}

TEST(PrintFailureText, IsWrappedAtBlanksAndKeepsEveryCharacter) {
  struct Case {
    std::string_view message;
    std::size_t width;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"short", 10, {"short"}},
      {"exactly 10", 10, {"exactly 10"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
      {"ab /long/path/of/lp.", 8, {"ab", "/long/pa", "th/of/lp", "."}},
      {"text", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapPrintFailure(c.message, c.width), c.lines) << c.message;
}

// A reason wider than the window's most text is shown whole on more rows
// (16 rows for the second),
// never cut at the window's edge, the window growing upwards from row 10 so
// that it stays off the 25th row; the screen is as it was once it closes.
TEST(PrintQueue, AFailureWiderThanTheScreenIsShownWhole) {
  std::string path = "The invoice was not printed: lp is not executable (";
  for (int i = 0; i < 90; ++i) path += "/directory" + std::to_string(i);
  path += "/lp).";
  struct Case {
    std::string message;
    int hintRow;
  };
  const Case cases[] = {
      {"The invoice was not printed: lp could not be started (No such file or directory).", 14},
      {path, kScreenRows - 3},
  };
  for (const Case& c : cases) {
    testing::RecordingBackend backend({kKeyX});
    WindowToolkit toolkit(backend);
    toolkit.clearScreen(0x00);
    const ScreenBuffer before = toolkit.screen();
    showPrintFailure(toolkit, c.message);
    ASSERT_EQ(backend.screens.size(), 1u);
    const ScreenBuffer& told = backend.screens[0];
    std::string shown;
    int hintRow = -1;
    for (int row = 0; row < kScreenRows; ++row) {
      const std::string text = screenText(told, row);
      if (text.find("Press any key.") != std::string::npos) hintRow = row;
      const std::size_t start = text.find_first_not_of(" \xB3\xDA\xBF\xC0\xD9\xC4");
      if (start == std::string::npos || hintRow >= 0) continue;
      const std::size_t end = text.find_last_not_of(" \xB3\xDA\xBF\xC0\xD9\xC4");
      shown += text.substr(start, end - start + 1);
    }
    // Every character but the blanks where the rows break, in order.
    std::string expected = c.message;
    std::erase(expected, ' ');
    std::erase(shown, ' ');
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(hintRow, c.hintRow) << "the text, a blank row, then the hint";
    EXPECT_EQ(screenText(told, kScreenRows - 1), std::string(kScreenColumns, ' ')) << "the 25th row stays clear";
    EXPECT_EQ(picture(toolkit.screen()), picture(before));
  }
}

// lp ends, failing, while the operator is further on: the message comes
// at that key wait, and the key that closes it gives the wait back.
TEST(PrintQueue, AnLpThatEndsLaterIsToldAtTheKeyWaitOfTheMoment) {
  struct Case {
    const char* where;
    KeyCode typedAfterF2;                                // typed ahead with F2, before lp ends
    std::function<bool(const ScreenBuffer&)> isTheWait;  // the screen of the wait where lp ends
    std::vector<KeyCode> keys;                           // the script: the message's key first
    std::string shownAfter;                              // what the key after the message's shows
  };
  const Case cases[] = {
      {"in the list, its bar on the second line",
       kKeyDown,
       [](const ScreenBuffer& screen) { return screen[10][3].attribute == kViewerBarAttr; },
       {kKeyX, kKeyEnter, kKeyY, kKeyEsc},
       "Item name:     Paint brush, 2 in"},
      {"in the item window",
       kKeyEnter,
       [](const ScreenBuffer& screen) { return shows(screen, "SysOp's Note:"); },
       {kKeyX, kKeyY, kKeyEsc},
       "Subtotal:"},
  };
  for (const Case& c : cases) {
    ScratchDirectory directory;
    testing::writeInvoiceStore();
    RecordingLp printer;
    // lp takes the page, then fails once the gate is open.
    printer.replaceScript("cat >/dev/null\nwhile [ ! -e \"$dir/gate\" ]; do sleep 0.01; done\nexit 2\n");
    ViewerRun run({});
    run.backend.pushKeys(c.keys);
    run.backend.typeAhead({kKeyF2, c.typedAfterF2});
    std::optional<std::size_t> wait;
    run.backend.onPresent = [&](std::size_t index) {
      if (!wait && c.isTheWait(run.backend.screens[index])) {
        wait = index;
        testing::writeFile(printer.directory() + "/gate", "");
      }
    };
    EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft) << c.where;
    EXPECT_EQ(run.backend.exhaustedReads(), 0) << c.where;
    const std::vector<ScreenBuffer>& screens = run.backend.screens;
    const std::optional<std::size_t> told = firstShowing(screens, "lp ended with status 2.");
    ASSERT_TRUE(wait.has_value()) << c.where;
    ASSERT_TRUE(told.has_value()) << c.where;
    ASSERT_LT(*told + 2, screens.size()) << c.where;
    EXPECT_EQ(*told, *wait + 1) << c.where << ": the message comes up at that wait";
    EXPECT_EQ(picture(screens[*told + 1]), picture(screens[*wait])) << c.where << ": the screen as it was";
    EXPECT_TRUE(shows(screens[*told + 2], c.shownAfter)) << c.where << "\n" << picture(screens[*told + 2]);
  }
}

TEST(PrintQueue, AnLpThatNeverEndsHoldsUpNoKey) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  RecordingLp printer;
  // lp takes the page and then waits for the gate; it gives up by itself
  // after twenty seconds, so a viewer that waits for it still ends.
  printer.replaceScript(
      "echo $$ > \"$dir/pid\"\ncat >/dev/null\n"
      "i=0; while [ ! -e \"$dir/gate\" ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i+1)); done\n");
  ViewerRun run({});
  run.backend.typeAhead({kKeyF2, kKeyPgDn, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  EXPECT_EQ(run.viewer.currentInvoiceIndex(), 1) << "PgDn was taken while lp ran";
  // lp is still at work after the viewer has left: nothing waited for it.
  std::optional<std::string> pid;
  for (int i = 0; i < 1000 && !(pid = testing::readFile(printer.directory() + "/pid")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(pid.has_value()) << "lp never started";
  const pid_t lp = static_cast<pid_t>(std::stol(*pid));
  int status = 0;
  EXPECT_EQ(::waitpid(lp, &status, WNOHANG), 0) << "lp has not ended";
  testing::writeFile(printer.directory() + "/gate", "");
  ASSERT_EQ(::waitpid(lp, &status, 0), lp);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace tesselink
