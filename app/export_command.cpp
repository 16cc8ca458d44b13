// The export command: every invoice of the store on standard output, or in
// a database file.
#include "app/commands.h"
#include "app/exit_status.h"
#include "export/store_export.h"

#include <fcntl.h>

#include <utility>

namespace tesselink {

int exportCommand(const CommandLine& line, std::vector<StoreFiles> stores) {
  const auto sayChoices = [](const StoreFiles& files) { sayStoreFileCaseChoices(files); };
  const Result<ExportEnding> ended = exportStore(line.exportOptions, AT_FDCWD, sayChoices, std::move(stores));
  // The export has told what failed, or the damage it mended.
  if (ended) return *ended == ExportEnding::kDamaged ? kExitDamaged : kExitOk;
  return ended.status().code() == StatusCode::kMissing ? kExitSalesFileMissing : kExitWriteFailed;
}

}  // namespace tesselink
