// The viewer command's ending: the exit status and the one line on standard
// error for each way the viewer's run ends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/commands.h"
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

ProgramEnd runProgram(ViewerRun& run) {
  ::testing::internal::CaptureStderr();
  const int status = viewStore(run.viewer);
  return {status, ::testing::internal::GetCapturedStderr()};
}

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

TEST(ProgramRun, MissingSalesFileIsToldBeforeTheBackEndIsAsked) {
  ScratchDirectory directory;
  ViewerRun run({kKeyEsc});
  run.backend.makeUnusable("standard input is not a terminal");
  const ProgramEnd end = runProgram(run);
  EXPECT_EQ(end.error, "QZSALES.DAT file not found.");
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(run.backend.presentCount(), 0);
}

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

TEST(ProgramRun, EscEndsWithZeroAndHandsTheScreenBackOnce) {
  ScratchDirectory directory;
  writeFile(kSalesFileName, salesFileOf(1));
  ViewerRun run({kKeyEsc});
  const ProgramEnd end = runProgram(run);
  EXPECT_EQ(end.error, "");
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(run.backend.shutdownCount(), 1);
}

}  // namespace
}  // namespace tesselink
