// The invoice screen in a real terminal: the viewer runs on the demo store
// under a private tmux server, the operator steps to the next invoice,
// opens an item window and closes it with a key, prints with F2 into a
// recording lp first on PATH, and leaves with Esc.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "invoice/invoice_summary.h"
#include "viewer/printout.h"
#include "viewer/viewer.h"
#include "screen/headless_backend.h"
#include "testing/built_program.h"
#include "testing/store_files.h"
#include "testing/tmux_session.h"

namespace tesselink {
namespace {

using testing::TmuxSession;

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
  const std::string makeStore = testing::builtProgramCommand(TESSELINK_TOOLS_DIR "/make_demo_store") + " " +
                                testing::shellQuoted(store) + " >/dev/null";
  ASSERT_EQ(std::system(makeStore.c_str()), 0);
  std::filesystem::create_directory(printer);
  std::ofstream(printer + "/lp") << "#!/bin/sh\ncat > \"$(dirname \"$0\")/page.part\"\n"
                                    "mv \"$(dirname \"$0\")/page.part\" \"$(dirname \"$0\")/page\"\n";
  ::chmod((printer + "/lp").c_str(), 0755);

  TmuxSession tmux(store, "PATH=" + testing::shellQuoted(printer) + ":\"$PATH\" " + kViewer + "; echo EXIT=$?; sleep 600");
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
  ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return !contains(s, "SysOp's Note:") && contains(s, "Subtotal:"); }))
      << tmux.screen();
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

// Row `row` of a tmux capture, one line per screen row.
std::string captureRow(const std::string& capture, int row) {
  std::size_t start = 0;
  for (int i = 0; i < row && start != std::string::npos; ++i) {
    start = capture.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return capture.substr(start, capture.find('\n', start) - start);
}

// Whether the item window on `screen` names the item of the list row
// `plainRow`: the list shows the name from screen column 4, the window from
// column 16 of its "Item name:" row. At most their first 40 bytes are
// compared, which tells the demo's items apart whatever the list cuts or pads.
bool windowNamesListedItem(const std::string& screen, const std::string& plainRow) {
  const std::string label = "Item name:     ";
  const std::size_t at = screen.find(label);
  if (at == std::string::npos) return false;
  std::string shown = screen.substr(at + label.size(), 40);
  shown.erase(shown.find_last_not_of(' ') + 1);  // an unpadded name ends before 40
  // The row starts with the frame's double bar (three bytes in UTF-8) and
  // the blanks of screen columns 1 to 3.
  return plainRow.compare(6, shown.size(), shown) == 0;
}

// The demo's invoice of fifty lines shows nine of them in one column over
// screen rows 9 to 17: Down moves the bar one line, and Down from the last
// shown line scrolls the list by one row.
TEST(InvoiceTerminal, DownMovesTheBarAndALongListScrollsByARow) {
  testing::ScratchDirectory scratch;
  const std::string store = std::filesystem::current_path().string() + "/store";
  const std::string makeStore = testing::builtProgramCommand(TESSELINK_TOOLS_DIR "/make_demo_store") + " " +
                                testing::shellQuoted(store) + " >/dev/null";
  ASSERT_EQ(std::system(makeStore.c_str()), 0);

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

}  // namespace
}  // namespace tesselink
