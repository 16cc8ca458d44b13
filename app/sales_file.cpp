// The sales file: its invoice count and the load of one record.
#include <unistd.h>

#include <cstring>

#include "app/viewer.h"

namespace tesselink {

std::uint16_t readInvoiceCount(FileStream& salesStream) {
  // Only the count's bytes are read; a file shorter than that replaces the
  // bytes it has, over 0.
  SalesFileHeader header{};
  salesStream.read(&header, sizeof header.invoiceCount);
  return header.invoiceCount;
}

bool Viewer::readInvoiceCount() {
  if (!salesStream.openExisting(kSalesFileName, storeAccess)) {
    // Written past the toolkit, straight to standard error, so it lands on
    // whatever the terminal shows and stays readable after the program ends.
    toolkit.clearScreen(0x1F);
    const ssize_t written = ::write(STDERR_FILENO, kSalesFileMissingMessage,
                                    sizeof kSalesFileMissingMessage - 1);
    (void)written;  // nothing more can be told when standard error fails
    return false;
  }
  invoiceCount = tesselink::readInvoiceCount(salesStream);
  salesStream.close();
  return true;
}

void Viewer::loadInvoice(std::uint16_t n) {
  // A failed open leaves the stream reading nothing.
  salesStream.openExisting(kSalesFileName, storeAccess);
  salesStream.seek(invoiceOffset(n));
  Invoice record{};
  const std::size_t got = salesStream.read(&record, sizeof record);
  salesStream.close();
  if (got > 0) std::memcpy(currentInvoice.get(), &record, sizeof record);
  resolveInvoiceLines();
}

}  // namespace tesselink
