// The export command: every invoice of the store on standard output, or in
// a database file.
#include "app/commands.h"
#include "app/exit_status.h"
#include "export/store_export.h"

#include <utility>

namespace tesselink {

int exportCommand(const CommandLine& line, int startDirectory, StoreFiles files) {
  const auto sayChoices = [](const StoreFiles& files) { sayStoreFileCaseChoices(files); };
  ExportOptions options = line.exportOptions;
  if (!line.storeDirectory.empty()) options.storeDirectory = line.storeDirectory;
  const Result<ExportEnding> ended = exportStore(options, startDirectory, sayChoices, std::move(files));
  // The export has told what failed, or the damage it mended.
  if (ended) return *ended == ExportEnding::kDamaged ? kExitDamaged : kExitOk;
  return ended.status().code() == StatusCode::kMissing ? kExitSalesFileMissing : kExitWriteFailed;
}

}  // namespace tesselink
