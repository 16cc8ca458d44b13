#include "invoice/invoice_view.h"

#include <gtest/gtest.h>

#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

// The view's figures are invoiceFigures of its items' prices: the one place
// the screen, the printout and the export take them from.
TEST(InvoiceFigures, AreTheViewsFiguresFromTheItemsPrices) {
  const StoreConfig config = testing::storeSettings();
  for (const bool byCard : {false, true}) {
    Invoice invoice = testing::customerInvoice(17, "Ana Lima", "PA");
    invoice.paymentFlags = byCard ? kPayCreditCard : kPayCash;
    invoice.cardType = 1;
    invoice.expirationMonth = 5;
    invoice.expirationYear = 97;
    LineItems items{};
    LineValues prices{};
    for (int i = 0; i < 3; ++i) {
      testing::addLine(invoice, 0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 2));
      items[static_cast<std::size_t>(i)] = testing::item("Item", 1999 + i);
      prices[static_cast<std::size_t>(i)] = items[static_cast<std::size_t>(i)].price.toExtended();
    }
    LineValues amounts{};
    const InvoiceFigures figures = invoiceFigures(invoice, prices, config, &amounts);
    const InvoiceView view = makeInvoiceView(invoice, items, config);
    EXPECT_EQ(figures.totals.subtotalValue, view.totals.subtotalValue);
    EXPECT_EQ(figures.totals.taxValue, view.totals.taxValue);
    EXPECT_EQ(figures.totals.paymentText, view.totals.paymentText);
    EXPECT_EQ(figures.totals.expirationText, view.totals.expirationText);
    EXPECT_EQ(figures.paidByCard, byCard);
    EXPECT_EQ(std::string(figures.cardTypeText), view.cardTypeText);
    EXPECT_EQ(figures.cardTypeText, byCard ? cardTypeName(invoice, config) : "");
    EXPECT_EQ(amounts[1], lineAmount(prices[1], 3));
  }
}

}  // namespace
}  // namespace tesselink
