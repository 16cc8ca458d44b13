// The program's exit statuses.
#ifndef TESSELINK_APP_EXIT_STATUS_H_
#define TESSELINK_APP_EXIT_STATUS_H_

namespace tesselink {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSalesFileMissing = 1;
// The sales file holds no invoice that --invoice names.
inline constexpr int kExitNoSuchInvoice = 1;
// A usage error, a store directory that cannot be entered, or no usable
// terminal or one lost while browsing.
inline constexpr int kExitUsage = 2;
// The export could not write all of its output: standard output failed (a
// full disk, a closed pipe).
inline constexpr int kExitWriteFailed = 3;

}  // namespace tesselink

#endif  // TESSELINK_APP_EXIT_STATUS_H_
