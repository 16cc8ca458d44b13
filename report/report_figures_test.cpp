/*
 * Tests the report's figures at the edges of their integer ranges: single amounts around the
 * largest that has cents, and an item's sum that grows too large once a second store is added. The
 * second test goes from store files in a scratch directory through a pass and the builder to the
 * text shown.
 */
#include "report/report_figures.h"

#include "number/money_format.h"
#include "report/report_output.h"
#include "sales/store_pass.h"
#include "testing/scratch_directory.h"
#include "testing/viewer_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tesselink {
namespace {

TEST(MoneyCents, AreTheMoneyTextsCentsBelowTwoToThe53) {
  // The quotients are taken in Extended; an integer 1750 / 100 would give 17 and lose the 50
  // cents. 9007199254740991 is 2^53 - 1, the largest count accepted.
  const struct {
    Extended value;
    std::optional<std::int64_t> cents;
  } cases[] = {
      {static_cast<Extended>(1750) / 100, 1750},
      {static_cast<Extended>(-3), -300},
      {static_cast<Extended>(0), 0},
      {static_cast<Extended>(9007199254740991) / 100, 9007199254740991},
      {static_cast<Extended>(9007199254740992) / 100, std::nullopt},  // 2^53 cents
      {static_cast<Extended>(100000000000000000) * 1000, std::nullopt},
      {extendedInfinity(false), std::nullopt},
      {extendedQuietNaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(formatMoney(c.value, 0));
    EXPECT_EQ(moneyCents(c.value), c.cents);
  }
}

// Two stores that sell one item for 8e15 cents, 600 times each: each
// store's sum of it fits 64 bits, the two together do not, and the report
// says so rather than wrapping round.
TEST(ReportBuilder, AnItemSumPastSixtyFourBitsAcrossStoresIsTooLarge) {
  testing::ScratchDirectory scratch("tesselink-report");
  for (const char* store : {"a", "b"}) {
    std::filesystem::create_directory(store);
    std::filesystem::current_path(store);
    testing::writeSettings(testing::storeSettings());
    // 8e15 cents is below 2^53, about 9.007e15, so a single line still has cents and it is the sum
    // that overflows.
    testing::writeCategory(0, {testing::item("Costly", 8000000000000000)});
    std::vector<Invoice> invoices;
    // 12 invoices of 50 lines make 600 sales: 4.8e18 cents per store, under the signed 64-bit
    // limit of about 9.22e18, but 9.6e18 for both.
    for (std::uint32_t n = 0; n < 12; ++n) {
      Invoice invoice = testing::customerInvoice(10001 + n, "Ada", "PA");
      for (int line = 0; line < 50; ++line) testing::addLine(invoice, 0, 0, 1);
      invoices.push_back(invoice);
    }
    testing::writeSales(invoices);
    std::filesystem::current_path("..");
  }
  ReportBuilder builder(ReportPeriod{});
  for (const char* store : {"a", "b"}) {
    StorePass pass(store, StoreAccess::kReadable);
    ASSERT_TRUE(pass.salesOpened());
    builder.addStore(pass, store, {});
  }
  const ReportFigures figures = builder.finish();
  ASSERT_EQ(figures.topItems.size(), 1u);
  EXPECT_TRUE(figures.topItems[0].amount.overflowed);
  EXPECT_EQ(sumText(figures.topItems[0].amount), "too large");
  EXPECT_EQ(figures.topItems[0].quantity, 1200u);
}

}  // namespace
}  // namespace tesselink
