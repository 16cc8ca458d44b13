// A store that a benchmark makes with the demo generator's records in a
// fresh directory under /tmp, works in for the whole run, and removes at
// the end.
#ifndef TESSELINK_BENCH_BENCH_STORE_H_
#define TESSELINK_BENCH_BENCH_STORE_H_

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "store/text_field.h"
#include "testing/scratch_directory.h"
#include "tools/demo_store.h"

namespace bench_store {

// `categoryCount` full categories (kMaxItems items each, random prices from
// `random`), the store's settings (home state PA, 6 percent tax, check and
// credit card), and no invoices yet.
inline tesselink::demo::DemoStore fullCategories(int categoryCount, tesselink::demo::DemoRandom& random) {
  using namespace tesselink;
  demo::DemoStore store;
  store.config.paymentMethods = kPayCheck | kPayCreditCard;
  setFieldText(store.config.homeState, "PA");
  store.config.taxRate = centsToDecimal(6);
  for (int c = 0; c < categoryCount; ++c) {
    demo::DemoCategory category;
    setFieldText(category.header.name, "Category " + std::to_string(c));
    for (int i = 0; i < kMaxItems; ++i) {
      const int cents = random.between(99, 99999);
      category.items.push_back(makeCatalogItem(
          "Item " + std::to_string(i) + " of category " + std::to_string(c) + ", a plausible name",
          {"First note line.", "Second note line.", "", ""}, centsToDecimal(cents)));
      category.priceCents.push_back(cents);
    }
    category.header.itemCount = kMaxItems;
    store.categories.push_back(category);
  }
  return store;
}

class StoreDirectory {
 public:
  // Writes `store` into a fresh directory tesselink-NAME-XXXXXX under the
  // temporary one and works there; ok() tells whether that worked (the
  // reason is on standard error if not).
  StoreDirectory(const std::string& name, const tesselink::demo::DemoStore& store)
      : scratch_("tesselink-" + name) {
    const std::filesystem::path place = scratch_.path() / "store";  // writeDemoStore makes it
    std::string error;
    ok_ = tesselink::demo::writeDemoStore(store, place.string(), error) && chdir(place.c_str()) == 0;
    if (!ok_) std::fprintf(stderr, "%s bench: %s\n", name.c_str(), error.c_str());
  }
  ~StoreDirectory() {
    if (ok_ && chdir("/") != 0) std::perror("bench store");
  }
  StoreDirectory(const StoreDirectory&) = delete;
  StoreDirectory& operator=(const StoreDirectory&) = delete;

  bool ok() const { return ok_; }

 private:
  tesselink::testing::TemporaryDirectory scratch_;
  bool ok_ = false;
};

}  // namespace bench_store

#endif  // TESSELINK_BENCH_BENCH_STORE_H_
