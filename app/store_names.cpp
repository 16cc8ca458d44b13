// The store's files as DOS copies may leave them: in another letter case.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "sales/store_file_identities.h"
#include "store/name_case.h"

namespace tesselink {

void sayStoreFileCaseChoices() {
  for (const CaseChoice& choice : caseChoices(isStoreFileName)) {
    std::string others;
    for (std::size_t i = 1; i < choice.spellings.size(); ++i) {
      if (i > 1) others += ", ";
      others += choice.spellings[i];
    }
    std::fprintf(stderr, "tesselink: using %s for %s (also found: %s)\n", choice.spellings.front().c_str(),
                 choice.name.c_str(), others.c_str());
  }
}

}  // namespace tesselink
