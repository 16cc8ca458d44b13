// The check command: what is damaged or odd in the store, one finding a
// line on standard output, then the summary.
#include <unistd.h>

#include <string>
#include <utility>

#include "app/commands.h"
#include "app/exit_status.h"
#include "base/output_writer.h"
#include "base/write_all.h"
#include "check/finding.h"
#include "check/store_check.h"
#include "sales/sales_file.h"

namespace tesselink {

namespace {

// The findings are handed to write() in pieces of at least this size.
constexpr std::size_t kFlushBytes = std::size_t{64} << 10;

void say(const std::string& message) { (void)writeAll(STDERR_FILENO, message); }

}  // namespace

int checkCommand(const CommandLine& line, StoreFiles files) {
  // main has put /dev/null on any standard stream that was closed, refused
  // a closed standard output or one that is a store file, and made a closed
  // pipe and the file size limit failed writes, before any store file is
  // opened.
  OutputWriter output(STDOUT_FILENO, STDERR_FILENO, "the check", kFlushBytes);
  bool salesFileMissing = false;
  // Each finding's line is made here, then added to the output.
  std::string text;
  const auto write = [&](const Finding& finding) {
    salesFileMissing = salesFileMissing || finding.code == FindingCode::kSalesFileMissing ||
                       finding.code == FindingCode::kSalesFileNotRegular ||
                       finding.code == FindingCode::kSalesFileUnreadable;
    // --level leaves out the findings below it; the summary counts them.
    if (finding.level() > line.checkLevel) return true;
    text.clear();
    if (line.checkFormat == CheckFormat::kJsonl) {
      appendFindingJson(text, finding);
    } else {
      appendFindingText(text, finding);
    }
    output.buffer().append(text);
    return output.flushWhenFull();
  };
  CheckProgress progress;
  progress.fd = STDERR_FILENO;
  // On a terminal the findings themselves show the check going on.
  progress.shown = ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) != 1;
  const Result<CheckSummary> summary = checkStore(write, progress, std::move(files));
  if (!summary) return kExitWriteFailed;
  text.clear();
  if (line.checkFormat == CheckFormat::kJsonl) {
    appendSummaryJson(text, *summary);
  } else {
    appendSummaryText(text, *summary);
  }
  output.buffer().append(text);
  if (!output.flush()) return kExitWriteFailed;
  if (salesFileMissing) say(std::string("tesselink: ") + kSalesFileMissingMessage + "\n");
  return summary->aboveNotice() ? kExitFindings : kExitOk;
}

}  // namespace tesselink
