#include "sales/month_totals.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace tesselink {
namespace {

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

// A sum that would pass 64 bits stops and says so; the amounts before it
// stay summed.
TEST(MonthTotals, ASumPastSixtyFourBitsIsMarkedOverflowed) {
  CentsSum sum;
  const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  sum.add(largest - 1);
  EXPECT_FALSE(sum.overflowed);
  sum.add(1);
  EXPECT_FALSE(sum.overflowed);
  sum.add(1);
  EXPECT_TRUE(sum.overflowed);
  EXPECT_EQ(sum.cents, largest);
  sum.add(-5);  // once past, it stays past
  EXPECT_TRUE(sum.overflowed);
}

}  // namespace
}  // namespace tesselink
