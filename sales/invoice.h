// The sales file QZSALES.DAT and its Invoice records, little-endian
// (sales/sales_file.h reads and writes them):
//
//   offset 0          SalesFileHeader, 6 bytes: invoiceCount (unsigned
//                     16-bit), then 4 bytes never read
//   offset 6 + 567 n  record n, for n from 0 to invoiceCount - 1
#ifndef TESSELINK_SALES_INVOICE_H_
#define TESSELINK_SALES_INVOICE_H_

#include <cstddef>
#include <cstdint>

#include "date/stored_date.h"
#include "number/decimal_number.h"

namespace tesselink {

inline constexpr const char* kSalesFileName = "QZSALES.DAT";
inline constexpr int kMaxInvoiceLines = 50;

// paymentFlags bits; the same layout serves the store's payment methods.
inline constexpr std::uint8_t kPayCheck = 0x01;
inline constexpr std::uint8_t kPayCod = 0x02;
inline constexpr std::uint8_t kPayMoneyOrder = 0x04;
inline constexpr std::uint8_t kPayCash = 0x08;
inline constexpr std::uint8_t kPayCreditCard = 0x10;

#pragma pack(push, 1)
// The start of the sales file. Readers use only invoiceCount; writers
// (writeSalesFile) fill the rest.
struct SalesFileHeader {
  std::uint16_t invoiceCount = 0;  // the number of invoice records
  std::uint8_t unread[4] = {};     // no meaning in this layout
};

struct InvoiceLine {
  std::uint16_t category = 0;  // the category file CAT.nnn holding the item
  std::uint16_t item = 0;      // index of the item in that category, from 0
  std::uint16_t quantity = 0;
};

// Text fields hold a NUL-terminated code page 437 text within their width.
// The card fields mean something only with the kPayCreditCard bit.
struct Invoice {
  StoredDate date;
  char customerName[68];
  char address[75];
  char city[30];
  char state[3];
  char zip[11];
  char phone[16];
  std::uint8_t paymentFlags;
  DecimalNumber total;  // shown and printed as stored, never recomputed
  char cardNumber[30];
  std::uint16_t cardType;  // index into the store's cardNames
  std::uint8_t expirationMonth;
  std::uint8_t expirationYear;
  std::uint16_t lineCount;  // lines used; read as at most kMaxInvoiceLines
  std::uint32_t invoiceNumber;
  InvoiceLine lines[kMaxInvoiceLines];
};
#pragma pack(pop)

static_assert(sizeof(SalesFileHeader) == 6);
static_assert(offsetof(SalesFileHeader, invoiceCount) == 0);
static_assert(offsetof(SalesFileHeader, unread) == 2);
inline constexpr std::uint32_t kSalesHeaderSize = sizeof(SalesFileHeader);

static_assert(sizeof(InvoiceLine) == 6);
static_assert(offsetof(InvoiceLine, item) == 2);
static_assert(offsetof(InvoiceLine, quantity) == 4);
static_assert(sizeof(Invoice) == 567);
static_assert(offsetof(Invoice, date) == 0);
static_assert(offsetof(Invoice, customerName) == 13);
static_assert(offsetof(Invoice, address) == 81);
static_assert(offsetof(Invoice, city) == 156);
static_assert(offsetof(Invoice, state) == 186);
static_assert(offsetof(Invoice, zip) == 189);
static_assert(offsetof(Invoice, phone) == 200);
static_assert(offsetof(Invoice, paymentFlags) == 216);
static_assert(offsetof(Invoice, total) == 217);
static_assert(offsetof(Invoice, cardNumber) == 227);
static_assert(offsetof(Invoice, cardType) == 257);
static_assert(offsetof(Invoice, expirationMonth) == 259);
static_assert(offsetof(Invoice, expirationYear) == 260);
static_assert(offsetof(Invoice, lineCount) == 261);
static_assert(offsetof(Invoice, invoiceNumber) == 263);
static_assert(offsetof(Invoice, lines) == 267);

// Where record n starts: 6 + 567 n, computed in 32 bits as the file's
// offsets are (index 65,534 starts at byte 37,157,784).
constexpr std::uint32_t invoiceOffset(std::uint16_t n) { return kSalesHeaderSize + std::uint32_t{sizeof(Invoice)} * n; }
static_assert(invoiceOffset(65534) == 37157784);

// The number of lines to walk: lineCount, but never more than the record holds.
constexpr int usedLineCount(const Invoice& invoice) {
  return invoice.lineCount > kMaxInvoiceLines ? kMaxInvoiceLines : invoice.lineCount;
}

}  // namespace tesselink

#endif  // TESSELINK_SALES_INVOICE_H_
