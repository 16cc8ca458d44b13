/*
 * Hands out the sums kept per calendar month as a list in calendar order.
 */
#include "sales/month_totals.h"

namespace tesselink {

std::vector<MonthTotals::Month> MonthTotals::months() const {
  std::vector<Month> months;
  months.reserve(months_.size());
  for (const auto& [key, sums] : months_) {
    // Rounds down below year 0 too: key -1 gives year -1, month 12.
    const int year = key >= 0 ? key / 12 : (key - 11) / 12;
    months.push_back(Month{year, static_cast<unsigned>(key - year * 12 + 1), sums});
  }
  return months;
}

}  // namespace tesselink
