// Invoices counted and their figures summed in whole cents, per calendar
// month: the one month table of every writer that shows one (the report,
// the totals window and the workbook's Summary).
#ifndef TESSELINK_SALES_MONTH_TOTALS_H_
#define TESSELINK_SALES_MONTH_TOTALS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tesselink {

// A sum of amounts in cents; the amounts without cents are counted apart.
// A sum that would pass 64 bits stops there and is marked overflowed.
struct CentsSum {
  std::int64_t cents = 0;
  std::uint64_t leftOut = 0;  // amounts without cents, not in `cents`
  bool overflowed = false;

  void add(const std::optional<std::int64_t>& amount) {
    if (!amount) {
      ++leftOut;
    } else if (!overflowed) {
      std::int64_t sum = 0;
      overflowed = __builtin_add_overflow(cents, *amount, &sum);
      if (!overflowed) cents = sum;
    }
  }
};

// One invoice's three figures in cents, each when it has them.
struct InvoiceCents {
  std::optional<std::int64_t> subtotal, tax, total;
};

// Invoices counted and their figures summed.
struct InvoiceSums {
  std::uint64_t invoices = 0;
  CentsSum subtotal, tax, total;

  void add(const InvoiceCents& invoice) {
    ++invoices;
    subtotal.add(invoice.subtotal);
    tax.add(invoice.tax);
    total.add(invoice.total);
  }
};

// The sums of each calendar month, for any writer that shows a month table:
// add each dated invoice's month and figures, in any order; months() gives
// the months met in calendar order.
class MonthTotals {
 public:
  struct Month {
    int year = 0;
    unsigned month = 0;  // 1 to 12
    InvoiceSums sums;
  };

  void add(int year, unsigned month, const InvoiceCents& invoice) {
    months_[year * 12 + static_cast<int>(month) - 1].add(invoice);
  }
  std::vector<Month> months() const;
  bool empty() const { return months_.empty(); }

 private:
  std::map<int, InvoiceSums> months_;
};

}  // namespace tesselink

#endif  // TESSELINK_SALES_MONTH_TOTALS_H_
