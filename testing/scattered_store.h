// Test support: a store whose invoices name categories all over the
// catalogue, present and missing, each many times, in the current
// directory, and a count of the opens a pass over it makes there.
#ifndef TESSELINK_TESTING_SCATTERED_STORE_H_
#define TESSELINK_TESTING_SCATTERED_STORE_H_

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/open_count.h"
#include "testing/viewer_fixtures.h"

namespace tesselink::testing {

// Categories 0 to kScatteredPresent - 1 have a file of one item; the
// kScatteredMissing after them have none. More categories are named than
// a cache of 1,024 would keep, and every one of them is named again after
// all the others.
inline constexpr std::uint16_t kScatteredPresent = 1100;
inline constexpr std::uint16_t kScatteredMissing = 20;

// Writes QZ.CNF, the category files and QZSALES.DAT, whose invoices name
// every category twice, in two rounds; gives the invoices.
inline std::vector<Invoice> writeScatteredStore() {
  writeSettings(storeSettings());
  for (std::uint16_t number = 0; number < kScatteredPresent; ++number) {
    writeCategory(number, {item("Item of " + std::to_string(number), 100)});
  }
  std::vector<Invoice> invoices;
  constexpr int kNamed = kScatteredPresent + kScatteredMissing;
  for (int round = 0; round < 2; ++round) {
    for (int next = 0; next < kNamed;) {
      Invoice invoice = customerInvoice(static_cast<std::uint32_t>(1000 + invoices.size()), "A", "NY");
      for (int k = 0; k < kMaxInvoiceLines && next < kNamed; ++k, ++next) {
        addLine(invoice, static_cast<std::uint16_t>(next), 0, 1);
      }
      invoices.push_back(invoice);
    }
  }
  writeSales(invoices);
  return invoices;
}

// Expects of `opens`, counted over a pass over the scattered store, what
// one pass makes: one listing of the directory, and one open of each store
// file that is there (the opens of other files are not counted).
inline void expectOnePassOverScatteredStore(OpenCount& opens) {
  EXPECT_FALSE(opens.overflowed());
  EXPECT_EQ(opens.listings(), 1u);
  EXPECT_EQ(opens.opens(kSalesFileName), 1u);
  EXPECT_EQ(opens.opens(kConfigFileName), 1u);
  EXPECT_EQ(opens.categoryFileOpens(), kScatteredPresent) << "every category file once";
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_SCATTERED_STORE_H_
