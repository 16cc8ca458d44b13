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

// Each line amount passes through a DecimalNumber, the subtotal is summed
// through one, and the tax is the subtotal times the rate: a tax that comes
// to half a cent shows at the even cent.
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
  const Case cases[] = {
      {"19.50 at 0.07", {{cents(1950), 1}}, 7, "    19.50", "     1.36"},
      {"19.50 in its short form", {{shortForm, 1}}, 7, "    19.50", "     1.36"},
      {"0.50 at 0.05", {{cents(50), 1}}, 5, "     0.50", "     0.02"},
      {"1 x 10.00 and 3 x 2.50", {{cents(1000), 1}, {cents(250), 3}}, 6, "    17.50", "     1.05"},
      {"no lines", {}, 6, "     0.00", "     0.00"},
  };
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
  }
}

}  // namespace
}  // namespace tesselink
