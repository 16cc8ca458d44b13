// The invoice screen in a real terminal: the viewer runs on the demo store
// under a private tmux server, the operator steps to the next invoice,
// opens an item window and closes it with a key, prints with F2 into a
// recording lp first on PATH, and leaves with Esc.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "invoice/invoice_summary.h"
#include "screen/headless_backend.h"
#include "testing/built_program.h"
#include "testing/store_files.h"
#include "testing/tmux_session.h"
#include "tools/demo_store.h"
#include "viewer/printout.h"
#include "viewer/viewer.h"

namespace tesselink {
namespace {

using testing::captureRow;
using testing::TmuxSession;
using testing::windowNamesListedItem;

const std::string kViewer = testing::builtProgramCommand(TESSELINK_BINARY);

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The page of invoice `index` of the store in `directory`, made in this
// process by the viewer's own code, to hold the terminal run's page against.
std::string expectedPage(const std::string& directory, std::uint16_t index) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  HeadlessBackend backend;
  WindowToolkit toolkit(backend);
  Viewer viewer(toolkit);
  std::string page;
  if (viewer.startUp()) {
    viewer.loadInvoice(index);
    page = invoicePage(makeInvoiceView(viewer.currentInvoice(), viewer.lineItems(), viewer.storeConfig()));
  }
  std::filesystem::current_path(previous);
  return page;
}

TEST(InvoiceTerminal, NextInvoiceItemWindowPrintoutAndEsc) {
  testing::ScratchDirectory scratch;  // works in a fresh directory
  const std::string place = std::filesystem::current_path().string();
  const std::string store = place + "/store";
  const std::string printer = place + "/printer";
  const Status written = demo::writeDemoStore(demo::buildDemoStore(), store);
  ASSERT_TRUE(written) << written.text();
  testing::writeRecordingLp(printer);

  TmuxSession tmux(store,
                   "PATH=" + testing::shellQuoted(printer) + ":\"$PATH\" " + kViewer + "; echo EXIT=$?; sleep 600");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
  // The demo's over-long names are cut in the list, which therefore shows.
  EXPECT_TRUE(tmux.waitForText("Pressure cooker, 6 qt, with steamer rack, basket and recip   6       74.95"))
      << tmux.screen();
  EXPECT_TRUE(contains(tmux.screen(), "Subtotal:     680.15")) << tmux.screen();

  tmux.sendKeys("PageDown");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10002")) << tmux.screen();
  ASSERT_TRUE(tmux.waitForText("Wallpaper paste, 1 lb")) << tmux.screen();

  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("SysOp's Note:")) << tmux.screen();
  const std::string window = tmux.screen();
  EXPECT_TRUE(contains(window, "Item name:     Wallpaper paste, 1 lb")) << window;
  EXPECT_TRUE(contains(window, "Cost:          7.25")) << window;
  EXPECT_FALSE(contains(window, "Subtotal:")) << "the window covers the subtotal line";

  tmux.sendKeys("x");
  ASSERT_TRUE(tmux.waitFor([](const std::string& s) {
    return !contains(s, "SysOp's Note:") && contains(s, "Subtotal:");
  })) << tmux.screen();
  const std::string afterWindow = tmux.screen();
  EXPECT_TRUE(contains(afterWindow, "INVOICE #:    10002")) << afterWindow;

  tmux.sendKeys("F2");
  ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return std::filesystem::exists(printer + "/page"); }))
      << "lp never got the page";
  const std::string page = testing::readFile(printer + "/page").value_or("");
  EXPECT_EQ(page.rfind("INVOICE #:        10002\r\n", 0), 0u) << page;
  EXPECT_EQ(page, expectedPage(store, 1));
  EXPECT_EQ(tmux.screen(), afterWindow) << "printing leaves the screen as it was";

  tmux.sendKeys("Escape");
  ASSERT_TRUE(tmux.waitForText("EXIT=")) << tmux.screen();
  EXPECT_TRUE(contains(tmux.screen(), "EXIT=0")) << tmux.screen();
}

// The demo's invoice of fifty lines shows nine of them in one column over
// screen rows 9 to 17: Down moves the bar one line, and Down from the last
// shown line scrolls the list by one row.
TEST(InvoiceTerminal, DownMovesTheBarAndALongListScrollsByARow) {
  testing::ScratchDirectory scratch;
  const std::string store = std::filesystem::current_path().string() + "/store";
  const Status written = demo::writeDemoStore(demo::buildDemoStore(), store);
  ASSERT_TRUE(written) << written.text();

  TmuxSession tmux(store, kViewer + "; echo EXIT=$?; sleep 600");
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10001")) << tmux.screen();
  for (int i = 0; i < 7; ++i) tmux.sendKeys("PageDown");  // to the invoice of fifty lines
  ASSERT_TRUE(tmux.waitForText("INVOICE #:    10008")) << tmux.screen();
  const std::string before = tmux.screen();
  const std::string coloursBefore = tmux.screenWithColours();

  tmux.sendKeys("Down");
  ASSERT_TRUE(tmux.waitFor([&](const std::string&) {
    const std::string colours = tmux.screenWithColours();
    return captureRow(colours, 9) != captureRow(coloursBefore, 9) &&
           captureRow(colours, 10) != captureRow(coloursBefore, 10);
  })) << "the bar did not move from the first line to the second";
  EXPECT_EQ(tmux.screen(), before) << "a bar move changes colours only";
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("SysOp's Note:")) << tmux.screen();
  EXPECT_TRUE(windowNamesListedItem(tmux.screen(), captureRow(before, 10))) << tmux.screen();
  tmux.sendKeys("x");
  ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return !contains(s, "SysOp's Note:"); })) << tmux.screen();

  // The list starts again on its first line; nine Downs leave the shown part.
  for (int i = 0; i < 9; ++i) tmux.sendKeys("Down");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return captureRow(s, 9) == captureRow(before, 10); }))
      << tmux.screen();
  const std::string scrolled = tmux.screen();
  for (int row = 9; row < 17; ++row) EXPECT_EQ(captureRow(scrolled, row), captureRow(before, row + 1)) << row;
  EXPECT_NE(captureRow(scrolled, 17), captureRow(before, 17)) << "the tenth line comes in at the bottom";
  EXPECT_EQ(captureRow(scrolled, 18), captureRow(before, 18)) << "the subtotal stays below the list";
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("SysOp's Note:")) << tmux.screen();
  EXPECT_TRUE(windowNamesListedItem(tmux.screen(), captureRow(scrolled, 17))) << tmux.screen();
  tmux.sendKeys("x");
  tmux.sendKeys("Escape");
  ASSERT_TRUE(tmux.waitForText("EXIT=")) << tmux.screen();
  EXPECT_TRUE(contains(tmux.screen(), "EXIT=0")) << tmux.screen();
}

