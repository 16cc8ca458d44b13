// The printed invoice, byte for byte, and its way to the printer through a
// recording `lp` first on PATH.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/printer.h"
#include "viewer/printout.h"
#include "viewer/viewer.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::RecordingLp;
using testing::ScratchDirectory;
using testing::ViewerRun;

// Header lines, each ended by CR LF, then the two empty lines, the column
// header and the rule.
std::string pageTop(const std::vector<std::string>& fields) {
  std::string top;
  for (const std::string& field : fields) top += field + "\r\n";
  top += "\r\n\n";
  top += " Item                                                       Qty      Cost\r\n";
  top += std::string(78, '-') + "\r\n";
  return top;
}

// The empty line after the items, the three summary lines and the form feed.
std::string pageBottom(const char* subtotal, const char* tax, const char* total) {
  const std::string indent = "\r\n" + std::string(53, ' ');
  return indent + "Subtotal:  " + subtotal + indent + "Tax:       " + tax + indent + "Total:     " + total +
         "\r\n\x0C";
}

const std::vector<std::string> kCustomer = {
    "INVOICE #:        10001",
    "Date:             12/5/1993",
    "Name:             Robert O'Brien",
    "Address:          1659 Elm Court",
    "                  Philadelphia, PA  19178",
    "Phone:            (215) 555-0857",
};

std::vector<std::string> withFields(std::vector<std::string> fields, const std::vector<std::string>& more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// The page F2 sends for invoice `index` of the test store.
std::string printedPage(int index) {
  RecordingLp printer;
  std::vector<KeyCode> keys(static_cast<std::size_t>(index), kKeyPgDn);
  keys.push_back(kKeyF2);
  keys.push_back(kKeyEsc);
  ViewerRun run({});
  run.backend.pushKeys(keys);
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  const std::vector<std::string> pages = printer.pages();
  EXPECT_EQ(pages.size(), 1u);
  EXPECT_EQ(printer.arguments(0), "0\n") << "lp is started without arguments";
  EXPECT_EQ(printer.output(0), "/dev/null\n") << "nothing lp says reaches the screen";
  return pages.empty() ? std::string() : pages[0];
}

TEST(Printout, CardInvoicePrintsTenHeaderLinesAndWholeNames) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  const std::string expected =
      pageTop(withFields(kCustomer, {"Payment:          Credit Card", "Credit Card:      Discover",
                                     "Card #:           6011 1506 0651", "Expiration Date:   5/97"})) +
      " Claw hammer, 16 oz, fibreglass handle   1     10.00\r\n"
      " Paint brush, 2 in   3      2.50\r\n"
      " Deluxe 40-piece socket and ratchet set, metric and SAE, in cases   2     69.50\r\n"
      " Outdoor motion-sensor floodlight, twin heads, 150 W lamps. 120   1234.50\r\n"
      "    1      0.00\r\n"
      "    4      0.00\r\n" +
      pageBottom("148296.50", "  8897.79", "    99.99");
  EXPECT_EQ(printedPage(0), expected);
}

TEST(Printout, InvoiceWithoutTheCardBitPrintsSevenHeaderLines) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  const std::string expected =
      pageTop({"INVOICE #:        10002", "Date:             12/5/1993", "Name:             James Schr\x94" "der",
               "Address:          1659 Elm Court", "                  Buffalo, NY  19178",
               "Phone:            (215) 555-0857", "Payment:          Check"}) +
      " Pi\xA4" "ata cookie cutters, 6 shapes   2      4.95\r\n" + pageBottom("     9.90", "     0.00", "     9.90");
  EXPECT_EQ(printedPage(1), expected);
}

TEST(Printout, InvoiceWithoutLinesPrintsTheRuleThenTheTotals) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  std::vector<std::string> fields = kCustomer;
  fields[0] = "INVOICE #:        10003";
  fields[2] = "Name:             Ana Lima";
  fields.push_back("Payment:          Money Order");
  EXPECT_EQ(printedPage(2), pageTop(fields) + pageBottom("     0.00", "     0.00", "     0.00"));
}

