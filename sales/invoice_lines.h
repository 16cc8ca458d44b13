// An invoice's lines resolved against the catalogue: the CatalogItem of each
// line, copied out of its category file.
#ifndef TESSELINK_SALES_INVOICE_LINES_H_
#define TESSELINK_SALES_INVOICE_LINES_H_

#include <array>

#include "sales/category_cache.h"
#include "sales/invoice.h"
#include "store/category.h"
#include "store/file_stream.h"
#include "store/store_config.h"

namespace tesselink {

// The catalogue item of each invoice line, slot i for line i.
using LineItems = std::array<CatalogItem, kMaxInvoiceLines>;

// The viewer's way: for each of the invoice's usedLineCount lines, loads the
// line's category afresh into `category` through `categoryStream`
// (loadCategory with `access`, which sets config.currentCategory) and copies
// the line's item (itemAt) into its slot of `lineItems`. The slots from the
// line count on keep what they held; `category` holds the last line's
// category after.
void resolveInvoiceLines(const Invoice& invoice, FileStream& categoryStream, StoreConfig& config, Category& category,
                         LineItems& lineItems, StoreAccess access = StoreAccess::kWritableRequired);

// The same items, each category read once for the whole pass.
void resolveInvoiceLines(const Invoice& invoice, CategoryCache& categories, LineItems& lineItems);

}  // namespace tesselink

#endif  // TESSELINK_SALES_INVOICE_LINES_H_
