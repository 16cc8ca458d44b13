// The viewer command's ending: the exit status and the one line on standard
// error for each way the viewer's run ends.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/exit_status.h"
#include "store/text_field.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::salesFile;
using testing::ScratchDirectory;
using testing::ViewerRun;
using testing::writeFile;

// A store of `count` invoices numbered from 1000.
std::string salesFileOf(int count) {
  // Record i carries the number 1000 + i, so a test can derive the expected number from a record's
  // index: number 1002 is record 2.
  std::vector<Invoice> records;
  for (int i = 0; i < count; ++i) {
    Invoice invoice{};
    invoice.invoiceNumber = static_cast<std::uint32_t>(1000 + i);
    setFieldText(invoice.customerName, "Customer " + std::to_string(1000 + i));
    setFieldText(invoice.state, "OR");
    records.push_back(invoice);
  }
  return salesFile(static_cast<std::uint16_t>(count), records);
}

// The viewer's run as the program ends it: its exit status and what it
// wrote to standard error.
struct ProgramEnd {
  int status;
  std::string error;
};

// Runs viewStore() without an invoice selector and collects what it wrote. The capture must start
// before the run, and fetching the text also ends the capture, so each start is paired with one
// fetch.
ProgramEnd runProgram(ViewerRun& run) {
  ::testing::internal::CaptureStderr();
  const int status = viewStore(run.viewer);
  return {status, ::testing::internal::GetCapturedStderr()};
}

// The store itself is good here, so start-up succeeds and the failure comes from showAndBrowse(),
// whose status text viewStore() prints behind the "tesselink: " prefix. The scripted Esc must stay
// unread.
TEST(ProgramRun, BackEndThatCannotBeUsedIsToldInOneLineAndNothingIsShown) {
  ScratchDirectory directory;
  const std::string sales = salesFileOf(2);
  writeFile(kSalesFileName, sales);
  ViewerRun run({kKeyEsc});
  run.backend.makeUnusable("standard input is not a terminal");
  const ProgramEnd end = runProgram(run);
  EXPECT_EQ(end.error, "tesselink: standard input is not a terminal\n");
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(run.backend.presentCount(), 0);
  EXPECT_EQ(run.backend.keysRead(), 0);
  EXPECT_EQ(run.toolkit.windowCount(), 0);
  EXPECT_EQ(testing::readFile(kSalesFileName), sales);
}

// Both things are wrong at once, and the sales file must win because viewStore() calls startUp()
// first. The expected text has no prefix and no line end, as the viewer writes this message itself
// rather than through viewStore()'s fprintf().
TEST(ProgramRun, MissingSalesFileIsToldBeforeTheBackEndIsAsked) {
  ScratchDirectory directory;
  ViewerRun run({kKeyEsc});
  run.backend.makeUnusable("standard input is not a terminal");
  const ProgramEnd end = runProgram(run);
  EXPECT_EQ(end.error, "QZSALES.DAT file not found.");
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(run.backend.presentCount(), 0);
}

// The one scripted PgDn moves from record 0 to record 1 of three, and only then does the input
// end. The error must not undo that move, and the windows, the cursor and the back end must still
// be put in order exactly as after a normal end.
TEST(ProgramRun, BackEndLostWhileBrowsingIsToldAfterTheScreenIsHandedBack) {
  ScratchDirectory directory;
  const std::string sales = salesFileOf(3);
  writeFile(kSalesFileName, sales);
  ViewerRun run({kKeyPgDn});
  run.backend.endInputAfterScript("the terminal's input has ended");
  const ProgramEnd end = runProgram(run);
  EXPECT_EQ(end.error, "tesselink: the terminal's input has ended\n");
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(run.viewer.currentInvoiceIndex(), 1) << "the keys before the loss still acted";
  EXPECT_EQ(run.backend.shutdownCount(), 1);
  EXPECT_EQ(run.toolkit.windowCount(), 0);
  EXPECT_EQ(run.toolkit.cursor(), (CursorState{0, 0, true}));
  EXPECT_EQ(testing::readFile(kSalesFileName), sales);
}

// With Esc as the only key, the ending is kLeft, the one ending for which viewStore() returns
// kExitOk, and it must stay silent.
TEST(ProgramRun, EscEndsWithZeroAndHandsTheScreenBackOnce) {
  ScratchDirectory directory;
  writeFile(kSalesFileName, salesFileOf(1));
  ViewerRun run({kKeyEsc});
  const ProgramEnd end = runProgram(run);
  EXPECT_EQ(end.error, "");
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(run.backend.shutdownCount(), 1);
}

