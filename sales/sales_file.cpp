/*
 * Moves invoices between the sales file and memory as raw record bytes, with no conversion of
 * single fields. SalesFileReader places the stream behind the header once; next() then hands out
 * records from a block that fill() renews when it is used up. The reads follow one another without
 * a seek, so nothing else may move the stream during a pass.
 */
#include "sales/sales_file.h"

#include <algorithm>
#include <cstring>

namespace tesselink {

std::uint16_t readInvoiceCount(FileStream& salesStream) {
  // Only the count's bytes are read; a file shorter than that replaces the
  // bytes it has, over 0.
  SalesFileHeader header{};
  salesStream.read(&header, sizeof header.invoiceCount);
  return header.invoiceCount;
}

bool readInvoiceRecord(FileStream& salesStream, std::uint16_t n, Invoice& invoice) {
  salesStream.seek(invoiceOffset(n));  // a stream that is not good stays so and reads nothing
  // Read into a zeroed local first: zeros stay behind a short read, and `invoice` keeps its value
  // when nothing came.
  Invoice record{};
  const std::size_t got = salesStream.read(&record, sizeof record);
  if (got == 0) return false;
  std::memcpy(&invoice, &record, sizeof record);
  return true;
}

SalesFileReader::SalesFileReader(FileStream& salesStream, std::uint16_t invoiceCount)
    : stream_(salesStream), invoiceCount_(invoiceCount) {
  stream_.seek(kSalesHeaderSize);
}

bool SalesFileReader::fill() {
  // The last block asks only for the counted records left: a count of 519 is read as 256, 256 and
  // 7.
  const std::size_t wanted = std::min<std::size_t>(kRecordsPerRead, invoiceCount_ - asked_);
  block_.resize(kRecordsPerRead * sizeof(Invoice));
  blockBytes_ = stream_.read(block_.data(), wanted * sizeof(Invoice));
  blockOffset_ = 0;
  asked_ += static_cast<std::uint32_t>(wanted);
  if (blockBytes_ < wanted * sizeof(Invoice)) ended_ = true;
  return blockBytes_ > 0;
}

bool SalesFileReader::next(Invoice& invoice) {
  if (given_ >= invoiceCount_) return false;
  if (blockOffset_ >= blockBytes_) {
    if (ended_ || !fill()) return false;
  }
  // With 20 bytes left in the block, 20 are copied and the other 547 stay zero.
  const std::size_t bytes = std::min(sizeof(Invoice), blockBytes_ - blockOffset_);
  invoice = Invoice{};
  std::memcpy(&invoice, block_.data() + blockOffset_, bytes);
  lastBytes_ = bytes;
  // Steps a whole record even after a short one, which puts the offset past blockBytes_ and so
  // uses up the block.
  blockOffset_ += sizeof(Invoice);
  ++given_;
  return true;
}

std::string salesFileBytes(std::uint16_t invoiceCount, std::span<const Invoice> records,
                           const std::array<std::uint8_t, 4>& unread) {
  SalesFileHeader header{invoiceCount, {}};
  std::memcpy(header.unread, unread.data(), sizeof header.unread);
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(records.data()), records.size_bytes());
  return bytes;
}

bool writeSalesFile(std::span<const Invoice> records, const char* name) {
  if (records.size() > 65535) return false;
  FileStream sales;
  if (!sales.openOrCreate(name)) return false;
  const SalesFileHeader header{static_cast<std::uint16_t>(records.size()), {}};
  bool written = sales.write(&header, sizeof header);
  written = written && sales.write(records.data(), records.size_bytes());
  sales.close();
  return written;
}

}  // namespace tesselink
