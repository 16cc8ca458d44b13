// How an export ended, as one value a test compares: its ending when it
// wrote everything, or the kind of its failure.
#ifndef TESSELINK_TESTING_EXPORT_RESULT_H_
#define TESSELINK_TESTING_EXPORT_RESULT_H_

#include "base/status.h"
#include "export/store_export.h"

namespace tesselink {

enum class ExportResult {
  kWritten,
  kDamaged,
  kSalesFileMissing,
  kWriteFailed,
  kOutputExists,
};

inline ExportResult exportResultOf(const Result<ExportEnding>& ended) {
  if (ended) return *ended == ExportEnding::kDamaged ? ExportResult::kDamaged : ExportResult::kWritten;
  switch (ended.status().code()) {
    case StatusCode::kMissing: return ExportResult::kSalesFileMissing;
    case StatusCode::kExists: return ExportResult::kOutputExists;
    default: return ExportResult::kWriteFailed;
  }
}

// exportStore, its ending as an ExportResult.
inline ExportResult exportResult(const ExportOptions& options, const ExportTarget& target) {
  return exportResultOf(exportStore(options, target));
}

}  // namespace tesselink

#endif  // TESSELINK_TESTING_EXPORT_RESULT_H_
