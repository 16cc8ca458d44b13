#include "sales/invoice_lookup.h"

#include <memory>

#include "sales/sales_file.h"

namespace tesselink {

std::optional<std::uint16_t> findInvoiceNumber(FileStream& salesStream, std::uint16_t invoiceCount,
                                               std::uint32_t number, Invoice* invoice) {
  SalesFileReader records(salesStream, invoiceCount);
  const auto record = std::make_unique<Invoice>();
  while (records.next(*record)) {
    if (record->invoiceNumber != number) continue;
    if (invoice != nullptr) *invoice = *record;
    // next() has given recordsRead() records, the last of them this one:
    // [1, invoiceCount], so the position fits 16 bits.
    return static_cast<std::uint16_t>(records.recordsRead() - 1);
  }
  return std::nullopt;
}

}  // namespace tesselink
