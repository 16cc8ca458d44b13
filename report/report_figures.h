// What `tesselink report` says of one or more stores, summed exactly: every
// invoice's figures as the invoice model gives them (invoiceFigures: the
// subtotal and tax as the screen computes them, the total as stored), each
// taken as a whole number of cents and added in 64-bit integers, never
// through a binary fraction.
//
// An amount has cents when its money text ("17.50", formatMoney) reads as
// "[-]D.DD" below 2^53 cents in magnitude, as the export writes its *_cents
// columns; any other amount ("inf", "nan", one too large) has none, and is
// left out of every sum and counted instead, as SQL's sum() leaves out the
// export's NULL cents.
//
//   ReportFigures figures;
//   for (const StoreFiles& store : stores) addStore(figures, store, period, ...);
//   finishFigures(figures);
#ifndef TESSELINK_REPORT_REPORT_FIGURES_H_
#define TESSELINK_REPORT_REPORT_FIGURES_H_

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "number/extended.h"
#include "sales/invoice.h"
#include "sales/month_totals.h"
#include "sales/store_pass.h"
#include "store/store_files.h"

namespace tesselink {

// The cents of `value` as its money text gives them; nothing for a value
// whose text is no "[-]D.DD" below 2^53 cents.
std::optional<std::int64_t> moneyCents(Extended value);

// A calendar date that the export writes as a date: valid, and from
// 15 October 1582 to 31 December 9999.
struct ReportDate {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  friend auto operator<=>(const ReportDate&, const ReportDate&) = default;
};

// The stored date as a ReportDate, or nothing when it is no such date.
std::optional<ReportDate> reportDate(const StoredDate& date);

// "1993-01-06".
std::string isoDateText(const ReportDate& date);

// What the report takes: every invoice, or those dated from `from` to `to`
// (inclusive; either may be open), the undated ones then left out.
struct ReportPeriod {
  std::optional<ReportDate> from, to;
  bool bounded() const { return from || to; }
};

// A group of a table: its name (UTF-8) and its sums.
struct GroupSums {
  std::string name;
  InvoiceSums sums;
};

// An item's sales over every line that names it.
struct ItemSales {
  std::uint16_t category = 0;
  std::uint16_t item = 0;
  std::string name;          // UTF-8, without trailing blanks; empty for the default item
  std::string categoryName;  // UTF-8, without trailing blanks
  std::uint64_t quantity = 0;
  CentsSum amount;
};

// An invoice whose stored total is not its subtotal plus its tax.
struct TotalMismatch {
  std::size_t store = 0;       // its store's place in ReportFigures::stores
  std::uint32_t position = 0;  // its place in the sales file, from 1
  std::uint32_t number = 0;
  std::string subtotal, tax, total, sum;  // money texts; `sum` of subtotal + tax
};

struct StoreRead {
  std::string directory;           // as given
  std::uint16_t invoiceCount = 0;  // the sales file's header
  std::uint32_t recordsRead = 0;
};

struct ReportFigures {
  static constexpr std::size_t kTopItems = 10;
  static constexpr std::size_t kListedMismatches = 20;

  std::vector<StoreRead> stores;
  ReportPeriod period;
  std::optional<ReportDate> firstDate, lastDate;  // of the invoices taken
  std::uint64_t undated = 0;                      // taken invoices without a date (none when bounded)
  std::uint64_t outsidePeriod = 0;                // dated invoices the period leaves out
  std::uint64_t undatedLeftOut = 0;               // undated invoices a bounded period leaves out
  InvoiceSums all;
  MonthTotals months;
  std::vector<GroupSums> states;    // the home state first, then by name
  std::vector<GroupSums> payments;  // by name ("" when no payment is marked)
  std::vector<ItemSales> topItems;  // the kTopItems largest amounts, largest first
  std::uint64_t lineAmountsLeftOut = 0;
  std::uint64_t mismatchCount = 0;
  std::vector<TotalMismatch> mismatches;  // the first kListedMismatches
  std::string homeState;                  // UTF-8, of the first store

  // Every amount left out of a sum of the report for want of cents.
  std::uint64_t amountsLeftOut() const {
    return all.subtotal.leftOut + all.tax.leftOut + all.total.leftOut + lineAmountsLeftOut;
  }
};

// Gathers a report over stores, one pass each.
class ReportBuilder {
 public:
  explicit ReportBuilder(ReportPeriod period);
  ~ReportBuilder();
  ReportBuilder(const ReportBuilder&) = delete;
  ReportBuilder& operator=(const ReportBuilder&) = delete;

  // Reads every invoice of `pass`, a new pass over a store whose sales file
  // opened, as `directory`. `progress` is called with the records read
  // after each one.
  void addStore(StorePass& pass, const std::string& directory, const std::function<void(std::uint32_t)>& progress = {});

  // The same in steps, for a reader that has more to do between them (the
  // viewer's totals window polls its keys): reads at most `most` invoices
  // more of `pass`, and returns true once the pass has given its last, the
  // store then added as addStore adds it.
  bool addStoreStep(StorePass& pass, const std::string& directory, std::uint32_t most);

  // The figures, their tables ordered. Ends the builder.
  ReportFigures finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tesselink

#endif  // TESSELINK_REPORT_REPORT_FIGURES_H_
