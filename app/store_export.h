// `tesselink export`: every invoice of the store in the current directory,
// written to standard output as CSV or JSON lines.
#ifndef TESSELINK_APP_STORE_EXPORT_H_
#define TESSELINK_APP_STORE_EXPORT_H_

#include "app/command_line.h"

namespace tesselink {

// Writes the store's invoices in `format` to standard output and returns
// the program's exit status. The export is not built yet: for now it writes
// one line saying so to standard error and returns kExitUsage, reading no
// file.
int exportStore(ExportFormat format);

}  // namespace tesselink

#endif  // TESSELINK_APP_STORE_EXPORT_H_
