// The store's code page chosen for one test: loaded through iconv, and 437
// again when the test ends, so that no other test of the program sees it.
#ifndef TESSELINK_TESTING_STORE_CODE_PAGE_H_
#define TESSELINK_TESTING_STORE_CODE_PAGE_H_

#include <gtest/gtest.h>

#include "base/code_page.h"

namespace tesselink::testing {

class ScopedStoreCodePage {
 public:
  explicit ScopedStoreCodePage(int number) {
    const Result<CodePage> loaded = CodePage::load(number);
    EXPECT_TRUE(loaded.isOk()) << loaded.status().text();
    if (loaded) useStoreCodePage(*loaded);
  }
  ~ScopedStoreCodePage() { useStoreCodePage(CodePage()); }
  ScopedStoreCodePage(const ScopedStoreCodePage&) = delete;
  ScopedStoreCodePage& operator=(const ScopedStoreCodePage&) = delete;
};

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_STORE_CODE_PAGE_H_
