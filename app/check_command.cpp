// The check command: what is damaged or odd in the store, one finding a
// line on standard output, then the summary.
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

int checkCommand(const CommandLine& line, std::vector<StoreFiles> stores) {
  // main has put /dev/null on any standard stream that was closed, refused
  // a closed standard output or one that is a store file, and made a closed
  // pipe and the file size limit failed writes, before any store file is
  // opened.
  OutputWriter output(STDOUT_FILENO, STDERR_FILENO, "the check", kFlushBytes);
  const bool severalStores = stores.size() > 1;
  // Each finding's line is made here, then added to the output.
  std::string text;
  // A store's summary names its directory (`store`); the one of all, with
  // several stores, says "in all" in text.
  const auto appendSummary = [&](const CheckSummary& summary, std::optional<std::string_view> store) {
    text.clear();
    if (line.checkFormat == CheckFormat::kJsonl) {
      appendSummaryJson(text, summary, store);
    } else {
      appendSummaryText(text, summary, store ? *store : severalStores ? "in all" : "");
    }
    output.buffer().append(text);
  };
  std::vector<std::string> missing;
  CheckSummary all;
  for (StoreFiles& files : stores) {
    const std::string directory = files.directory();
    bool salesFileMissing = false;
    Finding named;
    const auto write = [&](const Finding& finding) {
      salesFileMissing = salesFileMissing || finding.code == FindingCode::kSalesFileMissing ||
                         finding.code == FindingCode::kSalesFileNotRegular ||
                         finding.code == FindingCode::kSalesFileUnreadable;
      // --level leaves out the findings below it; the summary counts them.
      if (finding.level() > line.checkLevel) return true;
      const Finding* shown = &finding;
      if (severalStores) {
        // Each finding names its file behind its store's directory.
        named = finding;
        named.file = storePath(directory, finding.file);
        shown = &named;
      }
      text.clear();
      if (line.checkFormat == CheckFormat::kJsonl) {
        appendFindingJson(text, *shown);
      } else {
        appendFindingText(text, *shown);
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
    if (salesFileMissing) missing.push_back(directory);
    all += *summary;
    if (severalStores) appendSummary(*summary, directory);
  }
  appendSummary(all, std::nullopt);
  if (!output.flush()) return kExitWriteFailed;
  for (const std::string& directory : missing) {
    say(std::string("tesselink: ") + (severalStores ? directory + ": " : "") + kSalesFileMissingMessage + "\n");
  }
  return all.aboveNotice() ? kExitFindings : kExitOk;
}

}  // namespace tesselink