// --invoice: the viewer opens on the invoice named, or says in one line
// that the store holds none, before anything is shown.
TEST(ProgramRun, InvoiceOptionOpensOnTheInvoiceNamedOrEndsWithOne) {
  using Kind = InvoiceSelector::Kind;
  struct Case {
    InvoiceSelector invoice;
    std::uint16_t count;  // of the store, numbered 1000 on
    // Counts from 0, while a kPosition selector counts from 1: position 5 opens on record 4. A
    // kNumber selector is matched against the stored number, so 1002 opens on record 2.
    int opensOn;          // -1: the store holds no such invoice
    const char* error;
    // The default is larger than any store used here, so it leaves the file whole.
    std::uint16_t held = UINT16_MAX;  // the records the file holds, when fewer than the count
  } cases[] = {
      {{Kind::kNumber, 1002}, 5, 2, ""},
      {{Kind::kNumber, 1000}, 5, 0, ""},
      {{Kind::kPosition, 5}, 5, 4, ""},
      {{Kind::kPosition, 1}, 5, 0, ""},
      {{Kind::kNumber, 1005}, 5, -1, "tesselink: no invoice numbered 1005 in QZSALES.DAT\n"},
      {{Kind::kPosition, 6}, 5, -1, "tesselink: no invoice at position 6 in QZSALES.DAT, which holds 5\n"},
      {{Kind::kNumber, 1000}, 0, -1, "tesselink: no invoice numbered 1000 in QZSALES.DAT\n"},
      {{Kind::kPosition, 1}, 0, -1, "tesselink: no invoice at position 1 in QZSALES.DAT, which holds 0\n"},
      // A header that counts more than the file holds: a position behind the
      // file's end names no invoice, and both counts are told.
      {{Kind::kPosition, 300},
       320,
       -1,
       "tesselink: no invoice at position 300: the header counts 320 invoices, the file holds 5 records\n",
       5},
      {{Kind::kPosition, 6},
       320,
       -1,
       "tesselink: no invoice at position 6: the header counts 320 invoices, the file holds 5 records\n",
       5},
      {{Kind::kPosition, 400},
       320,
       -1,
       "tesselink: no invoice at position 400: the header counts 320 invoices, the file holds 5 records\n",
       5},
      {{Kind::kPosition, 2},
       1,
       -1,
       "tesselink: no invoice at position 2: the header counts 1 invoice, the file holds 0 records\n",
       0},
      {{Kind::kPosition, 5}, 320, 4, "", 5},
      {{Kind::kNumber, 1005}, 320, -1, "tesselink: no invoice numbered 1005 in QZSALES.DAT\n", 5},
  };
  for (const Case& c : cases) {
    // Names the failing case by its selector. The smaller of the two counts is passed because a
    // file holds no more records than were written.
    SCOPED_TRACE(noSuchInvoiceText(c.invoice, c.count, std::min(c.count, c.held)));
    ScratchDirectory directory;
    std::string sales = salesFileOf(c.count);
    // Cuts records off the end while the header keeps its count: with a count of 320 and 5 held,
    // five records remain, so position 5 still opens and position 6 does not. Taking the smaller
    // size keeps resize() from lengthening a whole file with zeros.
    sales.resize(std::min(sales.size(), kSalesHeaderSize + std::size_t{c.held} * sizeof(Invoice)));
    writeFile(kSalesFileName, sales);
    ViewerRun run({kKeyEsc});
    ::testing::internal::CaptureStderr();
    const int status = viewStore(run.viewer, c.invoice);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, c.error);
    // viewStore() returns before showAndBrowse() when no record is found, so the back end is never
    // started and has nothing to shut down. That is why the shutdown count is 0 here but 1 after a
    // normal end.
    if (c.opensOn < 0) {
      EXPECT_EQ(status, kExitNoSuchInvoice);
      EXPECT_EQ(run.backend.presentCount(), 0) << "nothing is shown";
      EXPECT_EQ(run.backend.keysRead(), 0);
      EXPECT_EQ(run.backend.shutdownCount(), 0);
      continue;
    }
    EXPECT_EQ(status, kExitOk);
    EXPECT_EQ(run.viewer.currentInvoiceIndex(), c.opensOn);
    // This has to be an ASSERT: front() on an empty list is undefined. A failure here leaves the
    // whole test, so the cases after it are not run.
    ASSERT_FALSE(run.backend.screens.empty());
    EXPECT_EQ(screenText(run.backend.screens.front(), 1, 18, 4), std::to_string(1000 + c.opensOn))
        << "the first screen shows the invoice";
  }
}

// Number 9 stands in records 1 and 3, and the lower number 8 lies between them. The search must go
// by file order and stop at the first match, record 1.
TEST(ProgramRun, InvoiceOptionOpensOnTheFirstOfTwoWithTheNumber) {
  ScratchDirectory directory;
  std::vector<Invoice> records(4);
  const std::uint32_t numbers[] = {7, 9, 8, 9};
  for (std::size_t i = 0; i < records.size(); ++i) records[i].invoiceNumber = numbers[i];
  writeFile(kSalesFileName, salesFile(4, records));
  ViewerRun run({kKeyEsc});
  EXPECT_EQ(viewStore(run.viewer, InvoiceSelector{InvoiceSelector::Kind::kNumber, 9}), kExitOk);
  EXPECT_EQ(run.viewer.currentInvoiceIndex(), 1);
}

// A selector is given, yet startUp() fails before it is looked at. The operator must therefore get
// the message and status of the missing file, not the "no invoice numbered 1" line with
// kExitNoSuchInvoice.
TEST(ProgramRun, MissingSalesFileIsToldBeforeTheInvoiceIsLookedFor) {
  ScratchDirectory directory;
  ViewerRun run({kKeyEsc});
  ::testing::internal::CaptureStderr();
  const int status = viewStore(run.viewer, InvoiceSelector{InvoiceSelector::Kind::kNumber, 1});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "QZSALES.DAT file not found.");
  EXPECT_EQ(status, kExitSalesFileMissing);
}

}  // namespace
}  // namespace tesselink
