/*
 * Turns finished figures into the text report, and gives the wording of money and of the opening
 * lines that either form can use. reportText appends one table after another to a single string.
 * Every cell goes through column (left-aligned, cut) or right (right-aligned, never cut), which
 * measure characters rather than bytes so that accented names and block bars stay in line. Nothing
 * is summed here; only the bar lengths are worked out, against the largest month.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/report_output.h"

namespace tesselink {

namespace {

// The characters of a UTF-8 text (its bytes that begin one).
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// `text` cut to `width` characters, then padded with blanks to it.
std::string column(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Stops only at a byte that begins a character, so the last one kept has all its bytes. Since
    // count never passes width, the subtraction below cannot wrap.
    if (starts && count == width) break;
    if (starts) ++count;
    out += text[i];
  }
  out.append(width - count, ' ');
  return out;
}

// `text` right-aligned in `width` characters; one wider is never cut, and
// keeps a blank before it, so that the columns stay apart.
std::string right(std::string_view text, std::size_t width) {
  const std::size_t length = characters(text);
  // "17.55" in 14 gets 9 blanks. A text of exactly the width also gets one, and so takes width +
  // 1.
  std::string out(length < width ? width - length : 1, ' ');
  out += text;
  return out;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// With these widths a month's row takes 7 + 9 + 3 * 14 + 1 + 16 = 75 characters, as long as no
// figure outgrows its column; widening one uses up the 5 left of the 80.
constexpr std::size_t kAmountWidth = 14;
constexpr std::size_t kCountWidth = 9;
constexpr std::size_t kBarWidth = 16;

// " SUBTOTAL TAX TOTAL" of `sums`, each right-aligned.
std::string amounts(const InvoiceSums& sums) {
  return right(sumText(sums.subtotal), kAmountWidth) + right(sumText(sums.tax), kAmountWidth) +
         right(sumText(sums.total), kAmountWidth);
}

// A bar of `eighths` eighths of a character.
std::string bar(std::int64_t eighths, BarGlyphs glyphs) {
  // Rounds to the nearest whole character: 3 eighths draw nothing, 4 draw one '#', and 128 draw
  // 16.
  if (glyphs == BarGlyphs::kHashes) return std::string(static_cast<std::size_t>((eighths + 4) / 8), '#');
  // Entry n is n eighths wide, so 20 eighths are two full blocks and the half block. A negative
  // count would index before the table; reportText clamps it to 0 first.
  static const char* const kParts[] = {"", "\u258F", "\u258E", "\u258D", "\u258C", "\u258B", "\u258A", "\u2589"};
  std::string out;
  for (std::int64_t i = 0; i < eighths / 8; ++i) out += "\u2588";
  out += kParts[eighths % 8];
  return out;
}

}  // namespace

std::string reportText(const ReportFigures& figures, BarGlyphs glyphs) {
  std::string out = "Tesselink sales report\n";
  for (const std::string& line : reportHeadLines(figures)) out += line + '\n';

  out += "\nAll invoices\n";
  out += right("Invoices", kCountWidth) + right("Subtotal", kAmountWidth) + right("Tax", kAmountWidth) +
         right("Total", kAmountWidth) + '\n';
  out += right(number(figures.all.invoices), kCountWidth) + amounts(figures.all) + '\n';

  out += "\nBy month\n";
  out += column("Month", 7) + right("Invoices", kCountWidth) + right("Subtotal", kAmountWidth) +
         right("Tax", kAmountWidth) + right("Total", kAmountWidth) + '\n';
  const std::vector<MonthTotals::Month> months = figures.months.months();
  // Starting from 0 leaves largest at 0 when no month has a positive total, and the division below
  // is then skipped.
  std::int64_t largest = 0;
  for (const MonthTotals::Month& month : months) largest = std::max(largest, month.sums.total.cents);
  for (const MonthTotals::Month& month : months) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d-%02u", month.year, month.month);
    // A negative month draws no bar. The share is taken in floating point because cents times 128
    // could pass 64 bits; a month with half the largest total gets 64 eighths, eight characters.
    const std::int64_t total = std::max<std::int64_t>(month.sums.total.cents, 0);
    // In eighths of a character; a positive total shows at least one.
    std::int64_t eighths = largest > 0 ? static_cast<std::int64_t>(static_cast<long double>(total) /
                                                                   static_cast<long double>(largest) * kBarWidth * 8)
                                       : 0;
    // The cast drops fractions: 1 cent against 1000 comes to 0.128 eighths, which would otherwise
    // vanish.
    if (total > 0 && eighths == 0) eighths = 1;
    out += column(name, 7) + right(number(month.sums.invoices), kCountWidth) + amounts(month.sums) + ' ' +
           bar(eighths, glyphs) + '\n';
  }
  if (months.empty()) out += "(no dated invoice)\n";
  if (figures.undated > 0) out += number(figures.undated) + " invoices without a valid date are not in the months\n";

  out += "\nTax by state\n";
  out += column("State", 7) + right("Invoices", kCountWidth) + right("Tax", kAmountWidth) + '\n';
  for (const GroupSums& state : figures.states) {
    out += column(state.name.empty() ? "(none)" : state.name, 7) + right(number(state.sums.invoices), kCountWidth) +
           right(sumText(state.sums.tax), kAmountWidth) + '\n';
  }

  out += "\nBy payment\n";
  out += column("Payment", 12) + right("Invoices", kCountWidth) + right("Subtotal", kAmountWidth) +
         right("Tax", kAmountWidth) + right("Total", kAmountWidth) + '\n';
  for (const GroupSums& payment : figures.payments) {
    out += column(payment.name.empty() ? "(none)" : payment.name, 12) +
           right(number(payment.sums.invoices), kCountWidth) + amounts(payment.sums) + '\n';
  }

  out += "\nTop items by amount\n";
  out +=
      column("Item", 30) + ' ' + column("Category", 16) + right("Quantity", 10) + right("Amount", kAmountWidth) + '\n';
  for (const ItemSales& item : figures.topItems) {
    // Two left-aligned columns meet here, so the blank between them is written out; a name that
    // fills all 30 characters would otherwise run into the category.
    out += column(item.name.empty() ? "(default item)" : item.name, 30) + ' ' + column(item.categoryName, 16) +
           right(number(item.quantity), 10) + right(sumText(item.amount), kAmountWidth) + '\n';
  }

  // The count is printed even when it is 0; the table follows only when there are rows to list.
  out += "\nTotals that differ from subtotal + tax: " + number(figures.mismatchCount) + '\n';
  if (!figures.mismatches.empty()) {
    // Heading and rows test the same flag, so the store column appears in both or in neither. With
    // it a row takes 6 + 11 + 9 + 4 * 13 = 78 characters.
    const bool stores = figures.stores.size() > 1;
    out += (stores ? right("Store", 6) : "") + right("Invoice", 11) + right("Position", 9) + right("Subtotal", 13) +
           right("Tax", 13) + right("Sum", 13) + right("Total", 13) + '\n';
    for (const TotalMismatch& mismatch : figures.mismatches) {
      // Stores are numbered from 1 here.
      out += (stores ? right(number(mismatch.store + 1), 6) : "") + right(number(mismatch.number), 11) +
             right(number(mismatch.position), 9) + right(mismatch.subtotal, 13) + right(mismatch.tax, 13) +
             right(mismatch.sum, 13) + right(mismatch.total, 13) + '\n';
    }
    // The list can hold fewer mismatches than were counted, and the reader is told so.
    if (figures.mismatchCount > figures.mismatches.size()) {
      out += "(the first " + number(figures.mismatches.size()) + " of them)\n";
    }
  }
  return out;
}

std::string sumText(const CentsSum& sum) { return sum.overflowed ? "too large" : centsText(sum.cents); }

std::string centsText(std::int64_t cents) {
  const bool negative = cents < 0;
  // Taken as unsigned, so that the most negative sum has its magnitude.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 100);
  text += '.';
  // Both cent digits are always written: -5 has magnitude 5, giving "-", "0", ".", "0" and "5", so
  // "-0.05". The sign is set apart because 5 / 100 is 0 and would lose it.
  text += static_cast<char>('0' + magnitude % 100 / 10);
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

std::vector<std::string> reportHeadLines(const ReportFigures& figures) {
  std::vector<std::string> lines;
  for (const StoreRead& store : figures.stores) {
    lines.push_back("Store: " + store.directory + " (" + std::to_string(store.recordsRead) + " invoices read)");
  }
  // Only firstDate is tested, so whoever fills the figures must set lastDate along with it.
  if (figures.firstDate) {
    lines.push_back("Dates: " + isoDateText(*figures.firstDate) + " to " + isoDateText(*figures.lastDate));
  } else {
    lines.push_back("Dates: no invoice with a valid date");
  }
  if (figures.undated > 0) lines.push_back("Without a valid date: " + std::to_string(figures.undated) + " invoices");
  if (figures.period.bounded()) {
    const ReportPeriod& period = figures.period;
    // An end left open is named in words, so a period with only a start still reads as a range.
    lines.push_back("Period: " + (period.from ? isoDateText(*period.from) : std::string("the first date")) + " to " +
                    (period.to ? isoDateText(*period.to) : std::string("the last date")) + ": " +
                    std::to_string(figures.outsidePeriod) + " invoices outside it and " +
                    std::to_string(figures.undatedLeftOut) + " without a valid date left out");
  }
  if (const std::uint64_t leftOut = figures.amountsLeftOut(); leftOut > 0) {
    lines.push_back(std::to_string(leftOut) + " amounts too large to sum, left out of the sums");
  }
  return lines;
}

}  // namespace tesselink
