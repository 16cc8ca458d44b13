// The mouse in a real terminal: the viewer runs on the demo store under a
// private tmux server, which takes its mouse modes as a terminal does and
// reports them; the test writes the terminal's mouse reports into it as
// xterm sends them (SGR, mode 1006) and reads back what the operator sees.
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
using testing::windowNamesListedItem;

const std::string kViewer = testing::builtProgramCommand(TESSELINK_BINARY);

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The demo store in `directory`/store and a recording lp in `directory`/printer.
void writeDemoStoreAndPrinter(const std::string& directory) {
  const Status written = demo::writeDemoStore(demo::buildDemoStore(), directory + "/store");
  ASSERT_TRUE(written) << written.text();
  testing::writeRecordingLp(directory + "/printer");
}

// The viewer in the store, with the recording lp first on PATH and
// `environment` (NAME=VALUE words) in its environment, the terminal's modes
// kept before and after in ../before and ../after.
std::string viewerCommand(const std::string& directory, const std::string& environment = "",
                          const std::string& options = "") {
  return "stty -g > ../before; PATH=" + testing::shellQuoted(directory + "/printer") + ":\"$PATH\" " + environment +
         kViewer + options + "; echo EXIT=$?; stty -g > ../after; sleep 600";
}

bool itemWindowShown(const std::string& screen) { return contains(screen, "SysOp's Note:"); }

TEST(MouseTerminal, TheWheelClicksAndLabelsWorkTheListTheInvoicesAndTheWindows) {
  testing::ScratchDirectory scratch;
  const std::string place = std::filesystem::current_path().string();
  writeDemoStoreAndPrinter(place);
  TmuxSession tmux(place + "/store", viewerCommand(place));
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
  ASSERT_TRUE(tmux.waitForText("[ESC] - Quit")) << tmux.screen();
  EXPECT_EQ(tmux.mouseModes(), "press sgr") << "the viewer asks for mouse reports";
  const std::string screen = tmux.screen();
  const std::string colours = tmux.screenWithColours();
  // After the frame's double bar (three bytes) and three blanks, the name.
  ASSERT_NE(captureRow(screen, 12).compare(6, 3, "   "), 0) << "the first invoice has four lines at least:\n" << screen;

  // A click on the line under the bar opens its item; a click closes it.
  tmux.click(9, 10);
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return windowNamesListedItem(s, captureRow(screen, 9)); }))
      << tmux.screen();
  tmux.click(12, 40);
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return s == screen; })) << tmux.screen();

  // The wheel moves the bar down a line, as Down does.
  tmux.sendBytes("\x1b[<65;40;3M");
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return windowNamesListedItem(s, captureRow(screen, 10)); }))
      << tmux.screen();
  tmux.sendKeys("x");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return s == screen; })) << tmux.screen();

  // A click on another line moves the bar there and opens nothing; a click
  // on it then opens it.
  tmux.click(11, 30);
  ASSERT_TRUE(tmux.waitFor([&](const std::string&) {
    const std::string now = tmux.screenWithColours();
    return captureRow(now, 9) != captureRow(colours, 9) && captureRow(now, 11) != captureRow(colours, 11);
  })) << "the bar did not move to the third line";
  EXPECT_FALSE(itemWindowShown(tmux.screen())) << tmux.screen();
  tmux.click(11, 30);
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return windowNamesListedItem(s, captureRow(screen, 11)); }))
      << tmux.screen();
  tmux.sendKeys("x");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return s == screen; })) << tmux.screen();

  // A double click on a line opens it.
  tmux.sendBytes("\x1b[<0;20;13M\x1b[<0;20;13m\x1b[<0;20;13M\x1b[<0;20;13m");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return windowNamesListedItem(s, captureRow(screen, 12)); }))
      << tmux.screen();
  tmux.sendKeys("x");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return s == screen; })) << tmux.screen();

  // The key help's labels act as their keys.
  tmux.click(22, 35);  // [PgDn] - Next Record
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10002")) << tmux.screen();
  tmux.click(22, 4);  // [PgUp] - Previous Record, on its first cell
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
  tmux.click(22, 70);  // [F2] - Print Record, on its last cell
  ASSERT_TRUE(tmux.waitFor([&](const std::string&) {
    return contains(testing::readFile(place + "/printer/page").value_or(""), "10001");
  })) << "no page printed";

  // A click closes the help window, and the find window as Esc does.
  tmux.sendKeys("F1");
  ASSERT_TRUE(tmux.waitForText("any key closes this window")) << tmux.screen();
  tmux.click(5, 40);
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return s == screen; })) << tmux.screen();
  tmux.sendKeys("F3");
  ASSERT_TRUE(tmux.waitForText("Find:")) << tmux.screen();
  tmux.click(0, 0);
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return s == screen; })) << tmux.screen();

  // [ESC] - Quit leaves, and the shell gets its terminal back as it was,
  // without mouse reports.
  tmux.click(23, 8);
  ASSERT_TRUE(tmux.waitForText("EXIT=")) << tmux.screen();
  EXPECT_TRUE(contains(tmux.screen(), "EXIT=0")) << tmux.screen();
  ASSERT_TRUE(
      tmux.waitFor([&](const std::string&) { return !testing::readFile(place + "/after").value_or("").empty(); }));
  EXPECT_EQ(testing::readFile(place + "/after"), testing::readFile(place + "/before"));
  EXPECT_EQ(tmux.mouseModes(), "");
}

