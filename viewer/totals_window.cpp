/*
 * Counts the store's invoices step by step and draws the sums of each month with a bar. showTotals
 * opens the window, then alternates between showing progress, polling the keys and giving the
 * ReportBuilder another step of the StorePass. The pass holds the position and the builder the
 * sums, so both live across the whole loop. When the builder reports the end, its finished figures
 * go to drawTotals, which only draws. Each way out after the window has opened closes it again.
 */
#include "viewer/totals_window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "report/report_figures.h"
#include "report/report_output.h"
#include "sales/store_pass.h"
#include "viewer/help_window.h"

namespace tesselink {

namespace {

constexpr int kWidth = kFullWindowRight - kFullWindowLeft - 1;  // of the interior
// The interior's last row, the line for all.
constexpr int kAllRow = kFullWindowBottom - kFullWindowTop - 2;
constexpr char kTitle[] = "Totals per month (any key closes this window)";
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kHalfBlock = 0xDD;

// The columns: the month, the invoices, the tax and the total, each
// ending at its column, then the bar.
constexpr int kInvoicesEnd = 17;
constexpr int kTaxEnd = 31;
constexpr int kTotalEnd = 46;
constexpr int kBarColumn = 48;
// One column stays free between the longest bar and the border: an interior of 74 columns would
// give bars of 25 cells.
constexpr int kBarWidth = kWidth - kBarColumn - 1;
// The heads take row 0 and the months rows 1 to kTotalsMonthRows, so the next row is the first
// that the line for all may use.
static_assert(kTotalsMonthRows + 1 <= kAllRow, "the heads, the months and the line for all fit");

// `end` is the column just behind the text: "Tax" with end 31 fills columns 28 to 30. A text
// longer than `end` starts at column 0 and runs past it.
void printRight(WindowToolkit& toolkit, int row, int end, std::uint8_t attr, const std::string& text) {
  const int at = std::max(0, end - static_cast<int>(text.size()));
  toolkit.printText(row, at, attr, text);
}

void printSums(WindowToolkit& toolkit, int row, std::uint8_t attr, const std::string& name, const InvoiceSums& sums) {
  toolkit.printText(row, 1, attr, name);
  printRight(toolkit, row, kInvoicesEnd, attr, groupedNumber(static_cast<std::uint32_t>(sums.invoices)));
  printRight(toolkit, row, kTaxEnd, attr, sumText(sums.tax));
  printRight(toolkit, row, kTotalEnd, attr, sumText(sums.total));
}

void drawTotals(WindowToolkit& toolkit, const ReportFigures& figures) {
  toolkit.clearWindow(kFullWindowTextAttr);
  const std::vector<MonthTotals::Month> months = figures.months.months();
  const std::size_t shown = std::min(months.size(), static_cast<std::size_t>(kTotalsMonthRows));
  // The tail of the list is shown, which is the latest months as long as months() lists them in
  // ascending order. With 30 months and 19 rows, first is 11.
  const std::size_t first = months.size() - shown;
  toolkit.printText(0, 1, kFullWindowKeyAttr, "Month");
  printRight(toolkit, 0, kInvoicesEnd, kFullWindowKeyAttr, "Invoices");
  printRight(toolkit, 0, kTaxEnd, kFullWindowKeyAttr, "Tax");
  printRight(toolkit, 0, kTotalEnd, kFullWindowKeyAttr, "Total");
  if (first > 0) {
    toolkit.printText(0, kBarColumn, kFullWindowKeyAttr,
                      "the last " + std::to_string(shown) + " of " + std::to_string(months.size()) + " months");
  }
  // Only the months shown set the scale. Starting from 0 means that a list without a positive
  // total leaves 0 here, and no bars are drawn.
  std::int64_t largest = 0;
  for (std::size_t i = first; i < months.size(); ++i) largest = std::max(largest, months[i].sums.total.cents);
  int row = 1;
  for (std::size_t i = first; i < months.size(); ++i, ++row) {
    const MonthTotals::Month& month = months[i];
    char name[16];
    std::snprintf(name, sizeof name, "%04d-%02u", month.year, month.month);
    printSums(toolkit, row, kFullWindowTextAttr, name, month.sums);
    // In half characters; a positive total shows at least one.
    const std::int64_t total = std::max<std::int64_t>(month.sums.total.cents, 0);
    // Dividing first, in floating point, avoids an integer product that could overflow. No total
    // exceeds the largest, so the result stays within kBarWidth * 2. With 25 cells, three quarters
    // of the largest gives 37.5, cut to 37 halves: 18 full blocks and a half one.
    std::int64_t halves = largest > 0 ? static_cast<std::int64_t>(static_cast<long double>(total) /
                                                                  static_cast<long double>(largest) * kBarWidth * 2)
                                      : 0;
    if (total > 0 && halves == 0) halves = 1;
    // Each turn uses up two halves, so an odd one is left for the test below; a single half draws
    // no full block.
    for (std::int64_t h = 0; h + 1 < halves; h += 2) {
      toolkit.printChar(row, kBarColumn + static_cast<int>(h / 2), kFullWindowTextAttr, kFullBlock);
    }
    if (halves % 2 == 1)
      toolkit.printChar(row, kBarColumn + static_cast<int>(halves / 2), kFullWindowTextAttr, kHalfBlock);
  }
  if (months.empty()) toolkit.printText(1, 1, kFullWindowTextAttr, "No invoice has a valid date.");
  // Taken from the figures rather than added up from the rows above, so it does not shrink when
  // only the last months are listed.
  printSums(toolkit, kAllRow, kFullWindowKeyAttr, "All", figures.all);
  if (figures.undated > 0) {
    toolkit.printText(kAllRow, kBarColumn, kFullWindowKeyAttr,
                      groupedNumber(static_cast<std::uint32_t>(figures.undated)) + " without a valid date");
  }
}

}  // namespace

void showTotals(WindowToolkit& toolkit, StoreAccess access) {
  if (toolkit.openWindow(kFullWindowTop, kFullWindowLeft, kFullWindowBottom, kFullWindowRight, kBoxDouble,
                         kFullWindowBorderAttr, kFullWindowTextAttr) == 0)
    return;
  toolkit.setWindowTitle(kTitle, kTitleCentred, kFullWindowBorderAttr);
  StorePass pass(".", access);
  // The count is asked for only once the sales file is known to be open; the message below tells
  // the two cases apart.
  if (!pass.salesOpened() || pass.invoiceCount() == 0) {
    toolkit.printText(0, 1, kFullWindowKeyAttr,
                      pass.salesOpened() ? "Nothing to count: the store holds no invoice."
                                         : "Nothing to count: QZSALES.DAT cannot be read.");
    toolkit.waitForKey();
    toolkit.closeWindow();
    return;
  }
  ReportBuilder builder{ReportPeriod{}};
  ScreenBackend& backend = toolkit.backend();
  for (;;) {
    toolkit.clearWindow(kFullWindowTextAttr);
    toolkit.printText(0, 1, kFullWindowKeyAttr,
                      "Counting: " + groupedNumber(pass.position()) + " of " + groupedNumber(pass.invoiceCount()) +
                          " invoices (Esc cancels)");
    // Nothing in this loop waits for a key through the toolkit, so the progress line has to be
    // presented explicitly.
    backend.present(toolkit.screen(), toolkit.cursor());
    // Keys between two steps: Esc cancels, any other waits.
    WakeUp now;
    // With no time to wait, the read comes back empty once no key is pending, and the count goes
    // on.
    now.timeoutMs = 0;
    bool cancelled = false;
    // The pending keys are drained in one go, so an Esc typed behind other keys is still seen; the
    // others are dropped.
    while (const std::optional<KeyCode> key = backend.readKeyOrWakeUp(now)) {
      if (*key == kKeyEsc) cancelled = true;
    }
    // Tested before the next step, so an Esc typed during a step takes effect when that step ends,
    // after at most kTotalsStepInvoices invoices.
    if (cancelled) {
      toolkit.closeWindow();
      return;
    }
    // A true result ends the loop; until then the pass keeps its position for the next turn.
    if (builder.addStoreStep(pass, ".", kTotalsStepInvoices)) break;
  }
  drawTotals(toolkit, builder.finish());
  toolkit.waitForKey();
  toolkit.closeWindow();
}

}  // namespace tesselink
