/*
 * Builds an InvoiceView by copying the record and its used line items, then filling in totals and
 * texts through the invoice_summary functions.
 */
#include "invoice/invoice_view.h"

namespace tesselink {

InvoiceView makeInvoiceView(const Invoice& invoice, const LineItems& lineItems, const StoreConfig& config) {
  InvoiceView view;
  view.invoice = invoice;
  view.lineCount = usedLineCount(invoice);
  for (int i = 0; i < view.lineCount; ++i) view.lineItems[static_cast<std::size_t>(i)] = lineItems[i];
  view.totals = computeInvoiceTotals(invoice, lineItems, config);
  view.numberText = invoiceNumberText(invoice);
  view.dateText = invoiceDateText(invoice);
  view.cityLine = cityLineText(invoice);
  view.paidByCard = paidByCard(invoice);
  // Copied into a string, since cardTypeName returns only a view of the name.
  if (view.paidByCard) view.cardTypeText = std::string(cardTypeName(invoice, config));
  return view;
}

}  // namespace tesselink
