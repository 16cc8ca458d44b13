// The invoice's totals as computeInvoiceTotals forms them, straight from a
// record and its line items, with no file and no screen.
#include "invoice/invoice_summary.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "number/money_format.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::addLine;
using testing::cents;
using testing::customerInvoice;
using testing::storeSettings;

// A price as the store may hold it: mantissa x 10^exponent.
DecimalNumber decimal(std::int64_t mantissa, int exponent) {
  DecimalNumber number;
  number.mantissa = mantissa;
  number.exponentCode = static_cast<std::uint16_t>(kExponentBias + exponent);
  return number;
}

// Each line amount passes through a DecimalNumber, the subtotal is summed
// through one, and the tax is the subtotal times the rate: a tax that comes
// to half a cent shows at the even cent. The last rows hold prices of many
// digits, chosen so that leaving out any one of those roundings (the line
// amount, the running subtotal after each line, the tax) changes the cents
// shown.
TEST(InvoiceTotals, ShowTheTaxOfHalfCentsAtTheEvenCent) {
  struct Line {
    DecimalNumber price;
    std::uint16_t quantity;
  };
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::int64_t taxPercent;
    const char* subtotal;
    const char* tax;
  };
  DecimalNumber shortForm;  // 19.50 as 1950 x 10^-2: readers take every encoding
  shortForm.mantissa = 1950;
  shortForm.exponentCode = 145;
  // clang-format off
  const Case cases[] = {
      {"19.50 at 0.07", {{cents(1950), 1}}, 7, "    19.50", "     1.36"},
      {"19.50 in its short form", {{shortForm, 1}}, 7, "    19.50", "     1.36"},
      {"0.50 at 0.05", {{cents(50), 1}}, 5, "     0.50", "     0.02"},
      {"1 x 10.00 and 3 x 2.50", {{cents(1000), 1}, {cents(250), 3}}, 6, "    17.50", "     1.05"},
      {"no lines", {}, 6, "     0.00", "     0.00"},
      // 1.25 x 0.06 is 0.075 stored, the even cent 0.08; in Extended it lies
      // just below the half cent and would show 0.07.
      {"the tax through a DecimalNumber", {{cents(125), 1}}, 6, "     1.25", "     0.08"},
      // The second line's amount in Extended lies a hair from the decimal it
      // stores as, and that hair carries the sum over a cent (45197.66).
      {"each line amount through a DecimalNumber",
       {{decimal(1615826666666666667, -15), 8}, {decimal(645420833333333333, -14), 5}},
       6,
       " 45197.65",
       "  2711.86"},
      // Summed in Extended and stored once at the end, or never, these
      // seven lines come to 5622235.48.
      {"the subtotal through a DecimalNumber after each line",
       {{decimal(467766666666666667, -14), 8},
        {decimal(727000000000000000, -18), 175},
        {decimal(850269500000000000, -14), 654},
        {decimal(1243416666666666667, -15), 8},
        {decimal(446400000000000000, -14), 3},
        {decimal(1277833333333333333, -16), 4},
        {decimal(480000000000000000, -18), 154}},
       6,
       "5622235.47",
       "337334.13"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Invoice invoice = customerInvoice(1, "A", "PA");  // the home state: taxed
    LineItems items{};
    for (const Line& line : c.lines) {
      const auto slot = static_cast<std::uint16_t>(invoice.lineCount);
      items[slot].price = line.price;
      addLine(invoice, 0, slot, line.quantity);
    }
    const InvoiceTotals totals = computeInvoiceTotals(invoice, items, storeSettings("PA", c.taxPercent));
    EXPECT_EQ(formatMoney(totals.subtotalValue, kMoneyFieldWidth), c.subtotal) << c.what;
    EXPECT_EQ(formatMoney(totals.taxValue, kMoneyFieldWidth), c.tax) << c.what;

    // From the unit prices alone the totals are the same to the byte, and
    // each line amount handed out is the one the subtotal added.
    LineValues prices{};
    LineValues amounts{};
    for (int i = 0; i < invoice.lineCount; ++i) prices[i] = items[i].price.toExtended();
    const InvoiceTotals fromPrices = computeInvoiceTotals(invoice, prices, storeSettings("PA", c.taxPercent), &amounts);
    EXPECT_EQ(testing::bytesOf(fromPrices.subtotalAmount), testing::bytesOf(totals.subtotalAmount)) << c.what;
    EXPECT_EQ(testing::bytesOf(fromPrices.taxAmount), testing::bytesOf(totals.taxAmount)) << c.what;
    DecimalNumber sum;
    for (int i = 0; i < invoice.lineCount; ++i) {
      EXPECT_EQ(amounts[i], lineAmount(prices[i], invoice.lines[i].quantity)) << c.what << " line " << i;
      sum.fromExtended(sum.toExtended() + amounts[i], kUnlimitedDecimals);
    }
    EXPECT_EQ(testing::bytesOf(sum), testing::bytesOf(totals.subtotalAmount)) << c.what;
  }
}

// kListNameWidth is the room listLineText leaves the name beside the widest
// quantity and price that keep the line's layout: a name of that length
// stays whole in a line of the list's full width, one character more is cut.
TEST(ListLine, KeepsANameOfTheListNameWidthWholeAndCutsALongerOne) {
  const std::string fitting(kListNameWidth, 'n');
  const std::string longer = fitting + 'x';
  const std::string rest = " 999   123456.78";  // a three-digit quantity, a 9-character price
  EXPECT_EQ(listLineText(testing::item(fitting, 12345678), 999), " " + fitting + rest);
  EXPECT_EQ(listLineText(testing::item(longer, 12345678), 999), " " + fitting + rest);
  EXPECT_EQ((" " + fitting + rest).size(), kListLineWidth);
}

}  // namespace
}  // namespace tesselink
