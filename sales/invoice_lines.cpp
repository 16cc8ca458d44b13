/*
 * Turns an invoice's lines into catalogue items, slot by slot. A stored lineCount of 60 stops at
 * 50, so a walk stays inside both the record and LineItems.
 */
#include "sales/invoice_lines.h"

namespace tesselink {

void resolveInvoiceLines(const Invoice& invoice, FileStream& categoryStream, StoreConfig& config, Category& category,
                         LineItems& lineItems, StoreAccess access) {
  const int lines = usedLineCount(invoice);
  for (int i = 0; i < lines; ++i) {
    const InvoiceLine line = invoice.lines[i];
    // The load comes first: itemAt takes the item from whatever `category` holds now.
    loadCategory(categoryStream, config, category, line.category, access);
    lineItems[i] = itemAt(category, line.item);
  }
}

void resolveInvoiceLines(const Invoice& invoice, CategoryCache& categories, LineItems& lineItems) {
  const int lines = usedLineCount(invoice);
  for (int i = 0; i < lines; ++i) {
    const InvoiceLine line = invoice.lines[i];
    lineItems[i] = categories.item(line.category, line.item);
  }
}

}  // namespace tesselink
