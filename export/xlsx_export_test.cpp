#include "export/xlsx_export.h"

#include <gtest/gtest.h>

#include <string>

#include "number/decimal_number.h"

namespace tesselink {
namespace {

// An invoice of the month table: its ISO date (none for an invalid one) and
// its three amounts in cents (none for an amount without exact cents).
ExportedInvoice dated(const char* iso, std::optional<std::int64_t> subtotal, std::int64_t tax, std::int64_t total) {
  ExportedInvoice invoice;
  if (iso != nullptr) {
    invoice.date.iso = iso;
    invoice.date.year = std::stoi(std::string(iso, 4));
    invoice.date.month = static_cast<unsigned>(std::stoi(std::string(iso + 5, 2)));
  }
  const auto amount = [](std::optional<std::int64_t> cents) {
    return cents ? centsToDecimal(*cents).toExtended() : scaleByPowerOfTen(1, 300);
  };
  invoice.subtotal.set(amount(subtotal));
  invoice.tax.set(amount(tax));
  invoice.total.set(amount(total));
  return invoice;
}

// As the database's sales_by_month: the dated invoices per month, in order,
// each sum over the amounts that have cents; a sum of none, or one past 64
// bits, is none.
TEST(SummaryMonths, CountTheDatedInvoicesAndSumTheirCentsPerMonth) {
  MonthTotals table;
  addToMonths(table, dated("1993-02-03", 1000, 60, 1060));
  addToMonths(table, dated("1993-01-31", 500, 30, 530));
  addToMonths(table, dated("1993-02-28", std::nullopt, 6, 106));
  addToMonths(table, dated(nullptr, 700, 42, 742));  // no valid date: in no month
  addToMonths(table, dated("1994-07-01", std::nullopt, 0, 0));
  // Past 2^63 cents: 1,100 totals of the largest exact cents.
  const ExportedInvoice large = dated("1995-01-01", 0, 0, kExactCentsLimit - 1);
  for (int k = 0; k < 1100; ++k) addToMonths(table, large);
  const std::vector<MonthTotal> months = summaryMonths(table);
  ASSERT_EQ(months.size(), 4u);
  EXPECT_EQ(months[0].month, "1993-01");
  EXPECT_EQ(months[0].invoices, 1u);
  EXPECT_EQ(months[0].totalCents, 530);
  EXPECT_EQ(months[1].month, "1993-02");
  EXPECT_EQ(months[1].invoices, 2u);
  EXPECT_EQ(months[1].subtotalCents, 1000);
  EXPECT_EQ(months[1].taxCents, 66);
  EXPECT_EQ(months[1].totalCents, 1166);
  EXPECT_EQ(months[2].subtotalCents, std::nullopt);
  EXPECT_EQ(months[2].totalCents, 0);
  EXPECT_EQ(months[3].invoices, 1100u);
  EXPECT_EQ(months[3].subtotalCents, 0);
  EXPECT_EQ(months[3].totalCents, std::nullopt);
}

}  // namespace
}  // namespace tesselink
