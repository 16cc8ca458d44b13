// The store's files as DOS copies may leave them: in another letter case.
#include <cstdio>
#include <string>

#include "app/commands.h"
#include "sales/store_pass.h"
#include "store/store_files.h"

namespace tesselink {

void sayStoreFileCaseChoices(const StoreFiles& files) {
  for (const StoreFile& file : files.files()) {
    if (file.entry == file.name || file.otherSpellings.empty()) continue;
    std::string others;
    for (const std::string& other : file.otherSpellings) {
      if (!others.empty()) others += ", ";
      others += other;
    }
    std::fprintf(stderr, "tesselink: using %s for %s (also found: %s)\n", file.entry.c_str(), file.name.c_str(),
                 others.c_str());
  }
}

}  // namespace tesselink
