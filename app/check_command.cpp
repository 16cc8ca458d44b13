// The check command: what is damaged or odd in the store, one finding a
// line on standard output, then the summary.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/exit_status.h"
#include "base/write_all.h"
#include "check/finding.h"
#include "check/store_check.h"
#include "sales/sales_file.h"

namespace tesselink {

namespace {

// The findings are handed to write() in pieces of at least this size.
constexpr std::size_t kFlushBytes = std::size_t{64} << 10;

void say(const std::string& message) { (void)writeAll(STDERR_FILENO, message); }

// The findings on their way to standard output. A failed write is told
// once, in one line on standard error, except a closed pipe: the reader
// has gone (`tesselink check | head`), which needs no word.
class Output {
 public:
  std::string& buffer() { return buffer_; }

  bool flushWhenFull() { return buffer_.size() < kFlushBytes || flush(); }

  bool flush() {
    if (failed_) return false;
    const int error = writeAll(STDOUT_FILENO, buffer_);
    buffer_.clear();
    if (error == 0) return true;
    failed_ = true;
    if (error != EPIPE) say(std::string("tesselink: cannot write the check: ") + std::strerror(error) + "\n");
    return false;
  }

 private:
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace

int checkCommand(const CommandLine& line) {
  // main has put /dev/null on any standard stream that was closed, and
  // refused a closed standard output, before any store file is opened.
  ::signal(SIGPIPE, SIG_IGN);

  Output output;
  bool salesFileMissing = false;
  const auto write = [&](const Finding& finding) {
    salesFileMissing = salesFileMissing || finding.code == FindingCode::kSalesFileMissing ||
                       finding.code == FindingCode::kSalesFileNotRegular ||
                       finding.code == FindingCode::kSalesFileUnreadable;
    // --level leaves out the findings below it; the summary counts them.
    if (finding.level() > line.checkLevel) return true;
    if (line.checkFormat == CheckFormat::kJsonl) {
      appendFindingJson(output.buffer(), finding);
    } else {
      appendFindingText(output.buffer(), finding);
    }
    return output.flushWhenFull();
  };
  CheckProgress progress;
  progress.fd = STDERR_FILENO;
  // On a terminal the findings themselves show the check going on.
  progress.shown = ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) != 1;
  const std::optional<CheckSummary> summary = checkStore(write, progress);
  if (!summary) return kExitWriteFailed;
  if (line.checkFormat == CheckFormat::kJsonl) {
    appendSummaryJson(output.buffer(), *summary);
  } else {
    appendSummaryText(output.buffer(), *summary);
  }
  if (!output.flush()) return kExitWriteFailed;
  if (salesFileMissing) say(std::string("tesselink: ") + kSalesFileMissingMessage + "\n");
  return summary->aboveNotice() ? kExitFindings : kExitOk;
}

}  // namespace tesselink
