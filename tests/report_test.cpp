// `tesselink report` end to end: every figure of the text and of the HTML
// (read back from the PDF that headless Chromium prints of it) equals the
// same query over the SQLite export, and the screenshot shows one bar per
// month, the tallest for the largest month.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"
#include "number/decimal_number.h"
#include "number/extended.h"
#include "testing/file_bytes.h"
#include "testing/program_run.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

using testing::exitStatus;
using testing::ProgramRun;
using testing::ProgramStart;
using testing::readFile;
using testing::runBuiltProgram;
using testing::ScratchDirectory;

const char* const kPython = "/usr/bin/python3";  // Debian's, with its python3-pil
const std::string kCheck = std::string(TESSELINK_SOURCE_DIR) + "/tests/report_check.py";

// The demo store in `directory`, its invoices repeated to `invoiceCount`
// when given; with `hugePrice`, the first item of every category costs
// 10^18, so that its lines' amounts and their invoices' subtotals have no
// cents to sum.
void writeStore(const std::string& directory, int invoiceCount = 0, bool hugePrice = false) {
  demo::DemoStore store = demo::buildDemoStore();
  if (hugePrice) {
    for (demo::DemoCategory& category : store.categories) {
      if (!category.items.empty())
        category.items[0].price.fromExtended(static_cast<Extended>(1000000000000000000), kUnlimitedDecimals);
    }
  }
  if (invoiceCount > 0) {
    const std::vector<Invoice> demoInvoices = store.invoices;
    store.invoices.clear();
    for (int n = 0; n < invoiceCount; ++n) store.invoices.push_back(demoInvoices[n % demoInvoices.size()]);
  }
  const Status written = demo::writeDemoStore(store, (std::filesystem::current_path() / directory).string());
  ASSERT_TRUE(written) << written.text();
}

ProgramRun run(std::vector<std::string> args) {
  ProgramStart start;
  start.args = std::move(args);
  return runBuiltProgram(start);
}

// Runs `command` through the shell; its exit status.
int shell(const std::string& command) {
  int status = -1;
  testing::runProgram({"sh", "-c", command}, &status);
  return exitStatus(status);
}

// Whether headless Chromium and pdftotext are there (./run test installs
// them).
bool browserInstalled() { return shell("command -v chromium && command -v pdftotext") == 0; }

// Chromium, headless, as CI runs it (root, no display), with a profile
// and a home of its own under the scratch directory, `what` its output
// option, over the file `html`.
int chromium(const std::string& what, const std::string& html) {
  const std::string scratch = std::filesystem::current_path().string();
  return shell("HOME='" + scratch +
               "/home' timeout 120 chromium --headless --no-sandbox --disable-gpu"
               " --hide-scrollbars --user-data-dir='" +
               scratch + "/profile' " + what + " 'file://" + scratch + "/" + html + "' >/dev/null 2>&1");
}

// Every figure of the text and of the HTML against SQL over the export,
// of the invoices from `from` to `to` when given. `store` may name several
// stores, each after its own -C.
void checkFigures(const std::vector<std::string>& store, const std::string& from = "", const std::string& to = "") {
  std::vector<std::string> stores;
  for (const std::string& directory : store) stores.insert(stores.end(), {"-C", directory});
  std::vector<std::string> period;
  if (!from.empty()) period = {"--from", from, "--to", to};
  std::vector<std::string> textArgs = {"report"};
  textArgs.insert(textArgs.end(), stores.begin(), stores.end());
  textArgs.insert(textArgs.end(), period.begin(), period.end());
  std::vector<std::string> htmlArgs = {"report", "--format", "html", "--output", "report.html", "--force"};
  htmlArgs.insert(htmlArgs.end(), stores.begin(), stores.end());
  htmlArgs.insert(htmlArgs.end(), period.begin(), period.end());
  const ProgramRun text = run(textArgs);
  ASSERT_EQ(text.status, 0) << text.errors;
  EXPECT_EQ(text.errors, "");
  testing::writeFile("report.txt", text.output);
  ASSERT_EQ(run(htmlArgs).status, 0);
  std::filesystem::remove("store.db");
  std::vector<std::string> exportArgs = {"export", "--format", "sqlite", "--output", "store.db"};
  exportArgs.insert(exportArgs.end(), stores.begin(), stores.end());
  ASSERT_EQ(run(exportArgs).status, 0);
  const std::string html = readFile("report.html").value_or("");
  // Self-contained: nothing fetched, nothing run.
  EXPECT_EQ(html.find("http"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("url("), std::string::npos);
  ASSERT_EQ(chromium("--print-to-pdf=report.pdf --no-pdf-header-footer", "report.html"), 0);
  ASSERT_EQ(shell("pdftotext -layout report.pdf report.pdf.txt"), 0);
  EXPECT_EQ(shell(std::string(kPython) + " '" + kCheck + "' figures report.txt report.pdf.txt store.db " + from + ' ' +
                  to + " >&2"),
            0);
}

TEST(ReportCommand, EveryFigureOfTextAndHtmlEqualsTheSameQueryOverTheExport) {
  if (!browserInstalled()) GTEST_SKIP() << "chromium or pdftotext is not installed (./run test installs them)";
  ScratchDirectory directory("tesselink-report");
  writeStore("demo");
  checkFigures({"demo"});
  // Both ends are dates of invoices, which the period takes.
  checkFigures({"demo"}, "1993-03-17", "1994-02-27");
  writeStore("large", 65535);
  checkFigures({"large"});
  writeStore("huge", 0, true);
  checkFigures({"huge"});
  // A chain: every table sums the stores named.
  checkFigures({"demo", "huge"});
}

// The screenshot of the demo store's report, kept in the build tree for
// the README: one bar of the month colour per month, the tallest the
// largest month's by the export's figures.
TEST(ReportCommand, TheBrowserShowsABarPerMonthTheTallestForTheLargestMonth) {
  if (!browserInstalled()) GTEST_SKIP() << "chromium or pdftotext is not installed (./run test installs them)";
  ScratchDirectory directory("tesselink-report");
  writeStore("demo");
  ASSERT_EQ(run({"report", "-C", "demo", "--format", "html", "--output", "report.html"}).status, 0);
  ASSERT_EQ(run({"export", "-C", "demo", "--format", "sqlite", "--output", "store.db"}).status, 0);
  ASSERT_EQ(chromium("--screenshot=report.png --window-size=1000,720", "report.html"), 0);
  EXPECT_EQ(shell(std::string(kPython) + " '" + kCheck + "' bars report.png store.db >&2"), 0);
  std::filesystem::copy_file("report.png", std::string(TESSELINK_BUILD_DIR) + "/report-demo.png",
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace tesselink
