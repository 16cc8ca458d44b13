// `tesselink export`: every invoice of the store in the current directory,
// written to standard output as CSV or JSON lines or as a script for psql,
// or into a new SQLite database file (export/invoice_export.h,
// export/postgres_export.h and export/sqlite_export.h give the forms).
//
// The store is read as the viewer reads it with --read-only, through one
// StorePass (sales/store_pass.h) with StoreAccess::kReadable: the directory
// listed once, QZ.CNF, the sales file and each category file opened once.
// A file that is missing or is not a regular file counts as missing, while
// a file that can be read is read even where
// it cannot be written (read-only media, an archive, another user's files).
// Every invoice's lines resolve as the viewer's do, the default item
// standing for a missing category or an index past its end. The sales file
// is read with the viewer's mends:
//  - invoiceCount 0 exports no invoice (CSV: the header row alone; JSON
//    lines: nothing; SQLite: empty invoices and lines tables; the script:
//    no rows of them);
//  - a record cut short by the end of the file is completed with zero bytes;
//  - lineCount above 50 counts as 50, cardType above 4 gives an empty card
//    name, a text without NUL ends at its field's width.
// Records that lie wholly behind the end of the file are not exported: the
// export stops there, having written every invoice there is.
//
// Every such patch is damage of the store (sales/store_damage.h), found
// with what the export reads anyway: the records as SalesFileReader gives
// them, the facts of each category file as the CategoryCache kept them
// from its one read, and the sales file's size before and after. Once the
// store is written the export says on the error stream, one line per kind
// of damage with its count and where it was first met, what it patched:
// records cut short or missing, a count of 0 (or below the whole records
// the file holds) over records, line counts above 50, card types above 4,
// lines of category files missing, not regular, unreadable or cut short,
// items beyond their category, and a sales file that changed during the
// export; and it ends as kDamaged. A sound store gives not a word.
//
// Unlike the viewer, which reads a category file afresh for every line it
// shows, the export reads each category file once through one
// CategoryCache and makes its items' texts then (ExportCatalog), and reads
// the sales file in large blocks, so a store of 65,535 invoices of 50 lines
// exports as CSV in under a second. Its memory stays the same whatever the
// store's size.
//
// Each invoice goes through the same steps, whatever the form: the next
// record from SalesFileReader (which tells whether it was cut short), its
// values with fillExportedInvoice (the catalogue giving each line's
// category and item), its damage with SalesPassDamage::noteRecord (the
// CategoryCache giving each category file's facts), then the form's writer.
#ifndef TESSELINK_EXPORT_STORE_EXPORT_H_
#define TESSELINK_EXPORT_STORE_EXPORT_H_

#include <fcntl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "export/export_format.h"
#include "export/export_text.h"
#include "export/invoice_export.h"
#include "store/store_files.h"

