/*
 * Turns store passes into the report's figures in three stages. For an invoice within the period,
 * the builder prices its lines, asks the invoice model for its amounts, converts these to cents
 * and adds them to the running sums. At the end of a store its item sums, kept by category and
 * item number, are merged into those of the stores before, while its categories can still be read
 * for names. Finishing ranks the items and turns the keyed sums into ordered tables. Stores must
 * therefore be read one after another, each to its end, with finishing last.
 */
#include "report/report_figures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/code_page.h"
#include "date/julian_day.h"
#include "invoice/invoice_summary.h"
#include "invoice/invoice_view.h"
#include "number/money_format.h"
#include "report/report_output.h"
#include "sales/category_cache.h"
#include "store/category.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

// Both limits are inclusive. Years of at most four digits keep isoDateText at ten characters, so
// such texts sort in date order.
constexpr ReportDate kFirstDate{1582, 10, 15};
constexpr ReportDate kLastDate{9999, 12, 31};

// Text of blanks alone has no last character and becomes empty; "PA  " has its last at index 1 and
// keeps two characters. The result points into the caller's text and must not outlive it.
std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// A stored text as the report shows it: up to its NUL, without trailing
// blanks, in UTF-8.
template <std::size_t N>
std::string shownText(const char (&field)[N]) {
  return storeCodePage().toUtf8(withoutTrailingBlanks(fieldText(field)));
}

}  // namespace

// Reads the cents off the formatted text rather than multiplying, so that a sum adds up the same
// cents the text shows.
std::optional<std::int64_t> moneyCents(Extended value) {
  char text[160];
  const std::size_t length = formatMoney(text, sizeof text, value, 0);
  // A text longer than the buffer has far more digits than fit in cents.
  if (length >= sizeof text) return std::nullopt;
  return moneyTextCents(std::string_view(text, length));
}

std::optional<ReportDate> reportDate(const StoredDate& stored) {
  const StoredDate date = stored;  // the packed fields, read by value
  const ReportDate value{date.year, date.month, date.day};
  // ReportDate compares year first, then month, then day, so the limits are tested as whole dates.
  if (!isValidDate(date.day, date.month, date.year) || value < kFirstDate || value > kLastDate) return std::nullopt;
  return value;
}

std::string isoDateText(const ReportDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", date.year, date.month, date.day);
  return text;
}

struct ReportBuilder::Impl {
  struct ItemKeySums {
    std::uint64_t quantity = 0;
    CentsSum amount;
  };
  // The prices of a category's items, as the totals take them.
  struct Prices {
    std::vector<Extended> items;
  };

  explicit Impl(ReportPeriod period) { figures.period = period; }

  // A table is built on first use and found again by number for later lines. The reference holds
  // until a later call empties the tables, so add copies the price out before it asks for the next
  // line's category.
  const Prices& prices(CategoryCache& categories, std::uint16_t number) {
    const auto found = priceTables.find(number);
    if (found != priceTables.end()) return found->second;
    // As many categories as the cache holds at once, then afresh.
    if (priceTables.size() >= CategoryCache::kMaxHeldCategories) priceTables.clear();
    // Fetched before the entry is made, so that an exception here would leave no empty table
    // behind to price the category's items at 0.
    const Category& category = categories.category(number);
    Prices& made = priceTables[number];
    made.items.reserve(category.header.itemCount);
    for (std::uint16_t i = 0; i < category.header.itemCount; ++i) {
      made.items.push_back(itemAt(category, i).price.toExtended());
    }
    return made;
  }

