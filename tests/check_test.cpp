// The built program's check: its findings on the demo store, read back as
// JSON lines with Python's own reader, its statuses, and its ending on a
// full disk, a closed output and a closed pipe; and a read-only store.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "check/finding.h"
#include "store/text_field.h"
#include "testing/built_program.h"
#include "testing/program_run.h"
#include "testing/store_files.h"
#include "testing/tmux_session.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

using nlohmann::json;
using testing::readFile;
using testing::ScratchDirectory;

using testing::exitStatus;
using Output = testing::ProgramOutput;
using ProgramRun = testing::ProgramRun;

// Runs `tesselink ARGS` in the current directory, its standard error into
// check.err and its standard output as `where` says.
ProgramRun runTesselink(const std::vector<std::string>& args, Output where = Output::kFile) {
  testing::ProgramStart start;
  start.args = args;
  start.output = where;
  start.outputPath = "check.out";
  start.errorPath = "check.err";
  const ProgramRun run = testing::runBuiltProgram(start);
  std::filesystem::remove("check.out");
  std::filesystem::remove("check.err");
  return run;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The demo store in "store" under the current directory.
demo::DemoStore writeDemo(const std::string& directory = "store") {
  demo::DemoStore store = demo::buildDemoStore();
  const Status written = demo::writeDemoStore(store, directory);
  EXPECT_TRUE(written) << written.text();
  return store;
}

// What the demo store truly holds that the check must name, worked out from
// the generator's own records:
//  - every invoice paid with two payment bits (several-payments);
//  - the invoice without lines (no-lines);
//  - each item name longer than the list's 58 characters (name-cut-in-list);
//  - the totals of the till: the generator rounds the 6 percent tax to the
//    cent half a cent up, as a till rings it up, and the screen rounds half
//    a cent to the even cent; the two differ by a cent exactly where the
//    tax ends in half a cent over an even cent (total-differs).
std::vector<std::string> demoTruth(const demo::DemoStore& store) {
  std::vector<std::string> truth;
  for (std::size_t i = 0; i < store.invoices.size(); ++i) {
    const Invoice& invoice = store.invoices[i];
    const std::string at = "QZSALES.DAT:" + std::to_string(i + 1) + ": ";
    if (std::popcount(unsigned{invoice.paymentFlags}) > 1) truth.push_back(at + "notice: several-payments");
    if (invoice.lineCount == 0) truth.push_back(at + "notice: no-lines");
    std::int64_t subtotalCents = 0;
    for (int k = 0; k < invoice.lineCount; ++k) {
      const InvoiceLine line = invoice.lines[k];
      subtotalCents += std::int64_t{store.categories[line.category].priceCents[line.item]} * line.quantity;
    }
    const std::int64_t taxHundredths = subtotalCents * 6;  // the tax in hundredths of a cent
    if (fieldText(invoice.state) == demo::kHomeState && taxHundredths % 100 == 50 && (taxHundredths / 100) % 2 == 0) {
      truth.push_back(at + "warning: total-differs");
    }
  }
  for (std::size_t c = 0; c < store.categories.size(); ++c) {
    for (std::size_t k = 0; k < store.categories[c].items.size(); ++k) {
      if (fieldText(store.categories[c].items[k].name).size() > 58) {
        truth.push_back(categoryFileName(static_cast<std::uint16_t>(c)) + ":" + std::to_string(k + 1) +
                        ": notice: name-cut-in-list");
      }
    }
  }
  return truth;
}

// A finding's line up to its code: "QZSALES.DAT:87: warning: total-differs".
std::string uptoCode(const std::string& line) {
  std::size_t at = line.find(": ");
  for (int field = 0; field < 2 && at != std::string::npos; ++field) at = line.find(": ", at + 2);
  return line.substr(0, at);
}

// Two stores in one check: each store's findings as its own check gives
// them, named behind its directory, then its summary line, then the one
// of all. The invoice numbers both stores hold are no finding.
TEST(CheckCommand, SeveralStoresAreEachCheckedOnTheirOwnAndNamed) {
  ScratchDirectory directory;
  const demo::DemoStore store = writeDemo("store");
  writeDemo("shop7");
  const ProgramRun run = runTesselink({"check", "-C", "store", "--store", "shop7"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> expected;
  for (const std::string directory : {"store", "shop7"}) {
    for (const std::string& line : linesOf(runTesselink({"check", "-C", directory}).output)) {
      expected.push_back(line.starts_with("320 invoices") ? directory + ": " + line : directory + "/" + line);
    }
  }
  expected.push_back("in all: 640 invoices, 12 category files: 184 findings (4 warnings, 180 notices)");
  EXPECT_EQ(linesOf(run.output), expected);
  EXPECT_EQ(expected.size(), 2 * demoTruth(store).size() + 3);

  const std::vector<std::string> json = linesOf(runTesselink({"check", "--format=jsonl", "-Cstore", "-Cshop7"}).output);
  ASSERT_GE(json.size(), 2u);
  EXPECT_EQ(json[json.size() - 2],
            "{\"summary\":{\"store\":\"shop7\",\"invoices\":320,\"category_files\":6,\"findings\":92,"
            "\"errors\":0,\"warnings\":2,\"notices\":90}}");
  EXPECT_EQ(json.back(),
            "{\"summary\":{\"invoices\":640,\"category_files\":12,\"findings\":184,\"errors\":0,"
            "\"warnings\":4,\"notices\":180}}");
  EXPECT_NE(json.front().find("\"file\":\"store/QZ"), std::string::npos) << json.front();
}

TEST(CheckCommand, DemoStoreGivesItsTrueFindingsOnlyAndTheSummary) {
  ScratchDirectory directory;
  const demo::DemoStore store = writeDemo();
  const ProgramRun run = runTesselink({"check", "-C", "store"});
  EXPECT_EQ(run.status, 1) << "two warnings";
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> lines = linesOf(run.output);
  ASSERT_FALSE(lines.empty());
  const std::string summary = lines.back();
  lines.pop_back();
  std::vector<std::string> found;
  for (const std::string& line : lines) found.push_back(uptoCode(line));
  const std::vector<std::string> truth = demoTruth(store);
  EXPECT_EQ(found, truth);
  EXPECT_EQ(summary, "320 invoices, 6 category files: 92 findings (2 warnings, 90 notices)");
  // The generator's two invoices of half a cent, as the issue found them.
  const std::string first =
      "QZSALES.DAT:87: warning: total-differs: invoice 10087: the stored total 118.46 differs "
      "from the subtotal 111.75 plus the tax 6.70, 118.45, as the screen shows them";
  EXPECT_NE(std::find(lines.begin(), lines.end(), first), lines.end());
  EXPECT_EQ(
      std::count_if(truth.begin(), truth.end(), [](const std::string& t) { return t.ends_with("total-differs"); }), 2);

  // --level warning writes this output without its notices, the summary
  // counting them all the same; --level error only the summary here. The
  // README's example is the first.
  const ProgramRun warned = runTesselink({"check", "-C", "store", "--level", "warning"});
  EXPECT_EQ(warned.status, 1);
  const ProgramRun errors = runTesselink({"check", "--level=error", "-C", "store"});
  EXPECT_EQ(errors.status, 1) << "the status is of every finding";
  EXPECT_EQ(errors.output, summary + "\n");
  const std::string readme = readFile(std::string(TESSELINK_SOURCE_DIR) + "/README.md").value_or("");
  const std::string opening = "<!-- check -->\n```text\n$ tesselink check -C demo-store --level warning\n";
  const std::size_t start = readme.find(opening);
  ASSERT_NE(start, std::string::npos) << "README.md has no check example";
  const std::string example =
      readme.substr(start + opening.size(), readme.find("```", start + opening.size()) - start - opening.size());
  std::string withoutNotices;
  for (const std::string& line : linesOf(run.output)) {
    if (line.find(": notice: ") == std::string::npos) withoutNotices += line + "\n";
  }
  EXPECT_EQ(warned.output, withoutNotices);
  EXPECT_EQ(example, warned.output);
}

// Python's json module reads every line back: one object per finding with
// all six fields, the same findings as the text, and the summary last.
TEST(CheckCommand, JsonLinesReadBackWithPythonsReaderEveryFieldPresent) {
  ScratchDirectory directory;
  writeDemo();
  // Damage of every file, so that findings with and without a position and
  // an invoice are among them.
  testing::writeFile("store/QZ.CNF", readFile("store/QZ.CNF").value_or("") + "tail");
  std::filesystem::resize_file("store/CAT.003", 352 + 395 + 100);
  std::filesystem::resize_file("store/QZSALES.DAT", 6 + 567 * 300 + 200);
  const ProgramRun text = runTesselink({"check", "-C", "store"});
  const ProgramRun jsonl = runTesselink({"check", "--format", "jsonl", "-C", "store"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(jsonl.status, 1);
  testing::writeFile("check.jsonl", jsonl.output);
  int status = -1;
  const std::string parsed = testing::runProgram({"python3", TESSELINK_EXPORT_CHECK, "jsonl", "check.jsonl"}, &status);
  ASSERT_EQ(exitStatus(status), 0) << "Python could not read the JSON lines back";
  const json objects = json::parse(parsed);
  const std::vector<std::string> textLines = linesOf(text.output);
  ASSERT_EQ(objects.size(), textLines.size());
  std::set<std::string> kinds;
  for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
    const json& finding = objects[i];
    SCOPED_TRACE(textLines[i]);
    ASSERT_EQ(finding.size(), 6u);
    for (const char* field : {"file", "position", "invoice", "level", "code", "message"}) {
      EXPECT_TRUE(finding.contains(field)) << field;
    }
    std::string line = finding["file"].get<std::string>();
    if (!finding["position"].is_null()) line += ":" + std::to_string(finding["position"].get<unsigned>());
    line += ": " + finding["level"].get<std::string>() + ": " + finding["code"].get<std::string>() + ": ";
    if (!finding["invoice"].is_null()) line += "invoice " + std::to_string(finding["invoice"].get<unsigned>()) + ": ";
    EXPECT_EQ(line + finding["message"].get<std::string>(), textLines[i]);
    kinds.insert(std::string(finding["position"].is_null() ? "-" : "p") + (finding["invoice"].is_null() ? "-" : "i"));
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"--", "p-", "pi"})) << "findings of every shape";
  const json& summary = objects.back();
  ASSERT_TRUE(summary.contains("summary"));
  EXPECT_EQ(summary["summary"]["invoices"], 301);
  EXPECT_EQ(summary["summary"]["category_files"], 6);
  EXPECT_EQ(summary["summary"]["findings"], objects.size() - 1);
  EXPECT_EQ(summary["summary"]["errors"].get<int>() + summary["summary"]["warnings"].get<int>() +
                summary["summary"]["notices"].get<int>(),
            summary["summary"]["findings"].get<int>());
  CheckSummary counts;
  counts.invoices = summary["summary"]["invoices"];
  counts.categoryFiles = summary["summary"]["category_files"];
  counts.errors = summary["summary"]["errors"];
  counts.warnings = summary["summary"]["warnings"];
  counts.notices = summary["summary"]["notices"];
  std::string summaryLine;
  appendSummaryText(summaryLine, counts);
  EXPECT_EQ(textLines.back() + "\n", summaryLine);
}

// clang-format off
TEST(CheckCommand, StatusSaysWhetherAnythingAboveANoticeWasFound) {
  ScratchDirectory directory;
  writeDemo();
  const auto statusOf = [](const std::vector<std::string>& args) { return runTesselink(args); };

  // The demo store without its two one-cent totals holds notices only.
  {
    ScratchDirectory notices;
    demo::DemoStore store = demo::buildDemoStore();
    for (Invoice& invoice : store.invoices) invoice.total = DecimalNumber{};
    for (Invoice& invoice : store.invoices) invoice.lineCount = 0;
    const Status written = demo::writeDemoStore(store, "store");
    ASSERT_TRUE(written) << written.text();
    const ProgramRun run = statusOf({"check", "-C", "store"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(": notice: no-lines: "), std::string::npos);
    EXPECT_EQ(run.output.find(": warning: "), std::string::npos);
  }
  const ProgramRun warnings = statusOf({"check", "-C", "store"});
  EXPECT_EQ(warnings.status, 1);

  // A missing sales file is itself a finding, with status 1 and the
  // message every command gives.
  std::filesystem::remove("store/QZSALES.DAT");
  const ProgramRun missing = statusOf({"check", "-C", "store"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(linesOf(missing.output).front(),
            "QZSALES.DAT: error: sales-file-missing: there is no QZSALES.DAT: there are no invoices");
  EXPECT_EQ(linesOf(missing.output).back(), "0 invoices, 6 category files: 4 findings (1 error, 3 notices)");
  EXPECT_EQ(missing.errors, "tesselink: QZSALES.DAT file not found.\n");

  for (const std::vector<std::string>& usage :
       {std::vector<std::string>{"check", "--format", "csv"}, {"check", "extra"}, {"check", "--bogus"}}) {
    const ProgramRun run = statusOf(usage);
    EXPECT_EQ(run.status, 2) << usage.back();
    EXPECT_EQ(run.output, "");
  }
  const ProgramRun help = statusOf({"--help"});
  EXPECT_NE(help.output.find("tesselink check [--format text|jsonl] [--level LEVEL] [-C DIR]"), std::string::npos);
  // After the command, its own help: its form, and not the others'.
  const ProgramRun own = statusOf({"check", "--help"});
  EXPECT_EQ(own.status, 0);
  EXPECT_TRUE(own.output.starts_with("Usage: tesselink check [--format text|jsonl] [--level LEVEL] [-C DIR]\n"))
      << own.output;
  EXPECT_EQ(own.output.find("tesselink export"), std::string::npos) << own.output;
}
// clang-format on

// Output that cannot be written: a full disk and a closed output are told
// with status 3; a pipe whose reader has gone ends it quietly with 3. None
// of them touches a store file. The store gives far more findings than the
// output is written in at once, so the output is written while the sales
// file is open: were it opened on the closed standard output's number, the
// findings would go into it.
TEST(CheckCommand, OutputThatCannotBeWrittenEndsWithStatus3AndLeavesTheStoreAlone) {
  ScratchDirectory directory;
  demo::DemoStore damaged = demo::buildDemoStore();
  damaged.invoices.resize(3000, damaged.invoices[demo::kEmptyInvoiceIndex]);
  for (Invoice& invoice : damaged.invoices) invoice.paymentFlags = 0;  // no-payment and no-lines each
  const Status written = demo::writeDemoStore(damaged, "store");
  ASSERT_TRUE(written) << written.text();
  EXPECT_GT(runTesselink({"check", "-C", "store"}).output.size(), std::size_t{4} << 17);
  std::map<std::string, std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator("store")) {
    before[entry.path().string()] = readFile(entry.path().string()).value_or("");
  }
  const ProgramRun full = runTesselink({"check", "-C", "store"}, Output::kFull);
  EXPECT_EQ(full.status, 3);
  EXPECT_EQ(full.errors, "tesselink: cannot write the check: No space left on device\n");
  const ProgramRun closed = runTesselink({"check", "-C", "store"}, Output::kClosed);
  EXPECT_EQ(closed.status, 3);
  EXPECT_EQ(closed.errors, "tesselink: cannot write the check: standard output is closed\n");
  const ProgramRun pipe = runTesselink({"check", "--format", "jsonl", "-C", "store"}, Output::kClosedPipe);
  EXPECT_EQ(pipe.status, 3);
  EXPECT_EQ(pipe.errors, "");
  for (const auto& [name, bytes] : before) {
    const std::string after = readFile(name).value_or("<gone>");
    EXPECT_TRUE(after == bytes) << name << " changed: " << bytes.size() << " bytes before, " << after.size()
                                << " after";
  }
}

// A store the user may only read: the check reads it exactly as the export
// does. Where the store's reads open files for reading only, the findings
// are those of the same store when writable; where a read still needs a
// writable file (as the viewer's default does), the export and the check
// both find the sales file closed to them.
TEST(CheckCommand, ReadOnlyStoreIsReadAsTheExportReadsIt) {
  const auto check = [] {
    const demo::DemoStore store = writeDemo();
    const ProgramRun writable = runTesselink({"check", "-C", "store"});
    for (const auto& entry : std::filesystem::directory_iterator("store")) {
      if (::chmod(entry.path().c_str(), 0444) != 0) return false;
    }
    if (::chmod("store", 0555) != 0) return false;
    const ProgramRun readOnly = runTesselink({"check", "-C", "store"});
    const ProgramRun exported = runTesselink({"export", "-C", "store"});
    ::chmod("store", 0755);
    if (exported.status == 0) {
      EXPECT_EQ(readOnly.output, writable.output);
      EXPECT_EQ(readOnly.status, 1);
      return readOnly.output == writable.output && readOnly.status == 1;
    }
    std::printf(
        "[   NOTE   ] the store's reads still need writable files: the read-only store is closed to "
        "the export and the check alike\n");
    std::fflush(stdout);
    EXPECT_TRUE(readOnly.output.starts_with("QZ.CNF: warning: config-unreadable: ")) << readOnly.output;
    EXPECT_NE(readOnly.output.find("QZSALES.DAT: error: sales-file-unreadable: "), std::string::npos);
    return readOnly.status == 1 && readOnly.output.find("sales-file-unreadable") != std::string::npos;
  };
  TESSELINK_EXPECT_UNPRIVILEGED(check);
}

}  // namespace
}  // namespace tesselink
