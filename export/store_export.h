// `tesselink export`: every invoice of the store in the current directory,
// written to standard output as CSV or JSON lines (export/invoice_export.h
// gives the forms).
//
// The store is read as the viewer reads it with --read-only: QZ.CNF with
// readConfig, the sales file and the category files through FileStream, all
// with StoreAccess::kReadable, so a file that is missing or is not a regular
// file counts as missing, while a file that can be read is read even where
// it cannot be written (read-only media, an archive, another user's files).
// Every invoice's lines resolve as the viewer's do, the default item
// standing for a missing category or an index past its end. The sales file
// is read with the viewer's mends:
//  - invoiceCount 0 exports no invoice (CSV: the header record alone);
//  - a record cut short by the end of the file is completed with zero bytes;
//  - lineCount above 50 counts as 50, cardType above 4 gives an empty card
//    name, a text without NUL ends at its field's width.
// Records that lie wholly behind the end of the file are not exported: the
// export stops there, says on standard error how many of the invoiceCount
// records the file holds, and still ends with status 0, having written
// every invoice there is.
//
// Unlike the viewer, which reads a category file afresh for every line it
// shows, the export reads each category file once (see CategoryCache) and
// the sales file in large blocks, so a store of 65,535 invoices of 50
// lines exports in seconds.
#ifndef TESSELINK_EXPORT_STORE_EXPORT_H_
#define TESSELINK_EXPORT_STORE_EXPORT_H_

#include <chrono>
#include <cstdint>
#include <functional>

namespace tesselink {

// The forms of the export.
enum class ExportFormat { kCsv, kJsonl };

// How an export ended.
enum class ExportResult {
  kWritten,           // every invoice the sales file holds was written
  kSalesFileMissing,  // the sales file could not be opened; nothing was written
  kWriteFailed,       // a write to the output failed; the export stopped there
};

// Where an export writes and how it tells the time.
struct ExportTarget {
  int output = 1;  // the file descriptor of the invoices
  int error = 2;   // the file descriptor of the messages
  // Whether the progress line may be shown at all.
  bool showProgress = false;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// Writes the invoices of the store in the current directory to
// target.output and returns how it ended:
//  - kWritten when every invoice the sales file holds was written;
//  - kSalesFileMissing, after "tesselink: QZSALES.DAT file not found."
//    and a line end on target.error, when the sales file cannot be opened
//    (nothing is written to target.output);
//  - kWriteFailed, after one line naming the error, when a write to
//    target.output fails; the export stops there.
// Writes are retried when interrupted and carried on when short. With
// showProgress, once the export has run for more than a second, a line
// "tesselink: exported N of M invoices" is kept up to date on
// target.error (rewritten in place with CR, at most ten times a second)
// and ended with a line end when the export ends.
ExportResult exportStore(ExportFormat format, const ExportTarget& target);

// The command: ignores SIGPIPE, so that a closed pipe on standard output is
// a write error with its message rather than a silent death, and writes to
// standard output, with the progress line when standard error is a terminal
// and standard output is not (the invoices themselves show the progress on
// a terminal).
ExportResult exportStore(ExportFormat format);

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_STORE_EXPORT_H_
