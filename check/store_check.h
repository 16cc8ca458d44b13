// The check of a store: everything damaged or odd in the files of the store
// in the current directory, as findings (check/finding.h).
//
// The store is read once, the way the viewer reads it and with its mends,
// through one StorePass (sales/store_pass.h): its directory listed once,
// QZ.CNF and the sales file opened once, the records in large blocks, each
// category file once, every invoice's lines resolved and its totals made
// with computeInvoiceTotals,
// so that a finding gives the figures the screen shows, not what a
// record's bytes might be taken for. The damage the export patches is
// found with the export's own detectors (sales/store_damage.h). Nothing is
// written, and a file that is not a regular file is never read, so the
// check never waits.
//
// The findings come in the order of the files: QZ.CNF; QZSALES.DAT (its
// header, each record by its position, then what the whole file shows);
// the category files by number, those of the listing in any letter case;
// the store files that are symbolic links leading out of the store's
// directory; the names that differ from the store's only in letter case;
// and last whether the store's texts (the customers' names, addresses and
// cities, the items' names) read better in another code page than the
// store's (check/code_page_guess.h).
#ifndef TESSELINK_CHECK_STORE_CHECK_H_
#define TESSELINK_CHECK_STORE_CHECK_H_

#include <chrono>
#include <functional>
#include <optional>

#include "base/status.h"
#include "check/finding.h"
#include "store/store_files.h"

namespace tesselink {

// Takes each finding as it is made; false stops the check (its output
// failed).
using FindingSink = std::function<bool(const Finding&)>;

// Where the progress line of a check goes (base/progress_line.h): shown on
// `fd` only with `shown`, once the pass over the sales file takes more than
// a second.
struct CheckProgress {
  int fd = 2;
  bool shown = false;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// Checks the store in the current directory, handing every finding to
// `sink`. Returns what was checked and found, or a failure when the sink
// stopped the check (its output could not be written, which the sink has
// told). A sales file that cannot be opened is a finding
// (sales-file-missing, -not-regular or -unreadable) and the rest of the
// store is still checked.
// `files`: the store's listing when the caller has made it already; else
// the check lists the current directory itself.
Result<CheckSummary> checkStore(const FindingSink& sink, const CheckProgress& progress = {},
                                std::optional<StoreFiles> files = std::nullopt);

}  // namespace tesselink

#endif  // TESSELINK_CHECK_STORE_CHECK_H_
