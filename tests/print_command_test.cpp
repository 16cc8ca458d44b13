// The built program's print command: the pages F2 hands to lp, on standard
// output, for one invoice by number or position and for all of them; a
// missing invoice; and its ending on a full disk, a closed pipe and a
// closed standard output.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "invoice/invoice_view.h"
#include "testing/built_program.h"
#include "testing/program_run.h"
#include "testing/viewer_fixtures.h"
#include "tools/demo_store.h"
#include "viewer/printout.h"
#include "viewer/viewer.h"

namespace tesselink {
namespace {

using testing::readFile;
using testing::RecordingLp;
using testing::ScratchDirectory;
using testing::ViewerRun;

struct PrintRun {
  int status = -1;
  std::string output;  // standard output, when it went to a file
  std::string error;   // standard error
};

// Runs `tesselink print ARGS` in the current directory, standard error
// into print.err and standard output into print.out, or onto `output` when
// that is not -1 (-2: closed).
PrintRun runPrint(const std::vector<std::string>& args, int output = -1) {
  testing::ProgramStart start;
  start.args = {"print"};
  start.args.insert(start.args.end(), args.begin(), args.end());
  start.outputPath = "print.out";
  start.errorPath = "print.err";
  if (output == -2) {
    start.output = testing::ProgramOutput::kClosed;
  } else if (output != -1) {
    start.output = testing::ProgramOutput::kDescriptor;
    start.outputFd = output;
  }
  const testing::ProgramRun run = testing::runBuiltProgram(start);
  return {run.status, run.output, run.errors};
}

// The page F2 hands to lp for invoice `index` of the store in the current
// directory.
std::string pageOfF2(int index, PrintEncoding encoding) {
  RecordingLp printer;
  ViewerRun run({});
  run.viewer.setPrintEncoding(encoding);
  for (int i = 0; i < index; ++i) run.backend.pushKeys({kKeyPgDn});
  run.backend.pushKeys({kKeyF2, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  const std::vector<std::string> pages = printer.pages();
  return pages.size() == 1 ? pages[0] : std::string();
}

class PrintCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const Status written = demo::writeDemoStore(store_, std::filesystem::current_path().string());
    ASSERT_TRUE(written) << written.text();
  }
  ScratchDirectory directory_;
  const demo::DemoStore store_ = demo::buildDemoStore();
};

TEST_F(PrintCommand, OneInvoiceByNumberOrPositionIsThePageF2Prints) {
  struct Case {
    std::vector<std::string> args;
    int index;
    PrintEncoding encoding;
  };
  const Case cases[] = {
      {{"--invoice", "10001"}, 0, PrintEncoding::kUtf8},
      {{"--invoice=#1"}, 0, PrintEncoding::kUtf8},
      {{"--invoice", "#2", "--print-encoding", "cp437"}, 1, PrintEncoding::kCp437},
      {{"--print-encoding=utf-8", "--invoice", std::to_string(store_.invoices[demo::kFullInvoiceIndex].invoiceNumber)},
       demo::kFullInvoiceIndex,
       PrintEncoding::kUtf8},
      {{"--invoice", "#" + std::to_string(demo::kEmptyInvoiceIndex + 1), "--print-encoding", "cp437"},
       demo::kEmptyInvoiceIndex,
       PrintEncoding::kCp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const PrintRun run = runPrint(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error, "");
    const std::string page = pageOfF2(c.index, c.encoding);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(run.output, page);
    EXPECT_TRUE(run.output.ends_with("\r\n\x0C"));
  }
  // The demo's first customer, Zoë, in each encoding.
  EXPECT_NE(runPrint({"--invoice", "#1"}).output.find("Name:             Zo\xC3\xAB Davis\r\n"), std::string::npos);
  EXPECT_NE(
      runPrint({"--invoice", "#1", "--print-encoding", "cp437"}).output.find("Name:             Zo\x89 Davis\r\n"),
      std::string::npos);
}

// The page keeps the card number off paper as the export does; the whole
// number only with --card-numbers full.
TEST_F(PrintCommand, CardNumbersAreMaskedUnlessAskedForWhole) {
  const Invoice& first = store_.invoices[0];
  ASSERT_TRUE(first.paymentFlags & kPayCreditCard) << "the demo's first invoice is paid by card";
  const std::string number(fieldText(first.cardNumber));
  ASSERT_EQ(number.size(), 19u) << number;
  const PrintRun masked = runPrint({"--invoice", "#1"});
  EXPECT_EQ(masked.status, 0);
  EXPECT_NE(masked.output.find("\r\nCard #:           **** **** **** " + number.substr(15) + "\r\n"), std::string::npos)
      << masked.output;
  EXPECT_EQ(masked.output.find(number.substr(0, 4)), std::string::npos) << masked.output;
  const PrintRun whole = runPrint({"--invoice", "#1", "--card-numbers", "full"});
  EXPECT_EQ(whole.status, 0) << whole.error;
  EXPECT_NE(whole.output.find("\r\nCard #:           " + number + "\r\n"), std::string::npos) << whole.output;
}

TEST_F(PrintCommand, AllIsEveryInvoicesPageInFileOrder) {
  for (const PrintEncoding encoding : {PrintEncoding::kUtf8, PrintEncoding::kCp437}) {
    const PrintRun run =
        runPrint({"--all", "--print-encoding", encoding == PrintEncoding::kUtf8 ? "utf-8" : "cp437", "-C", "."});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error, "");
    // Each page as the viewer's own code makes it from each record.
    HeadlessBackend backend;
    WindowToolkit toolkit(backend);
    Viewer viewer(toolkit);
    ASSERT_TRUE(viewer.startUp());
    std::string expected;
    for (std::uint16_t i = 0; i < viewer.invoiceCount(); ++i) {
      viewer.loadInvoice(i);
      expected +=
          invoicePage(makeInvoiceView(viewer.currentInvoice(), viewer.lineItems(), viewer.storeConfig()), encoding);
    }
    EXPECT_EQ(viewer.invoiceCount(), store_.invoices.size());
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.output.begin(), run.output.end(), '\x0C')),
              store_.invoices.size());
  }
  EXPECT_TRUE(runPrint({"--all"}).output.starts_with(pageOfF2(0, PrintEncoding::kUtf8)));
}

