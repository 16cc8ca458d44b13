// The export command: every invoice of the store on standard output, or in
// a database file.
#include "app/commands.h"
#include "app/exit_status.h"
#include "export/store_export.h"

namespace tesselink {

int exportCommand(const CommandLine& line, int startDirectory) {
  const auto sayChoices = [](const StoreFiles& files) { sayStoreFileCaseChoices(files); };
  switch (exportStore(line.exportOptions, startDirectory, sayChoices)) {
    case ExportResult::kWritten: return kExitOk;
    case ExportResult::kDamaged: return kExitDamaged;
    case ExportResult::kSalesFileMissing: return kExitSalesFileMissing;
    case ExportResult::kWriteFailed:
    case ExportResult::kOutputExists: return kExitWriteFailed;
  }
  return kExitWriteFailed;
}

}  // namespace tesselink