// Ctrl-Z hands the terminal back without mouse reports and takes them again
// on resume: the viewer runs as a job of an interactive shell, which has
// job control, and fg brings it back.
TEST(MouseTerminal, CtrlZTurnsTheReportsOffUntilTheViewerResumes) {
  testing::ScratchDirectory scratch;
  const std::string place = std::filesystem::current_path().string();
  writeDemoStoreAndPrinter(place);
  TmuxSession tmux(place + "/store", "PS1='$ ' exec sh -i");
  ASSERT_TRUE(tmux.waitForText("$")) << tmux.screen();
  tmux.tmux({"send-keys", "-t", "e2e", "-l", kViewer});
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
  ASSERT_EQ(tmux.mouseModes(), "press sgr");
  tmux.sendKeys("C-z");
  ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return !contains(s, "INVOICE #:"); })) << tmux.screen();
  EXPECT_EQ(tmux.mouseModes(), "") << "the shell gets no mouse reports";
  tmux.tmux({"send-keys", "-t", "e2e", "-l", "fg"});
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
  EXPECT_EQ(tmux.mouseModes(), "press sgr") << "the reports are taken again";
  tmux.click(22, 35);  // [PgDn] - Next Record
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10002")) << tmux.screen();
  tmux.sendKeys("Escape");
  ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return !contains(s, "INVOICE #:"); })) << tmux.screen();
  EXPECT_EQ(tmux.mouseModes(), "");
  tmux.tmux({"send-keys", "-t", "e2e", "-l", "echo STATUS=$?"});
  tmux.sendKeys("Enter");
  EXPECT_TRUE(tmux.waitForText("STATUS=0")) << tmux.screen();
}

TEST(MouseTerminal, NoMouseAndItsEnvironmentVariableLeaveTheMouseToTheTerminal) {
  testing::ScratchDirectory scratch;
  const std::string place = std::filesystem::current_path().string();
  writeDemoStoreAndPrinter(place);
  const struct {
    const char* options;  // after the program's name
    const char* environment;
    const char* modes;
  } cases[] = {
      {"", "", "press sgr"},
      {" --no-mouse", "", ""},
      {"", "TESSELINK_NO_MOUSE=1 ", ""},
      {"", "TESSELINK_NO_MOUSE=0 ", "press sgr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.environment) + "tesselink" + c.options);
    TmuxSession tmux(place + "/store", viewerCommand(place, c.environment, c.options));
    ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
    EXPECT_EQ(tmux.mouseModes(), c.modes);
    tmux.sendKeys("Escape");
    ASSERT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
    EXPECT_EQ(tmux.mouseModes(), "");
  }
}

}  // namespace
}  // namespace tesselink