// How each cell of a `capture-pane -e` capture is drawn, one string of marks
// per screen row: ' ' plain, 'b' bold, 'r' reverse video, 'R' both. tmux
// writes an SGR sequence wherever the drawing changes, and what it sets
// holds on into the rows below. `coloured` tells whether any colour was set.
struct CellLooks {
  std::vector<std::string> rows{std::string()};
  bool coloured = false;
};

CellLooks cellLooks(const std::string& capture) {
  CellLooks looks;
  bool bold = false, reverse = false;
  for (std::size_t at = 0; at < capture.size(); ++at) {
    const auto byte = static_cast<unsigned char>(capture[at]);
    if (byte == '\n') {
      looks.rows.emplace_back();
    } else if (byte == 0x1B && at + 1 < capture.size() && capture[at + 1] == '[') {
      const std::size_t end =
          capture.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", at + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') {
        std::istringstream parameters(capture.substr(at + 2, end - at - 2));
        std::string parameter;
        bool any = false;
        while (std::getline(parameters, parameter, ';')) {
          any = true;
          const int value = parameter.empty() ? 0 : std::stoi(parameter);
          if (value == 0) bold = reverse = false;
          if (value == 1) bold = true;
          if (value == 22) bold = false;
          if (value == 7) reverse = true;
          if (value == 27) reverse = false;
          if ((value >= 30 && value <= 38) || (value >= 40 && value <= 48) || value >= 90) looks.coloured = true;
        }
        if (!any) bold = reverse = false;
      }
      at = end;
    } else if ((byte & 0xC0) != 0x80) {  // the first byte of a character: a cell
      looks.rows.back() += reverse ? (bold ? 'R' : 'r') : (bold ? 'b' : ' ');
    }
  }
  return looks;
}

// Without colours the list's bar is the one line in reverse video and the
// list's other lines are plain: on a monochrome entry, and on a colour
// terminal under NO_COLOR.
TEST(InvoiceTerminal, WithoutColourTheBarIsTheOneLineInReverseVideo) {
  testing::ScratchDirectory scratch;
  const std::string store = std::filesystem::current_path().string() + "/store";
  const Status written = demo::writeDemoStore(demo::buildDemoStore(), store);
  ASSERT_TRUE(written) << written.text();
  struct Case {
    const char* name;
    const char* environment;
  };
  const Case cases[] = {{"xterm-mono", "TERM=xterm-mono "}, {"NO_COLOR", "NO_COLOR=1 "}};
  for (const Case& c : cases) {
    TmuxSession tmux(store, c.environment + kViewer + "; echo EXIT=$?; sleep 600");
    ASSERT_TRUE(tmux.waitForText("Lantern, battery")) << c.name << "\n" << tmux.screen();
    // The bar on list row `barRow` of screen rows 9 to 17, columns 3 to 77.
    const auto expectBarOn = [&](int barRow) {
      const CellLooks looks = cellLooks(tmux.screenWithColours());
      ASSERT_GE(looks.rows.size(), 25u) << c.name;
      EXPECT_FALSE(looks.coloured) << c.name;
      for (int row = 0; row < 25; ++row) {
        const std::string& marks = looks.rows[static_cast<std::size_t>(row)];
        ASSERT_EQ(marks.size(), 80u) << c.name << ", row " << row;
        if (row == barRow) {
          EXPECT_EQ(marks, "bbb" + std::string(75, 'R') + "bb") << c.name << ": the bar, bold for its yellow";
        } else if (row >= 9 && row <= 17) {
          EXPECT_EQ(marks, "bbb" + std::string(75, ' ') + "bb") << c.name << ": a plain list row " << row;
        } else {
          EXPECT_EQ(marks.find_first_of("rR"), std::string::npos) << c.name << ", row " << row << ": " << marks;
        }
      }
      EXPECT_EQ(looks.rows[1].substr(0, 14), std::string(14, 'b')) << c.name << ": bright white labels in bold";
    };
    expectBarOn(9);
    tmux.sendKeys("Down");
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) {
      return cellLooks(tmux.screenWithColours()).rows.at(10).find('R') != std::string::npos;
    })) << c.name
        << ": the bar did not move";
    expectBarOn(10);
    tmux.sendKeys("Escape");
    ASSERT_TRUE(tmux.waitForText("EXIT=")) << tmux.screen();
    EXPECT_TRUE(contains(tmux.screen(), "EXIT=0")) << tmux.screen();
  }
}

}  // namespace
}  // namespace tesselink
