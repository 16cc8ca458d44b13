// The export command: every invoice of the store on standard output, or in
// a database file.
#include "app/commands.h"
#include "app/exit_status.h"
#include "export/store_export.h"

#include <utility>

namespace tesselink {

int exportCommand(const CommandLine& line, int startDirectory, StoreFiles files) {
  const auto sayChoices = [](const StoreFiles& files) { sayStoreFileCaseChoices(files); };
  switch (exportStore(line.exportOptions, startDirectory, sayChoices, std::move(files))) {
    case ExportResult::kWritten: return kExitOk;
    case ExportResult::kDamaged: return kExitDamaged;
    case ExportResult::kSalesFileMissing: return kExitSalesFileMissing;
    case ExportResult::kWriteFailed:
    case ExportResult::kOutputExists: return kExitWriteFailed;
  }
  return kExitWriteFailed;
}

}  // namespace tesselink