TEST_F(PrintCommand, AMissingInvoiceIsOneLineAndStatus1) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--invoice", "5"}, "tesselink: no invoice numbered 5 in QZSALES.DAT\n"},
      {{"--invoice", "#" + std::to_string(store_.invoices.size() + 1)},
       "tesselink: no invoice at position " + std::to_string(store_.invoices.size() + 1) +
           " in QZSALES.DAT, which holds " + std::to_string(store_.invoices.size()) + "\n"},
      {{"--invoice", "#65535"},
       "tesselink: no invoice at position 65535 in QZSALES.DAT, which holds " + std::to_string(store_.invoices.size()) +
           "\n"},
  };
  for (const Case& c : cases) {
    const PrintRun run = runPrint(c.args);
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(run.output, "");
  }
  // A file that ends before its count: every page it holds, then the line.
  std::string sales = readFile(kSalesFileName).value_or("");
  sales.resize(6 + 2 * sizeof(Invoice));
  testing::writeFile(kSalesFileName, sales);
  const PrintRun run = runPrint({"--all"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "tesselink: QZSALES.DAT ends after 2 of its " + std::to_string(store_.invoices.size()) +
                           " invoices; the others cannot be printed\n");
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\x0C'), 2);
  // A position behind that end names no invoice, for print and the viewer
  // alike: one line with both counts, status 1, nothing printed or shown.
  const std::string behind = "tesselink: no invoice at position 3: the header counts " +
                             std::to_string(store_.invoices.size()) + " invoices, the file holds 2 records\n";
  const PrintRun third = runPrint({"--invoice", "#3"});
  EXPECT_EQ(third.status, 1);
  EXPECT_EQ(third.error, behind);
  EXPECT_EQ(third.output, "");
  testing::ProgramStart view;
  view.args = {"-n", "#3"};
  view.outputPath = "view.out";
  view.errorPath = "view.err";
  const testing::ProgramRun viewed = testing::runBuiltProgram(view);
  EXPECT_EQ(viewed.status, 1);
  EXPECT_EQ(viewed.errors, behind);
  EXPECT_EQ(viewed.output, "");
  EXPECT_EQ(runPrint({"--invoice", "#2"}).output, pageOfF2(1, PrintEncoding::kUtf8));
  ::unlink(kSalesFileName);
  const PrintRun missing = runPrint({"--all"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.error, "tesselink: QZSALES.DAT file not found.\n");
}

TEST_F(PrintCommand, FullDiskClosedPipeAndClosedOutputEndItWithStatus3) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  PrintRun run = runPrint({"--all"}, full);
  ::close(full);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.error, "tesselink: cannot write the printout: No space left on device\n");

  // A reader that has gone: quietly.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  run = runPrint({"--invoice", "#1"}, pipeFds[1]);
  ::close(pipeFds[1]);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.error, "");

  // A closed standard output, before any store file is opened: the store
  // stays as it was.
  const std::string sales = readFile(kSalesFileName).value_or("");
  run = runPrint({"--all"}, -2);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.error, "tesselink: cannot write the printout: standard output is closed\n");
  EXPECT_EQ(readFile(kSalesFileName), sales);
}

TEST_F(PrintCommand, TheChoiceOfInvoicesIsAUsageMatter) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"--invoice", "1", "--all"},
                                             {"--invoice", "#0"},
                                             {"--invoice", "x"},
                                             {"--all", "--print-encoding", "latin1"}}) {
    const PrintRun run = runPrint(args);
    EXPECT_EQ(run.status, 2) << (args.empty() ? "no choice" : args[0]);
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
}  // namespace tesselink
