// What one invoice shows: the record, the catalogue item of each of its
// lines, and what is made of them (the totals, the payment and card texts,
// the number, date and city texts). The invoice screen, the item window and
// the printout are views over this one value, so every view of an invoice
// gives the same figures and texts.
#ifndef TESSELINK_INVOICE_INVOICE_VIEW_H_
#define TESSELINK_INVOICE_INVOICE_VIEW_H_

#include <string>
#include <string_view>

#include "invoice/invoice_summary.h"
#include "sales/invoice.h"
#include "sales/invoice_lines.h"
#include "store/category.h"
#include "store/store_config.h"

namespace tesselink {

// What every view of an invoice makes of it besides its items' own texts:
// the totals with the payment and expiration texts, and the card's name.
// The invoice screen, the printout and the export each take these from
// here, so they give the same figures and texts.
struct InvoiceFigures {
  InvoiceTotals totals;  // computeInvoiceTotals, with the payment and expiration texts
  bool paidByCard = false;
  std::string_view cardTypeText;  // cardTypeName for a card invoice, into the settings; else empty
};

// The figures of `invoice` whose lines' items have `unitPrices` (slots 0 to
// usedLineCount - 1 are read), in a store with `config`, which must outlive
// them. When `lineAmounts` is given, slot i receives line i's amount, as
// computeInvoiceTotals gives it. Reads no file.
InvoiceFigures invoiceFigures(const Invoice& invoice, const LineValues& unitPrices, const StoreConfig& config,
                              LineValues* lineAmounts = nullptr);

struct InvoiceView {
  Invoice invoice{};
  // Slot i is the item of line i, for i below lineCount; the slots from
  // lineCount on hold default items.
  LineItems lineItems{};
  int lineCount = 0;       // usedLineCount(invoice)
  InvoiceTotals totals;    // computeInvoiceTotals, with the payment and expiration texts
  std::string numberText;  // invoiceNumberText
  std::string dateText;    // invoiceDateText
  std::string cityLine;    // cityLineText
  bool paidByCard = false;
  std::string cardTypeText;  // cardTypeName for a card invoice, else empty

  // Line `line` (below lineCount) of the invoice and its item.
  const InvoiceLine& line(int line) const { return invoice.lines[line]; }
  const CatalogItem& item(int line) const { return lineItems[static_cast<std::size_t>(line)]; }
};

// The view of `invoice`, whose lines resolve to `lineItems` (slots 0 to
// usedLineCount - 1 are read), in a store with `config`: its figures
// (invoiceFigures of the items' prices) and its texts. Reads no file.
InvoiceView makeInvoiceView(const Invoice& invoice, const LineItems& lineItems, const StoreConfig& config);

}  // namespace tesselink

#endif  // TESSELINK_INVOICE_INVOICE_VIEW_H_
