// The store files the default rule reads as missing though they are there,
// and the window over the first screen that names them once.
#include "viewer/unwritable_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sales/store_pass.h"
#include "screen/headless_backend.h"
#include "testing/store_files.h"
#include "testing/viewer_fixtures.h"
#include "viewer/viewer.h"

namespace tesselink {
namespace {

using testing::ViewerRun;

// In a check run as another process: says what failed on standard error.
bool holds(bool condition, const std::string& what) {
  // The condition is handed back so that callers can gather it with `ok &=` and go on, reporting
  // several failures in one run.
  if (!condition) std::fprintf(stderr, "failed: %s\n", what.c_str());
  return condition;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

// Whether any row of `screen` holds `text`.
bool shows(const ScreenBuffer& screen, const std::string& text) {
  // Rows are searched one at a time, so a text that runs over two rows is not found; callers look
  // for pieces that stand on one row.
  for (int row = 0; row < kScreenRows; ++row) {
    if (screenText(screen, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Runs without privileges because root may write a file whatever its mode, and mode 0444 would
// then not make it unwritable.
TEST(UnwritableFiles, NamesTheSettingsAndCategoriesThatCanBeReadButNotWritten) {
  TESSELINK_EXPECT_UNPRIVILEGED(([] {
    testing::writeInvoiceStore();  // QZ.CNF, CAT.000, CAT.001, QZSALES.DAT
    // The lower-case name checks that a category is recognised in either case and reported as the
    // directory spells it.
    testing::writeFile("cat.012", "");
    testing::writeFile("CAT.002", "");
    testing::writeFile("CAT.1000", "");
    testing::writeFile("notes.txt", "");
    // Checked before any mode is changed, so that the names found later can only come from the
    // chmod calls.
    bool ok = holds(unwritableStoreFiles(listStoreFiles(".")).empty(),
                    "a writable store names none: " + joined(unwritableStoreFiles(listStoreFiles("."))));
    // QZSALES.DAT and notes.txt become read-only too but are not expected below, since only the
    // settings and the categories are reported. CAT.001 stays writable and must be absent as well.
    for (const char* name : {"QZ.CNF", "CAT.1000", "cat.012", "CAT.000", "QZSALES.DAT", "notes.txt"}) {
      ok &= holds(::chmod(name, 0444) == 0, name);
    }
    ok &= holds(::chmod("CAT.002", 0222) == 0, "CAT.002");  // cannot be read: simply missing
    // It bears a category's name but is no regular file, so it must not be named.
    ok &= holds(testing::makeOddFile(testing::OddFile::kFifo, "CAT.005"), "the FIFO");
    // QZ.CNF leads although 'Q' sorts after 'C'; the categories follow by number, the four-digit
    // one last.
    const std::vector<std::string> expected = {"QZ.CNF", "CAT.000", "cat.012", "CAT.1000"};
    ok &= holds(unwritableStoreFiles(listStoreFiles(".")) == expected,
                "named: " + joined(unwritableStoreFiles(listStoreFiles("."))));
    return ok;
  }));
}

TEST(UnwritableFiles, WindowNamesTheFilesWhyAndTheOptionThenCloses) {
  // One key is scripted, just what closing the window takes; a second read would show up in
  // exhaustedReads.
  HeadlessBackend backend({'x'});
  WindowToolkit toolkit(backend);
  toolkit.clearScreen(0x00);
  // A copy, so that it still holds the earlier picture when it is compared after the window has
  // closed.
  const ScreenBuffer before = toolkit.screen();
  showUnwritableFiles(toolkit, {"QZ.CNF", "CAT.000", "cat.012"});
  // The window is closed by now, so its picture is taken from what the backend was last given, not
  // from the toolkit's screen.
  const ScreenBuffer shown = backend.presentedScreen();
  EXPECT_NE(screenText(shown, 7, 4, 72).find("Files read as missing"), std::string::npos) << screenText(shown, 7);
  // The left border is at column 4, so column 5 is the blank margin and the text itself starts at
  // 6.
  EXPECT_EQ(screenText(shown, 8, 5, 51), " These store files are there but cannot be written:");
  // The names take 24 columns; the 25th must be blank, which shows that no comma follows the last
  // one.
  EXPECT_EQ(screenText(shown, 9, 6, 25), "QZ.CNF, CAT.000, cat.012 ");
  EXPECT_EQ(shown[9][6].attribute, 0x1E);
  EXPECT_TRUE(shows(shown, "tesselink -r (--read-only) reads them."));
  EXPECT_TRUE(shows(shown, "items show 0.00, no tax is added."));
  EXPECT_TRUE(shows(shown, "Press any key."));
  EXPECT_EQ(backend.exhaustedReads(), 0);
  EXPECT_EQ(toolkit.windowCount(), 0);
  EXPECT_EQ(toolkit.screen(), before) << "the screen is as it was";

  // This backend has no keys at all, so the counts below would betray a window that opened or
  // waited.
  HeadlessBackend none;
  WindowToolkit quiet(none);
  showUnwritableFiles(quiet, {});
  EXPECT_EQ(none.keysRead(), 0) << "no files: no window and no key read";
  EXPECT_EQ(none.presentCount(), 0);
}

TEST(UnwritableFiles, NamesThatDoNotFitAreCounted) {
  std::vector<std::string> many;
  // Pads to three digits, so 7 becomes CAT.007 and 42 becomes CAT.042, and each name is equally
  // long.
  for (int i = 0; i < 200; ++i)
    many.push_back("CAT." + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i));
  HeadlessBackend backend({'x'});
  WindowToolkit toolkit(backend);
  showUnwritableFiles(toolkit, many);
  const ScreenBuffer shown = backend.presentedScreen();
  std::string names;
  // The '|' marks each row's end, so the padding is compared too. With its comma a name takes 8
  // columns and a blank parts it from the next: seven need 62 of the 68, eight would need 71. The
  // third row keeps 15 back for the count, and six names fill the remaining 53 exactly. That makes
  // 20 names shown and 180 counted.
  for (int row = 9; row <= 11; ++row) names += screenText(shown, row, 6, 68) + "|";
  // Seven names a row of 68 columns, the third row keeping room for the count.
  EXPECT_EQ(names,
            "CAT.000, CAT.001, CAT.002, CAT.003, CAT.004, CAT.005, CAT.006,      |"
            "CAT.007, CAT.008, CAT.009, CAT.010, CAT.011, CAT.012, CAT.013,      |"
            "CAT.014, CAT.015, CAT.016, CAT.017, CAT.018, CAT.019, and 180 more  |")
      << names;
  EXPECT_EQ(screenText(shown, 12, 6, 10), "          ") << "a blank row after the names";
}

// Over the first screen in the default mode, once; not with --read-only,
// which reads the files, and not in a writable store.
TEST(UnwritableFiles, ViewerTellsThemOnceOverTheFirstScreen) {
  TESSELINK_EXPECT_UNPRIVILEGED(([] {
    testing::writeInvoiceStore();
    bool ok = holds(::chmod("CAT.000", 0444) == 0, "chmod");
    {
      // 'x' closes the window, PgDn and PgUp move away and back, and Esc leaves; the run is
      // expected to record one screen for each key read.
      ViewerRun run({'x', kKeyPgDn, kKeyPgUp, kKeyEsc});
      ok &= holds(run.viewer.run() == Viewer::Ending::kLeft, "the viewer ran");
      ok &= holds(run.backend.exhaustedReads() == 0, "the keys were enough");
      const std::vector<ScreenBuffer>& screens = run.backend.screens;
      ok &= holds(screens.size() == 4, "a screen per key: " + std::to_string(screens.size()));
      // The checks below index screens 0 to 3, so a different number has to end the test here.
      if (screens.size() != 4) return false;
      ok &= holds(shows(screens[0], "Files read as missing") && shows(screens[0], "CAT.000") &&
                      shows(screens[0], "INVOICE #:    10001"),
                  "the window over the first invoice");
      ok &= holds(!shows(screens[1], "Files read as missing") && shows(screens[1], "INVOICE #:    10001"),
                  "any key closes it, and the invoice is shown as it was");
      // The last of these screens follows PgUp, so going back must not bring the window up again.
      ok &= holds(!shows(screens[2], "read as missing") && !shows(screens[3], "read as missing"), "only once");
    }
    {
      // CAT.000 is still read-only here; only the access differs from the run above. A single Esc
      // must be enough: a window would use it up and leave the viewer without a key.
      ViewerRun run({kKeyEsc}, StoreAccess::kReadable);
      ok &= holds(run.viewer.run() == Viewer::Ending::kLeft && run.backend.exhaustedReads() == 0 &&
                      !shows(run.backend.screens.front(), "read as missing"),
                  "--read-only reads them and says nothing");
    }
    // Writable for its owner again, so the last run, in the default mode, differs from the first
    // only in the file's mode.
    ok &= holds(::chmod("CAT.000", 0644) == 0, "chmod back");
    {
      ViewerRun run({kKeyEsc});
      ok &= holds(run.viewer.run() == Viewer::Ending::kLeft && !shows(run.backend.screens.front(), "read as missing"),
                  "a writable store says nothing");
    }
    return ok;
  }));
}

}  // namespace
}  // namespace tesselink
