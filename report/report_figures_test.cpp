#include "report/report_figures.h"

#include "number/money_format.h"

#include <gtest/gtest.h>

#include <optional>

namespace tesselink {
namespace {

TEST(MoneyCents, AreTheMoneyTextsCentsBelowTwoToThe53) {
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
