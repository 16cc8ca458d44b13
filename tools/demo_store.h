// The demo store: a complete, plausible set of store files for trying the
// viewer, made the same way every time.
//
// buildDemoStore() gives the store as records in memory, the whole of what the
// generator means to write; writeDemoStore() writes it into a directory with
// the store's own upkeep operations (createCategory, addItem, saveCategory,
// writeConfig) and a sales-file writer of its own. Both are deterministic: a
// fixed seed drives a small generator of our own, so every run gives the same
// bytes.
//
// Texts are code page 437: some customer and item names carry accented
// letters (0x82 e-acute, 0x81 u-umlaut, 0xA4 n-tilde and others). Item names
// are blank-padded to kDemoItemNameWidth, the width at which an invoice line
// (17 characters plus the name) fills the 75 columns of the item list, so the
// quantity stands under "Qty" and the price under "Cost"; a few names are left
// unpadded and a few are longer than that width.
#ifndef TESSELINK_TOOLS_DEMO_STORE_H_
#define TESSELINK_TOOLS_DEMO_STORE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "sales/invoice.h"
#include "store/category.h"
#include "store/store_config.h"

namespace tesselink::demo {

inline constexpr std::size_t kDemoItemNameWidth = 58;
inline constexpr int kDemoInvoiceCount = 320;
inline constexpr int kFullInvoiceIndex = 7;    // the invoice with kMaxInvoiceLines lines
inline constexpr int kEmptyInvoiceIndex = 12;  // the invoice without lines
inline constexpr std::uint32_t kFirstInvoiceNumber = 10001;
inline constexpr const char* kHomeState = "PA";

struct DemoCategory {
  CategoryHeader header;  // itemCount as saved
  std::vector<CatalogItem> items;
  std::vector<int> priceCents;  // each item's price, for the invoice totals
};

struct DemoStore {
  StoreConfig config;  // categoryCount and currentCategory as the upkeep leaves them
  std::vector<DemoCategory> categories;
  std::vector<Invoice> invoices;  // numbered from kFirstInvoiceNumber, in date order
};

// The generator behind every random choice of the demo store: splitmix64,
// small, fast, and the same sequence everywhere.
class DemoRandom {
 public:
  explicit DemoRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number in [0, bound), bound > 0.
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }
  // A number in [low, high].
  int between(int low, int high) { return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1))); }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& choices) {
    return choices[below(N)];
  }

 private:
  std::uint64_t state_;
};

// The stored total of `invoice` over `categories`: the subtotal plus the tax
// at taxPercent for the home state, rounded to the cent half a cent up, as the
// till rang it up.
DecimalNumber invoiceTotal(const Invoice& invoice, const std::vector<DemoCategory>& categories, int taxPercent);

// Fills the first lineCount lines of `invoice` with random items of
// `categories` and sets its lineCount; mostly a few pieces, now and then three
// digits.
void addLines(Invoice& invoice, DemoRandom& random, const std::vector<DemoCategory>& categories, int lineCount);

// The catalogue the store's categories are made from. Its texts are UTF-8;
// the store holds them in code page 437.
enum class NameForm { kPadded, kUnpadded };

struct ItemSeed {
  std::string_view name;
  int priceCents;
  std::string_view description;  // first note line
  std::string_view detail;       // second note line
  NameForm form = NameForm::kPadded;
};

struct CategorySeed {
  std::string_view name;
  std::string_view note;
  std::vector<ItemSeed> items;
};

// Six categories of five or more items each. Names over kDemoItemNameWidth
// characters are meant: they show what the viewer does with a line too wide
// for its list.
std::vector<CategorySeed> catalogueSeeds();

// The name as stored, in code page 437: blank-padded to kDemoItemNameWidth
// unless the seed says not. A longer name is kept whole.
std::string storedItemName(const ItemSeed& seed);

// The whole store: the catalogue of catalogueSeeds(), kDemoInvoiceCount
// invoices (the one at kFullInvoiceIndex with kMaxInvoiceLines lines, the one
// at kEmptyInvoiceIndex with none), and the configuration with its home state
// kHomeState, a 6 percent tax rate and every payment method.
DemoStore buildDemoStore();

// Writes `store` into `directory`, which is created, or must be an empty
// directory: QZ.CNF, the category files CAT.000 onwards and QZSALES.DAT.
// Works in the directory (the store's files are named relative to the current
// directory) and returns to where it was. Ok when every file is written
// whole; otherwise a failure saying why.
Status writeDemoStore(const DemoStore& store, const std::string& directory);

}  // namespace tesselink::demo

#endif  // TESSELINK_TOOLS_DEMO_STORE_H_
