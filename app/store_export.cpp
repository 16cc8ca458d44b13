#include "app/store_export.h"

#include <cstdio>

namespace tesselink {

int exportStore(ExportFormat /*format*/) {
  std::fputs("tesselink: export is not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace tesselink