  // An invoice outside the period returns before anything is summed and touches just its own
  // counter.
  void add(std::size_t store, StorePass& pass, const Invoice& invoice) {
    const std::optional<ReportDate> date = reportDate(invoice.date);
    const ReportPeriod& period = figures.period;
    if (period.bounded()) {
      if (!date) {
        ++figures.undatedLeftOut;
        return;
      }
      if ((period.from && *date < *period.from) || (period.to && *date > *period.to)) {
        ++figures.outsidePeriod;
        return;
      }
    }
    const int lineCount = usedLineCount(invoice);
    LineValues unitPrices;
    for (int i = 0; i < lineCount; ++i) {
      const InvoiceLine line = invoice.lines[i];
      const Prices& table = prices(pass.categories(), line.category);
      // An item number past the end of the category's table is priced at 0; its line still counts
      // toward the quantity.
      unitPrices[static_cast<std::size_t>(i)] = line.item < table.items.size() ? table.items[line.item] : Extended(0);
    }
    LineValues amounts;
    const InvoiceFigures shown = invoiceFigures(invoice, unitPrices, pass.config(), &amounts);
    for (int i = 0; i < lineCount; ++i) {
      const InvoiceLine line = invoice.lines[i];
      // The key holds the category in the upper 16 bits and the item in the lower: category 2,
      // item 5 gives 2 * 65536 + 5 = 131077. The category is widened first, as the shift would
      // otherwise be done in int. addItems takes the key apart again.
      ItemKeySums& sums = items[(std::uint32_t{line.category} << 16) | line.item];
      sums.quantity += line.quantity;
      sums.amount.add(moneyCents(amounts[static_cast<std::size_t>(i)]));
    }
    const InvoiceTotals& totals = shown.totals;
    const InvoiceCents cents{moneyCents(totals.subtotalValue), moneyCents(totals.taxValue),
                             moneyCents(totals.totalValue)};
    figures.all.add(cents);
    if (date) {
      figures.months.add(date->year, date->month, cents);
      if (!figures.firstDate || *date < *figures.firstDate) figures.firstDate = date;
      if (!figures.lastDate || *date > *figures.lastDate) figures.lastDate = date;
    } else {
      ++figures.undated;
    }
    // Keyed by the stored bytes; finish converts them to UTF-8 once per state instead of once per
    // invoice.
    states[std::string(withoutTrailingBlanks(fieldText(invoice.state)))].add(cents);
    payments[totals.paymentText].add(cents);

    const bool known = cents.subtotal && cents.tax && cents.total;
    // With all three cents known the test is exact: 10.00 + 0.60 against 10.61 is 1060 against
    // 1061, a mismatch. Both addends are below 2^53 in magnitude, so their sum fits 64 bits.
    // Otherwise the values themselves are compared, and the negated == makes a NaN count as
    // differing.
    const bool differs = known ? *cents.total != *cents.subtotal + *cents.tax
                               : !(totals.totalValue == totals.subtotalValue + totals.taxValue);
    if (differs) {
      if (figures.mismatches.size() < ReportFigures::kListedMismatches) {
        figures.mismatches.push_back(TotalMismatch{
            store, pass.position(), invoice.invoiceNumber, formatMoney(totals.subtotalValue, 0),
            formatMoney(totals.taxValue, 0), formatMoney(totals.totalValue, 0),
            known ? centsText(*cents.subtotal + *cents.tax) : formatMoney(totals.subtotalValue + totals.taxValue, 0)});
      }
      ++figures.mismatchCount;
    }
  }

  // Adds the store's item sums to those of the stores before, an item
  // first met here named through the store's cache while it is open.
  void addItems(CategoryCache& categories) {
    for (const auto& [key, sums] : items) {
      auto [at, added] = allItems.try_emplace(key);
      ItemSales& sales = at->second;
      // The same numbers count as the same item in all stores, so the name kept is the one from
      // the first store that sold it.
      if (added) {
        sales.category = static_cast<std::uint16_t>(key >> 16);
        sales.item = static_cast<std::uint16_t>(key & 0xFFFF);
        const Category& category = categories.category(sales.category);
        sales.categoryName = shownText(category.header.name);
        sales.name = shownText(itemAt(category, sales.item).name);
      }
      sales.quantity += sums.quantity;
      // Summed as any other sum, so that one past 64 bits is marked.
      if (sums.amount.overflowed) sales.amount.overflowed = true;
      sales.amount.add(sums.amount.cents);
      sales.amount.leftOut += sums.amount.leftOut;
    }
    // Without this the next store would add these sums in again.
    items.clear();
  }