TEST(Printout, InvoiceWithNoPaymentBitPrintsAnEmptyPaymentAndNoCardName) {
  ScratchDirectory directory;
  testing::writeSettings(testing::storeSettings());
  Invoice card = testing::customerInvoice(10001, "Robert O'Brien", "PA");
  card.paymentFlags = kPayCreditCard;
  card.cardType = 9;  // names no card of the store
  card.expirationMonth = 12;
  card.expirationYear = 99;
  Invoice none = card;
  none.paymentFlags = 0;
  testing::writeSales({card, none});
  RecordingLp printer;
  ViewerRun run({kKeyF2, kKeyPgDn, kKeyF2, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  const std::vector<std::string> pages = printer.pages();
  ASSERT_EQ(pages.size(), 2u);
  const std::string bottom = pageBottom("     0.00", "     0.00", "     0.00");
  EXPECT_EQ(pages[0], pageTop(withFields(kCustomer, {"Payment:          Credit Card", "Credit Card:      ",
                                                     "Card #:           ", "Expiration Date:  12/99"})) +
                          bottom);
  EXPECT_EQ(pages[1], pageTop(withFields(kCustomer, {"Payment:          "})) + bottom);
}

TEST(Printout, TwoPressesGiveTwoIdenticalPagesAndLeaveTheScreenAlone) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  RecordingLp printer;
  ViewerRun run({kKeyF2, kKeyF2, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  const std::vector<std::string> pages = printer.pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], pages[1]);
  ASSERT_EQ(run.backend.screens.size(), 3u);
  EXPECT_EQ(run.backend.screens[1], run.backend.screens[0]);
  EXPECT_EQ(run.backend.screens[2], run.backend.screens[0]);
}

TEST(Printout, WithoutLpTheScreenStaysAndTheViewerGoesOn) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  RecordingLp nothing(false);
  ViewerRun run({kKeyF2, kKeyPgDn, kKeyF2, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  EXPECT_EQ(run.viewer.currentInvoiceIndex(), 1);
  EXPECT_EQ(run.backend.exhaustedReads(), 0);
  ASSERT_EQ(run.backend.screens.size(), 4u);
  EXPECT_EQ(run.backend.screens[1], run.backend.screens[0]);
  EXPECT_EQ(run.backend.screens[3], run.backend.screens[2]);
  EXPECT_EQ(sendToPrinter("page"), false);
}

// Runs `body` in a child process and returns how the child ended: its exit
// status, or 128 plus the signal that ended it.
int inChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Printer, LpThatStopsReadingNeverEndsTheProgram) {
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"lp ends at once", "#!/bin/sh\nexit 0\n"},
      {"lp closes its input and fails", "#!/bin/sh\nexec 0<&-\nsleep 0.2\nexit 3\n"},
  };
  for (const Case& c : cases) {
    RecordingLp printer;  // for its directory on PATH; the script replaces its lp
    const std::string path = std::string(std::getenv("PATH")).substr(0, std::string(std::getenv("PATH")).find(':'));
    testing::writeFile(path + "/lp", c.script);
    // A page far larger than a pipe holds, so the write meets the closed end.
    const std::string page(4 << 20, 'x');
    const int ended = inChild([&] {
      ::signal(SIGPIPE, SIG_DFL);
      const bool printed = sendToPrinter(page);
      // SIGPIPE is back at its default after the write.
      struct sigaction now {};
      sigaction(SIGPIPE, nullptr, &now);
      return !printed && now.sa_handler == SIG_DFL ? 0 : 1;
    });
    EXPECT_EQ(ended, 0) << c.what;
  }
}

TEST(Printer, PageGoesThroughUnchangedAndTheChildIsReaped) {
  RecordingLp printer;
  std::string page;
  for (int byte = 0; byte < 256; ++byte) page += static_cast<char>(byte);
  page += "\r\n\n\x0C";
  EXPECT_TRUE(sendToPrinter(page));
  ASSERT_EQ(printer.pages().size(), 1u);
  EXPECT_EQ(printer.pages()[0], page);
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child is left behind";
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace tesselink
