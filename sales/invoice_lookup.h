// Finding an invoice of the sales file by its stored number.
#ifndef TESSELINK_SALES_INVOICE_LOOKUP_H_
#define TESSELINK_SALES_INVOICE_LOOKUP_H_

#include <cstdint>
#include <optional>

#include "sales/invoice.h"
#include "store/file_stream.h"

namespace tesselink {

// The first of the (at most) `invoiceCount` records of the sales file open
// on `salesStream` whose invoiceNumber is `number`, read from record 0 on
// in blocks (SalesFileReader): its position, from 0, with the record in
// `*invoice` when that is not null. Nothing when no record holds it,
// records behind the end of the file counting as absent (a record cut short
// is completed with zero bytes and counts). Invoice numbers need not be
// unique: the file's order decides.
std::optional<std::uint16_t> findInvoiceNumber(FileStream& salesStream, std::uint16_t invoiceCount,
                                               std::uint32_t number, Invoice* invoice = nullptr);

}  // namespace tesselink

#endif  // TESSELINK_SALES_INVOICE_LOOKUP_H_