  ReportFigures figures;
  bool storeBegun = false;  // a store's first step is taken, its last not yet
  std::unordered_map<std::uint16_t, Prices> priceTables;
  std::unordered_map<std::uint32_t, ItemKeySums> items;  // of the store being read
  std::map<std::uint32_t, ItemSales> allItems;           // of the stores read
  std::map<std::string, InvoiceSums> states;             // by the stored text
  std::map<std::string, InvoiceSums> payments;
};

ReportBuilder::ReportBuilder(ReportPeriod period) : impl_(std::make_unique<Impl>(period)) {}
ReportBuilder::~ReportBuilder() = default;

void ReportBuilder::addStore(StorePass& pass, const std::string& directory,
                             const std::function<void(std::uint32_t)>& progress) {
  // With progress, 130 invoices take steps of 64, 64 and 2, which report 64, 128 and, from the
  // call after the loop, 130.
  while (!addStoreStep(pass, directory, progress ? 64 : UINT32_MAX)) {
    if (progress) progress(pass.position());
  }
  if (progress) progress(pass.position());
}

bool ReportBuilder::addStoreStep(StorePass& pass, const std::string& directory, std::uint32_t most) {
  Impl& impl = *impl_;
  // A store enters the list at its last step, so until then the list's size is the place it will
  // get, which its mismatches record.
  const std::size_t store = impl.figures.stores.size();
  // The flag holds this to once per store, even if a step that reads nothing leaves the position
  // at 0. Prices are kept by category number, and the next store may use the same number for other
  // prices.
  if (pass.position() == 0 && !impl.storeBegun) {
    if (store == 0) impl.figures.homeState = shownText(pass.config().homeState);
    impl.priceTables.clear();
    impl.storeBegun = true;
  }
  for (std::uint32_t read = 0; read < most; ++read) {
    const Invoice* invoice = pass.next();
    // The end shows when no invoice comes back, so a store of exactly 64 read in steps of 64 needs
    // a second step to find it.
    if (invoice == nullptr) {
      impl.figures.stores.push_back(StoreRead{directory, pass.invoiceCount(), pass.position()});
      impl.addItems(pass.categories());
      impl.storeBegun = false;
      return true;
    }
    impl.add(store, pass, *invoice);
  }
  return false;
}

ReportFigures ReportBuilder::finish() {
  Impl& impl = *impl_;
  ReportFigures& figures = impl.figures;
  std::vector<ItemSales> items;
  items.reserve(impl.allItems.size());
  for (auto& [key, sales] : impl.allItems) {
    // Summed before the list is cut, so that items outside the top ones count too.
    figures.lineAmountsLeftOut += sales.amount.leftOut;
    items.push_back(std::move(sales));
  }
  // The largest amount first; among equal amounts, by category and item.
  const std::size_t top = std::min(items.size(), ReportFigures::kTopItems);
  std::partial_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(top), items.end(),
                    [](const ItemSales& a, const ItemSales& b) {
                      if (a.amount.cents != b.amount.cents) return a.amount.cents > b.amount.cents;
                      return std::tuple(a.category, a.item) < std::tuple(b.category, b.item);
                    });
  items.resize(top);
  figures.topItems = std::move(items);

  for (auto& [state, sums] : impl.states) {
    GroupSums group{storeCodePage().toUtf8(state), sums};
    // Both names are UTF-8 without trailing blanks, so they compare directly. The rest keep the
    // order of their stored bytes: with PA as home, CA, NY, PA become PA, CA, NY.
    if (group.name == figures.homeState) {
      figures.states.insert(figures.states.begin(), std::move(group));
    } else {
      figures.states.push_back(std::move(group));
    }
  }
  for (auto& [payment, sums] : impl.payments) figures.payments.push_back(GroupSums{payment, sums});
  // Moves the figures out of the builder, since returning through the reference would copy them.
  return std::move(figures);
}

}  // namespace tesselink
