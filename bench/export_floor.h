// The floor of the export benchmark: the least a program can do to write the
// export's bytes, written as one plain loop of its own. It reads each file of
// the store with read() (the sales file in blocks of records, the others
// whole), makes each item's texts once, and writes
// CSV or JSON lines through one reused buffer, doing the money arithmetic
// and formatting with the project's own DecimalNumber and formatMoney, as
// every line needs; its SQLite form inserts the same rows into the export's
// tables with prepared statements in one transaction. Every value is
// written in place through a pointer into room made ahead (a memcpy per
// field, a conversion in place per number, each category's and item's texts
// made once), with no std::string per value and no check of room per value.
// It knows only what a sound store needs (no cut files, no records past the
// end), which is all the benchmark's store holds, and gives the export's
// card numbers masked, in rows of lines or, for CSV, rows of invoices.
#ifndef TESSELINK_BENCH_EXPORT_FLOOR_H_
#define TESSELINK_BENCH_EXPORT_FLOOR_H_

#include <string>

#include "base/status.h"

namespace export_floor {

enum class Form {
  kCsv,          // rows of lines
  kCsvInvoices,  // rows of invoices
  kJsonl,        // with their lines
};

// Writes the export of the store in the current directory to `fd`; false
// when a file cannot be read or a write fails.
bool writeExport(Form form, int fd);

// Writes the same into the database file `path`, which must exist and be
// empty, and flushes it to the disk as the export does; SQLite's message
// for the call that failed, or "cannot flush", on failure.
tesselink::Status writeDatabase(const char* path);

}  // namespace export_floor

#endif  // TESSELINK_BENCH_EXPORT_FLOOR_H_
