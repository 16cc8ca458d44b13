// The printed invoice: one plain-text page, its lines ended by CR LF (the
// last field line by CR LF LF, which leaves the two empty lines before the
// column header) and the page by a form feed, so each printed invoice
// starts a new sheet.
//
//   INVOICE #:, Date:, Name:, Address:, the city line, Phone:, Payment:
//   Credit Card:, Card #:, Expiration Date:    only for a card invoice
//   two empty lines (CR LF LF), the column header, a rule of 78 hyphens
//   one line per item: name, quantity, unit price
//   an empty line, then Subtotal:, Tax: and Total: under the prices
//
// The labels are padded to 18 characters, so the values start in column 18.
//
// The page's own bytes (labels, blanks, amounts, CR LF, the form feed) are
// plain ASCII. The texts that come from the store (the customer's name,
// address, city, state and zip, phone, card number, the card type's name
// from QZ.CNF, the item names) are in the store's code page
// (base/code_page.h) and may hold any byte, so they are printed as the
// screen shows them: in UTF-8 (the default), each byte as its glyph in the
// code page (in 437 0x1B is U+2190 and "ë" 0x89 is U+00EB; in 850 0x9B is
// "ø"), as spoolers such as CUPS read plain text today; or, for a raw queue
// to a printer set to the store's code page, as the store's own bytes
// unchanged but for the control bytes 0x01-0x1F and 0x7F, which become '?'. Either way the only control bytes on the
// page are its own CR, LF and form feed, so no store text can send an escape sequence to the printer, end a line or
// break the page.
#ifndef TESSELINK_VIEWER_PRINTOUT_H_
#define TESSELINK_VIEWER_PRINTOUT_H_

#include <functional>
#include <string>
#include <string_view>

#include "invoice/card_number.h"
#include "invoice/invoice_view.h"
#include "sales/store_pass.h"

namespace tesselink {

// How the store's texts are written on the page.
enum class PrintEncoding {
  kUtf8,   // each byte as the UTF-8 of the glyph the screen shows for it
  kCp437,  // the store's own bytes ("store"), control bytes replaced by '?'
};

// The page of `view`: its fields, payment and card texts, line items and
// totals. Item lines keep the whole item name (printLineText) and amounts
// their whole text. The card number is masked as the export masks it
// ("**** **** **** 1506", maskedCardNumber), so no whole number reaches
// paper unless `cardNumbers` is CardNumbers::kFull.
std::string invoicePage(const InvoiceView& view, PrintEncoding encoding = PrintEncoding::kUtf8,
                        CardNumbers cardNumbers = CardNumbers::kLastFour);

// The page of the invoice `pass` gave last (StorePass::next or readRecord):
// invoicePage of its view, made from the record, its lines' items as the
// pass resolves them and the pass's settings, the card number as
// `cardNumbers` says.
std::string invoicePage(StorePass& pass, PrintEncoding encoding, CardNumbers cardNumbers = CardNumbers::kLastFour);

// The pages of every invoice of the pass, in the order of the file, each
// handed to `take` as it is made; false from `take` stops, and the
// function then gives false.
bool printEveryInvoice(StorePass& pass, PrintEncoding encoding, CardNumbers cardNumbers,
                       const std::function<bool(const std::string&)>& take);

// A text from the store as the page writes it in `encoding`.
std::string printedStoreText(std::string_view text, PrintEncoding encoding);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_PRINTOUT_H_
