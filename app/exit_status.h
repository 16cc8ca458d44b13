// The program's exit statuses.
#ifndef TESSELINK_APP_EXIT_STATUS_H_
#define TESSELINK_APP_EXIT_STATUS_H_

namespace tesselink {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSalesFileMissing = 1;
// A usage error, a store directory that cannot be entered, no usable
// terminal or one lost while browsing, or an export that is not available.
inline constexpr int kExitUsage = 2;

}  // namespace tesselink

#endif  // TESSELINK_APP_EXIT_STATUS_H_
