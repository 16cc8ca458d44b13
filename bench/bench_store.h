// A store that a benchmark makes with the demo generator's records in a
// fresh directory under /tmp, works in for the whole run, and removes at
// the end.
#ifndef TESSELINK_BENCH_BENCH_STORE_H_
#define TESSELINK_BENCH_BENCH_STORE_H_

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
      category.items.push_back(
          makeCatalogItem("Item " + std::to_string(i) + " of category " + std::to_string(c) + ", a plausible name",
                          {"First note line.", "Second note line.", "", ""}, centsToDecimal(cents)));
      category.priceCents.push_back(cents);
    }
    category.header.itemCount = kMaxItems;
    store.categories.push_back(category);
  }
  return store;
}

// Invoice `n` of a benchmark store: `lines` random lines of `categories`
// (lineCount of them), a customer and address that differ per invoice, a
// date running through 30 years, every third from NY (untaxed), every other
// paid by card, and its stored total as the till would have rung it up.
inline tesselink::Invoice benchInvoice(int n, std::uint32_t firstNumber,
                                       const std::vector<tesselink::demo::DemoCategory>& categories, int lines,
                                       tesselink::demo::DemoRandom& random) {
  using namespace tesselink;
  Invoice invoice{};
  invoice.invoiceNumber = firstNumber + static_cast<std::uint32_t>(n);
  invoice.date.year = static_cast<std::int16_t>(1990 + n % 30);
  invoice.date.month = static_cast<std::uint8_t>(1 + n % 12);
  invoice.date.day = static_cast<std::uint8_t>(1 + n % 28);
  setFieldText(invoice.customerName, "Customer " + std::to_string(n) + ", M\x81ller");
  setFieldText(invoice.address, std::to_string(100 + n % 900) + " Maple Avenue");
  setFieldText(invoice.city, "Philadelphia");
  setFieldText(invoice.state, n % 3 == 0 ? "NY" : "PA");
  setFieldText(invoice.zip, "19102");
  setFieldText(invoice.phone, "(215) 555-0100");
  invoice.paymentFlags = n % 2 == 0 ? kPayCheck : kPayCreditCard;
  invoice.cardType = 1;
  setFieldText(invoice.cardNumber, "5100 0000 0000 0000");
  invoice.expirationMonth = 5;
  invoice.expirationYear = 97;
  demo::addLines(invoice, random, categories, lines);
  invoice.total = demo::invoiceTotal(invoice, categories, 6);
  return invoice;
}

// A store of `invoiceCount` invoices of kMaxInvoiceLines lines (benchInvoice,
// numbered from `firstNumber`) over `categoryCount` full categories, drawn
// from the seed.
inline tesselink::demo::DemoStore fullStore(int invoiceCount, int categoryCount, std::uint64_t seed,
                                            std::uint32_t firstNumber) {
  tesselink::demo::DemoRandom random(seed);
  tesselink::demo::DemoStore store = fullCategories(categoryCount, random);
  tesselink::setFieldText(store.config.cardNames[1], "MasterCard");
  store.invoices.reserve(static_cast<std::size_t>(invoiceCount));
  for (int n = 0; n < invoiceCount; ++n) {
    store.invoices.push_back(benchInvoice(n, firstNumber, store.categories, tesselink::kMaxInvoiceLines, random));
  }
  return store;
}

class StoreDirectory {
 public:
  // Writes `store` into a fresh directory tesselink-NAME-XXXXXX under the
  // temporary one and works there; ok() tells whether that worked (the
  // reason is on standard error if not).
  StoreDirectory(const std::string& name, const tesselink::demo::DemoStore& store) : scratch_("tesselink-" + name) {
    const std::filesystem::path place = scratch_.path() / "store";  // writeDemoStore makes it
    const tesselink::Status written = tesselink::demo::writeDemoStore(store, place.string());
    ok_ = written && chdir(place.c_str()) == 0;
    if (!ok_) std::fprintf(stderr, "%s bench: %s\n", name.c_str(), written.text().c_str());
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

// The benchmarks' largest store, 65,535 invoices of 50 full categories: the
// same records in each benchmark that reads it, so that their figures
// compare. Made once, in a directory named after `name`, and worked in for
// the whole run.
constexpr int kLargestInvoices = 65535;
constexpr int kLargestCategories = 50;
inline StoreDirectory& largestStore(const char* name) {
  static StoreDirectory directory(name, fullStore(kLargestInvoices, kLargestCategories, 0xE5B0E7ULL, 100001));
  return directory;
}

}  // namespace bench_store

#endif  // TESSELINK_BENCH_BENCH_STORE_H_