namespace tesselink {

// What the export writes and where.
struct ExportOptions {
  ExportFormat format = ExportFormat::kCsv;
  ExportRows rows = ExportRows::kLines;  // CSV and JSON lines only
  CardNumbers cardNumbers = CardNumbers::kLastFour;
  // kCsv: the field delimiter (',', ';' or '\t'), and whether the UTF-8
  // byte order mark comes first, for spreadsheets that take a file without
  // it for another encoding.
  char delimiter = ',';
  bool byteOrderMark = false;
  // kSqlite and kXlsx: the file to make (OutputFile), and whether an
  // existing file of that name may be replaced.
  std::string outputFile;
  bool replace = false;
  // kXlsx: the rows a sheet holds, its header among them, before its rows
  // continue on the next (Excel's 1,048,576; fewer in tests).
  std::uint32_t workbookSheetRows = 1048576;
  // kSqlite: bring the stores read up to date in the database outputFile
  // (made anew when it is not there), leaving its other stores' rows as
  // they were, in one transaction in the file itself.
  bool update = false;
  // CSV, JSON lines and the workbook: a first column "store", the
  // directory as given, even for one store (with several it is always
  // there).
  bool storeColumn = false;
  // kPostgres: the schema the script loads into, as given (it is quoted in
  // the script); REQUIRES: postgresIdentifierFault(schema) is empty.
  std::string schema = "public";
};

// How an export that wrote everything ended. A failure is a Status
// instead (exportStore).
enum class ExportEnding {
  kWritten,  // every invoice the sales file holds was written; nothing needed mending
  kDamaged,  // every invoice the sales file holds was written, the damage mended and told
};

// Where an export writes and how it tells the time.
struct ExportTarget {
  int output = 1;  // the file descriptor of the CSV and JSON lines
  int error = 2;   // the file descriptor of the messages
  // The directory a relative outputFile is in: a descriptor, or AT_FDCWD.
  int outputDirectory = AT_FDCWD;
  // Whether the progress line may be shown at all.
  bool showProgress = false;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  // Called with each store's one listing before any of its files is read,
  // when given.
  std::function<void(const StoreFiles&)> listed;
  // The stores to export, in order, each its listing as the caller made it
  // (its directory() the directory as the operator gave it); none: the
  // export lists the current directory itself.
  std::vector<StoreFiles> stores;
};

// Exports the stores of target.stores (or the one in the current
// directory) as `options` say and returns how it ended (a failure as a
// Status of the kind named, told on target.error before it is returned).
// Every store's sales file is opened before anything is written. With
// several stores, each row of CSV and JSON lines begins with its store's
// directory (ExportOptions::storeColumn), a database holds each store under
// its id (export/sqlite_export.h), and the messages about one store name
// it ("shop7/QZSALES.DAT: ...", "shop7: ..."); with one, every message is as
// below:
//  - kWritten when every invoice the sales file holds was written and the
//    store is sound;
//  - kDamaged when every invoice the sales file holds was written, or the
//    database made and put in place, but the store is damaged: after the
//    damage report on target.error, a line "tesselink: " and its text for
//    each line of damageReport;
//  - a failure of kind kMissing, after "tesselink: QZSALES.DAT file not found."
//    and a line end on target.error, when the sales file of a store cannot
//    be opened (nothing is written, no database is made or changed);
//  - with options.update, a failure of kind kProtected, after "tesselink:
//    FILE is not a Tesselink database of this version", when the existing
//    FILE is not one this export makes (it is left as it was);
//  - a failure of kind kExists, after "tesselink: FILE exists; give --force to
//    replace it" on target.error, when the database file is there and
//    options.replace is false (nothing is written, the file is kept);
//  - a failure of kind kFailed when the output cannot be written: after one line naming
//    the error, except for a pipe whose reader has gone (`export | head`),
//    which ends the export without a word. The export stops there; a
//    database not complete is removed. Since the store was not read to
//    its end, no damage is told: a failed write wins over damage. So too,
//    before anything is written, when the database file is a file of the
//    store in the current directory under any name (StoreFiles::identities),
//    with or without options.replace ("tesselink: --output FILE is
//    QZSALES.DAT of the store being read"), or is to be made anew in the
//    store's directory under a store file's name in any letter case
//    ("tesselink: --output cat.007 would be CAT.007 of the store being
//    read"), or when options.replace meets
//    a FIFO, a device or a directory under its name ("tesselink: cannot
//    replace FILE: it is not a regular file").
// CSV and JSON lines go to target.output, written in large pieces, writes
// retried when interrupted and carried on when short. A database is made
// as an OutputFile: nothing is there under its name until it is complete.
// With showProgress, once the export has run for more than a second, a
// line "tesselink: exported N of M invoices" is kept up to date on
// target.error (rewritten in place with CR, at most ten times a second)
// and ended with a line end when the export ends. An update writes into
// FILE itself, in one transaction: one cut short leaves FILE as it was.
Result<ExportEnding> exportStore(const ExportOptions& options, const ExportTarget& target);

// The command: ignores SIGPIPE and SIGXFSZ, so that a closed pipe on
// standard output or a file past the size limit (ulimit -f) is a failed
// write rather than a death by signal, and writes to standard output, with
// the progress line when standard error is a terminal and standard output
// is not (the invoices themselves show the progress on a terminal, unless
// they go into a database). A relative database file is taken in
// `outputDirectory`, the directory the program was started in. `listed`
// and `stores` are ExportTarget's.
Result<ExportEnding> exportStore(const ExportOptions& options, int outputDirectory,
                                 std::function<void(const StoreFiles&)> listed = {},
                                 std::vector<StoreFiles> stores = {});

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_STORE_EXPORT_H_
