/*
 * Builds an invoice's display values in two layers: the figures computed from unit prices alone,
 * and a full view that copies record and items and adds the texts.
 */
#include "invoice/invoice_view.h"

#include <utility>

namespace tesselink {

InvoiceFigures invoiceFigures(const Invoice& invoice, const LineValues& unitPrices, const StoreConfig& config,
                              LineValues* lineAmounts) {
  InvoiceFigures figures;
  figures.totals = computeInvoiceTotals(invoice, unitPrices, config, lineAmounts);
  figures.paidByCard = paidByCard(invoice);
  // A card type left in an invoice paid otherwise yields no name.
  if (figures.paidByCard) figures.cardTypeText = cardTypeName(invoice, config);
  return figures;
}

InvoiceView makeInvoiceView(const Invoice& invoice, const LineItems& lineItems, const StoreConfig& config) {
  InvoiceView view;
  view.invoice = invoice;
  view.lineCount = usedLineCount(invoice);
  LineValues unitPrices{};
  for (int i = 0; i < view.lineCount; ++i) {
    view.lineItems[static_cast<std::size_t>(i)] = lineItems[i];
    // Still per unit: 3 x 2.50 goes in as 2.50, and the quantity is applied from the invoice's own
    // line.
    unitPrices[static_cast<std::size_t>(i)] = lineItems[i].price.toExtended();
  }
  InvoiceFigures figures = invoiceFigures(invoice, unitPrices, config);
  view.totals = std::move(figures.totals);
  view.numberText = invoiceNumberText(invoice);
  view.dateText = invoiceDateText(invoice);
  view.cityLine = cityLineText(invoice);
  view.paidByCard = figures.paidByCard;
  // Copied because the figures' text points into config, which the view may outlive.
  view.cardTypeText = std::string(figures.cardTypeText);
  return view;
}

}  // namespace tesselink
