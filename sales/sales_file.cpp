/*
 * Reads and writes the sales file, a short header with the invoice count followed by records of
 * fixed size. The block reader positions its stream once, when constructed, and then reads
 * straight on, so nothing else may move that stream during a pass. fill() loads a block and resets
 * the indexes that nextRecord() and nextRecords() walk; they call it only when the block is used
 * up, records are still wanted and the file has not ended.
 */
#include "sales/sales_file.h"

#include <algorithm>
#include <cstring>

#include "sales/store_damage.h"

namespace tesselink {

std::uint16_t readInvoiceCount(FileStream& salesStream) {
  // Only the count's bytes are read; a file shorter than that replaces the
  // bytes it has, over 0.
  SalesFileHeader header{};
  // Nothing is positioned here: the stream must stand at the start of the file, as after opening.
  salesStream.read(&header, sizeof header.invoiceCount);
  return header.invoiceCount;
}

bool readInvoiceRecord(FileStream& salesStream, std::uint16_t n, Invoice& invoice) {
  salesStream.seek(invoiceOffset(n));  // a stream that is not good stays so and reads nothing
  // Read into a zeroed local, so that a short read ends in zeros and a failed one leaves the
  // caller's invoice alone.
  Invoice record{};
  const std::size_t got = salesStream.read(&record, sizeof record);
  if (got == 0) return false;
  std::memcpy(&invoice, &record, sizeof record);
  return true;
}

std::uint16_t countedRecordsHeld(const FileStream& salesStream, std::uint16_t invoiceCount) {
  const std::optional<std::uint64_t> size = salesStream.size();
  if (!size) return 0;
  return static_cast<std::uint16_t>(salesFileLayout(*size, invoiceCount).recordsGiven());  // at most invoiceCount
}

SalesFileReader::SalesFileReader(FileStream& salesStream, std::uint16_t invoiceCount, std::uint16_t firstRecord,
                                 std::size_t recordsPerRead)
    : stream_(salesStream),
      first_(firstRecord),
      wanted_(firstRecord < invoiceCount ? std::uint32_t{invoiceCount} - firstRecord : 0),
      recordsPerRead_(recordsPerRead > 0 ? recordsPerRead : 1) {
  stream_.seek(invoiceOffset(firstRecord));
}

bool SalesFileReader::fill() {
  // asked_ never passes wanted_, so the difference cannot wrap: 600 records in blocks of 256 are
  // asked for as 256, 256 and 88.
  const std::size_t wanted = std::min<std::size_t>(recordsPerRead_, wanted_ - asked_);
  // Never more records than the reader gives: a short reader makes no large
  // block.
  block_.resize(std::min<std::size_t>(recordsPerRead_, wanted_));
  const std::size_t bytes = stream_.read(block_.data(), wanted * sizeof(Invoice));
  asked_ += static_cast<std::uint32_t>(wanted);
  // A short read is taken as the end of the file, and no further block is read after it.
  if (bytes < wanted * sizeof(Invoice)) ended_ = true;
  blockRecords_ = bytes / sizeof(Invoice);
  nextInBlock_ = 0;
  lastInBlockBytes_ = sizeof(Invoice);
  // With records of 567 bytes, a read of 1154 bytes gives 2 whole records and 20 bytes of a third.
  if (const std::size_t kept = bytes % sizeof(Invoice); kept != 0) {
    // The record in which the file ends: its bytes behind the end are zeros.
    auto* cut = reinterpret_cast<unsigned char*>(&block_[blockRecords_]);
    // The buffer may still hold a record of an earlier block in this slot, which would otherwise
    // show behind the cut.
    std::memset(cut + kept, 0, sizeof(Invoice) - kept);
    lastInBlockBytes_ = kept;
    ++blockRecords_;
  }
  return blockRecords_ > 0;
}

bool SalesFileReader::next(Invoice& invoice) {
  const Invoice* record = nextRecord();
  if (record == nullptr) return false;
  std::memcpy(&invoice, record, sizeof invoice);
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
  // The header's count has 16 bits. Refusing before the file is opened leaves an existing one as
  // it was.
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
