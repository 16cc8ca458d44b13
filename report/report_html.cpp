/*
 * Writes the finished figures as one HTML page, built up in a string that the caller gets back.
 * The sections follow in a fixed order, and their tables share small helpers: a head that opens
 * the table, then rows of cells, with the closing tags written by the section itself. Months and
 * payment kinds also get bar charts in inline SVG, scaled to the largest total among them. Names
 * from the stores are escaped on their way in, so that an angle bracket in one shows as text.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "report/report_output.h"

namespace tesselink {

namespace {

// The colours of the charts: the month bars' subtotal part and tax part,
// and the payment bars.
constexpr const char* kMonthColour = "#2b6cb0";
constexpr const char* kTaxColour = "#ed8936";
constexpr const char* kPaymentColour = "#38a169";

// Class n right-aligns numbers with digits of equal width, and k keeps a category name on one
// line. The print rules repeat a table's head across pages and ask that rows and charts not be
// split.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:2em;color:#1a202c}"
    "h1{font-size:1.6em}h2{font-size:1.2em;margin-top:1.6em}"
    "table{border-collapse:collapse;margin:0.5em 0}"
    "th,td{padding:0.2em 0.8em;border-bottom:1px solid #cbd5e0}"
    "th{text-align:left;background:#edf2f7}"
    "td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}"
    "svg{display:block;max-width:100%;height:auto}"
    "p.note{color:#4a5568}td.k{white-space:nowrap}"
    "@page{margin:15mm}"
    "@media print{body{margin:0}thead{display:table-header-group}"
    "tr,svg,figure{break-inside:avoid;page-break-inside:avoid}h2{break-after:avoid;page-break-after:avoid}}";

std::string number(std::uint64_t value) { return std::to_string(value); }

// Takes plain text and escapes it here; text escaped beforehand would show its entities on the
// page.
std::string cell(std::string_view text) { return "<td>" + htmlEscaped(text) + "</td>"; }
std::string numberCell(std::string_view text) { return "<td class=\"n\">" + htmlEscaped(text) + "</td>"; }

// A table's head of `columns`, those from `firstNumber` on right-aligned.
std::string head(const std::vector<std::string>& columns, std::size_t firstNumber) {
  // Column names go in unescaped, so they must be plain words, as the callers' literals are. The
  // table and its body stay open for the caller to close.
  std::string out = "<table><thead><tr>";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    out += i >= firstNumber ? "<th class=\"n\">" : "<th>";
    out += columns[i] + "</th>";
  }
  return out + "</tr></thead><tbody>\n";
}

// The cells come in the order Subtotal, Tax, Total, which the heads must match. A sum past 64 bits
// reads "too large" here.
std::string amountCells(const InvoiceSums& sums) {
  return numberCell(sumText(sums.subtotal)) + numberCell(sumText(sums.tax)) + numberCell(sumText(sums.total));
}

// The result has digits and a hyphen but nothing to escape, so monthChart puts it into titles as
// it is.
std::string monthName(const MonthTotals::Month& month) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d-%02u", month.year, month.month);
  return name;
}

// The share `part` of `whole` of `length`, in whole units, 0 for no share.
long scaled(std::int64_t part, std::int64_t whole, long length) {
  // Keeps a largest total of 0 from being divided by, and gives a negative part no bar.
  if (whole <= 0 || part <= 0) return 0;
  // Dividing in long double first avoids an integer product past 64 bits. Adding 0.5 rounds to the
  // nearest unit: 1750 of 7000 over 200 is 50, while 1 of 1000 over 200 is 0.2 and gives 0.
  return static_cast<long>(static_cast<long double>(part) / static_cast<long double>(whole) * length + 0.5L);
}

// The months' totals as bars, each with its tax part at its foot.
std::string monthChart(const std::vector<MonthTotals::Month>& months) {
  constexpr long kHeight = 200;
  constexpr long kBar = 28;
  constexpr long kGap = 12;
  std::int64_t largest = 0;
  for (const MonthTotals::Month& month : months) largest = std::max(largest, month.sums.total.cents);
  // A gap stands before each bar and after the last: three months give 3 * 40 + 12 = 132.
  const long width = static_cast<long>(months.size()) * (kBar + kGap) + kGap;
  std::string out = "<figure><svg role=\"img\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(kHeight + 2) + "\" viewBox=\"0 0 " + std::to_string(width) + ' ' +
                    std::to_string(kHeight + 2) + "\">";
  out += "<title>Total per month, the tax part below</title>";
  long x = kGap;
  for (const MonthTotals::Month& month : months) {
    const long total = scaled(month.sums.total.cents, largest, kHeight);
    // Cut to the bar's own height, so that the part above does not get a negative height when a
    // month's tax exceeds its total.
    const long tax = std::min(total, scaled(month.sums.tax.cents, largest, kHeight));
    const std::string name = monthName(month);
    if (total > tax) {
      // SVG counts y downwards, so a bar's top is the chart height less its length. If the largest
      // month has 106.00 with 6.00 tax, its bar is 200 and its tax 600 / 10600 * 200 = 11.3, so
      // 11: the upper part starts at y 0 and is 189 high, the tax part starts at 189 and is 11
      // high.
      out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(kHeight - total) + "\" width=\"" +
             std::to_string(kBar) + "\" height=\"" + std::to_string(total - tax) + "\" fill=\"" + kMonthColour +
             "\"><title>" + name + "</title></rect>";
    }
    if (tax > 0) {
      out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(kHeight - tax) + "\" width=\"" +
             std::to_string(kBar) + "\" height=\"" + std::to_string(tax) + "\" fill=\"" + kTaxColour + "\"><title>" +
             name + " tax</title></rect>";
    }
    // Moves on for a month without bars too, which leaves its slot blank.
    x += kBar + kGap;
  }
  // The base line lies just under the bars, in the two units added to the chart's height.
  out += "<line x1=\"0\" y1=\"" + std::to_string(kHeight + 1) + "\" x2=\"" + std::to_string(width) + "\" y2=\"" +
         std::to_string(kHeight + 1) + "\" stroke=\"#4a5568\"/></svg>";
  out += "<figcaption>Total per month, its tax part in orange at the foot of each bar</figcaption></figure>\n";
  return out;
}

// The payment kinds' totals as horizontal bars.
std::string paymentChart(const std::vector<GroupSums>& payments) {
  constexpr long kWidth = 400;
  constexpr long kRow = 22;
  std::int64_t largest = 0;
  for (const GroupSums& payment : payments) largest = std::max(largest, payment.sums.total.cents);
  // A row is 22 high with a bar of 16, and the 4 leaves 2 above the first row and 2 below the
  // last: four kinds give 92.
  const long height = static_cast<long>(payments.size()) * kRow + 4;
  std::string out = "<figure><svg role=\"img\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + ' ' +
                    std::to_string(height) + "\">";
  out += "<title>Total per payment kind</title>";
  long y = 2;
  for (const GroupSums& payment : payments) {
    // A kind with no positive total still takes its row, with a bar of width 0, so that bars and
    // table rows stay in step.
    const long length = scaled(payment.sums.total.cents, largest, kWidth);
    out += "<rect x=\"0\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(length) + "\" height=\"" +
           std::to_string(kRow - 6) + "\" fill=\"" + kPaymentColour + "\"><title>" +
           htmlEscaped(payment.name.empty() ? "(none)" : payment.name) + "</title></rect>";
    y += kRow;
  }
  return out + "</svg><figcaption>Total per payment kind, in the order of the table</figcaption></figure>\n";
}

}  // namespace

std::string htmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The input is read once and the result goes to another string, so the ampersand of an entity
  // just written is not escaped again. The bytes of multibyte UTF-8 characters match none of the
  // cases and pass unchanged.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Writes rows in the order they come, so it relies on finish having ordered the tables.
std::string reportHtml(const ReportFigures& figures) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Tesselink sales report</title><style>";
  out += kStyle;
  out += "</style></head><body>\n<h1>Tesselink sales report</h1>\n";
  for (const std::string& line : reportHeadLines(figures)) out += "<p class=\"note\">" + htmlEscaped(line) + "</p>\n";

  out += "<h2>All invoices</h2>\n" + head({"Invoices", "Subtotal", "Tax", "Total"}, 0);
  out += "<tr>" + numberCell(number(figures.all.invoices)) + amountCells(figures.all) + "</tr>\n</tbody></table>\n";

  out += "<h2>By month</h2>\n";
  // Taken once, so that the chart's bars and the table's rows show the same months in the same
  // order.
  const std::vector<MonthTotals::Month> months = figures.months.months();
  // Without months the chart would be a bare base line; the table's head still appears, with a
  // note under it.
  if (!months.empty()) out += monthChart(months);
  out += head({"Month", "Invoices", "Subtotal", "Tax", "Total"}, 1);
  for (const MonthTotals::Month& month : months) {
    out +=
        "<tr>" + cell(monthName(month)) + numberCell(number(month.sums.invoices)) + amountCells(month.sums) + "</tr>\n";
  }
  out += "</tbody></table>\n";
  if (months.empty()) out += "<p class=\"note\">(no dated invoice)</p>\n";
  // These invoices are in the other sums, which is why the months can add up to something other
  // than the first table.
  if (figures.undated > 0) {
    out +=
        "<p class=\"note\">" + number(figures.undated) + " invoices without a valid date are not in the months</p>\n";
  }

  out += "<h2>Tax by state</h2>\n" + head({"State", "Invoices", "Tax"}, 1);
  for (const GroupSums& state : figures.states) {
    out += "<tr>" + cell(state.name.empty() ? "(none)" : state.name) + numberCell(number(state.sums.invoices)) +
           numberCell(sumText(state.sums.tax)) + "</tr>\n";
  }
  out += "</tbody></table>\n";

  out += "<h2>By payment</h2>\n";
  if (!figures.payments.empty()) out += paymentChart(figures.payments);
  out += head({"Payment", "Invoices", "Subtotal", "Tax", "Total"}, 1);
  for (const GroupSums& payment : figures.payments) {
    out += "<tr>" + cell(payment.name.empty() ? "(none)" : payment.name) + numberCell(number(payment.sums.invoices)) +
           amountCells(payment.sums) + "</tr>\n";
  }
  out += "</tbody></table>\n";

  out += "<h2>Top items by amount</h2>\n" + head({"Item", "Category", "Quantity", "Amount"}, 2);
  for (const ItemSales& item : figures.topItems) {
    out += "<tr>" + cell(item.name.empty() ? "(default item)" : item.name) + "<td class=\"k\">" +
           htmlEscaped(item.categoryName) + "</td>" + numberCell(number(item.quantity)) +
           numberCell(sumText(item.amount)) + "</tr>\n";
  }
  out += "</tbody></table>\n";

  out += "<h2>Totals that differ from subtotal + tax: " + number(figures.mismatchCount) + "</h2>\n";
  if (!figures.mismatches.empty()) {
    // With one store the column would say the same in every row. The head and the cells test this
    // one flag, so they stay aligned.
    const bool stores = figures.stores.size() > 1;
    std::vector<std::string> columns = {"Invoice", "Position", "Subtotal", "Tax", "Sum", "Total"};
    if (stores) columns.insert(columns.begin(), "Store");
    out += head(columns, 0);
    for (const TotalMismatch& mismatch : figures.mismatches) {
      out += "<tr>";
      // The place is kept from 0 and shown from 1.
      if (stores) out += numberCell(number(mismatch.store + 1));
      out += numberCell(number(mismatch.number)) + numberCell(number(mismatch.position)) +
             numberCell(mismatch.subtotal) + numberCell(mismatch.tax) + numberCell(mismatch.sum) +
             numberCell(mismatch.total) + "</tr>\n";
    }
    out += "</tbody></table>\n";
    // With 25 mismatches the heading says 25, the table has 20 rows, and this note says they are
    // the first 20.
    if (figures.mismatchCount > figures.mismatches.size()) {
      out += "<p class=\"note\">(the first " + number(figures.mismatches.size()) + " of them)</p>\n";
    }
  }
  return out + "</body></html>\n";
}

}  // namespace tesselink
