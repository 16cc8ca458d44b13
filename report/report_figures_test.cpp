#include "report/report_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace tesselink {
namespace {

TEST(MoneyCents, AreTheMoneyTextsCentsBelowTwoToThe53) {
  const struct {
    Extended value;
    std::optional<std::int64_t> cents;
  } cases[] = {
      {17.5L, 1750},
      {-3, -300},
      {0, 0},
      {90071992547409.91L, 9007199254740991},
      {90071992547409.92L, std::nullopt},  // 2^53 cents
      {1e20L, std::nullopt},
      {std::numeric_limits<Extended>::infinity(), std::nullopt},
      {std::nan(""), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(moneyCents(c.value), c.cents);
  }
}

TEST(MonthTotals, GivesTheMonthsInCalendarOrderWithTheirSums) {
  MonthTotals totals;
  totals.add(1994, 1, InvoiceCents{100, 7, 107});
  totals.add(1993, 12, InvoiceCents{200, 0, 200});
  totals.add(1994, 1, InvoiceCents{std::nullopt, 3, 50});
  const std::vector<MonthTotals::Month> months = totals.months();
  ASSERT_EQ(months.size(), 2u);
  EXPECT_EQ(months[0].year, 1993);
  EXPECT_EQ(months[0].month, 12u);
  EXPECT_EQ(months[0].sums.total.cents, 200);
  EXPECT_EQ(months[1].year, 1994);
  EXPECT_EQ(months[1].month, 1u);
  EXPECT_EQ(months[1].sums.invoices, 2u);
  // An amount without cents is counted, not summed.
  EXPECT_EQ(months[1].sums.subtotal.cents, 100);
  EXPECT_EQ(months[1].sums.subtotal.leftOut, 1u);
  EXPECT_EQ(months[1].sums.tax.cents, 10);
  EXPECT_EQ(months[1].sums.total.cents, 157);
}

}  // namespace
}  // namespace tesselink
