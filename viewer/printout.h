// The printed invoice: one plain-text page, every line ended by CR LF and
// the page by a form feed, so each printed invoice starts a new sheet.
//
//   INVOICE #:, Date:, Name:, Address:, the city line, Phone:, Payment:
//   Credit Card:, Card #:, Expiration Date:    only for a card invoice
//   two empty lines, the column header, a rule of 78 hyphens
//   one line per item: name, quantity, unit price
//   an empty line, then Subtotal:, Tax: and Total: under the prices
//
// The labels are padded to 18 characters, so the values start in column 18.
#ifndef TESSELINK_VIEWER_PRINTOUT_H_
#define TESSELINK_VIEWER_PRINTOUT_H_

#include <string>

#include "invoice/invoice_view.h"

namespace tesselink {

// The page of `view`: its fields, payment and card texts, line items and
// totals. Item lines keep the whole item name (printLineText) and amounts
// their whole text.
std::string invoicePage(const InvoiceView& view);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_PRINTOUT_H_
