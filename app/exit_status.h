// The program's exit statuses.
#ifndef TESSELINK_APP_EXIT_STATUS_H_
#define TESSELINK_APP_EXIT_STATUS_H_

namespace tesselink {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSalesFileMissing = 1;
// The check found something above notice level. A missing sales file is one
// of its findings (sales-file-missing), so a script tells the two apart by
// that code on standard output, not by the status.
inline constexpr int kExitFindings = 1;
// The sales file holds no invoice that --invoice names.
inline constexpr int kExitNoSuchInvoice = 1;
// A usage error, a store directory that cannot be entered, or no usable
// terminal or one lost while browsing.
inline constexpr int kExitUsage = 2;
// A command could not write all of its output: standard output was closed,
// failed (a full disk, a file past the size limit, a closed pipe) or is a
// file of the store being read; or the export's database file could not be
// made, exists without --force, is neither a regular file nor a link, or is
// a file of the store; or standard error is a file of the store (every
// command and the viewer).
inline constexpr int kExitWriteFailed = 3;
// The export wrote everything the store holds, mended as the viewer mends
// it, but the store is damaged: what was patched is told on standard error.
inline constexpr int kExitDamaged = 4;

}  // namespace tesselink

#endif  // TESSELINK_APP_EXIT_STATUS_H_
