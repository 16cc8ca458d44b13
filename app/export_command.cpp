// The export command: every invoice of the store on standard output.
#include "app/commands.h"
#include "app/exit_status.h"
#include "export/store_export.h"

namespace tesselink {

int exportCommand(const CommandLine& line) {
  sayStoreFileCaseChoices();
  switch (exportStore(line.format)) {
    case ExportResult::kWritten:
      return kExitOk;
    case ExportResult::kSalesFileMissing:
      return kExitSalesFileMissing;
    case ExportResult::kWriteFailed:
      return kExitWriteFailed;
  }
  return kExitWriteFailed;
}

}  // namespace tesselink
