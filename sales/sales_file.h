// Reading and writing the sales file QZSALES.DAT, whose layout
// sales/invoice.h gives: the invoice count, one record at a time for the
// viewer, every record in large blocks for the commands that pass over the
// whole store, and the whole file for the demo store and the tests.
//
// Reads take the records with the mends every reader of the store shares:
// a record cut short by the end of the file is completed with zero bytes,
// so no invoice ever mixes two records. (Reading lineCount as at most
// kMaxInvoiceLines is usedLineCount's, in sales/invoice.h.)
#ifndef TESSELINK_SALES_SALES_FILE_H_
#define TESSELINK_SALES_SALES_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sales/invoice.h"
#include "store/file_stream.h"

namespace tesselink {

// What a program says, with no line end, when the sales file cannot be
// opened.
inline constexpr char kSalesFileMissingMessage[] = "QZSALES.DAT file not found.";

// Reads invoiceCount from the start of the sales file open on `salesStream`,
// low byte first. A file shorter than 2 bytes gives what it has over 0; a
// stream that is not good gives 0.
std::uint16_t readInvoiceCount(FileStream& salesStream);

// Reads record n of the sales file open on `salesStream` into `invoice`:
// positions the stream at invoiceOffset(n) and reads 567 bytes, completing a
// record cut short by the end of the file with zero bytes. Returns false,
// with `invoice` untouched, when no byte of the record could be read (the
// stream not good, or the record lying wholly behind the end of the file).
bool readInvoiceRecord(FileStream& salesStream, std::uint16_t n, Invoice& invoice);

// The records of the sales file open on `salesStream`, whose header counts
// `invoiceCount`, that the file holds, wholly or cut short (a record cut
// short is completed when read): at most invoiceCount, 0 for a stream that
// is not good. Records from this number on lie wholly behind the end of the
// file, so a reader never gives them and they hold no invoice.
std::uint16_t countedRecordsHeld(const FileStream& salesStream, std::uint16_t invoiceCount);

// The records of a sales file from a first record on (record 0 unless
// given), read in blocks of kRecordsPerRead (about 145 KB) for the passes
// over a whole store (the export, the searches of the viewer, the check).
// The stream stays the caller's and must stay open while the reader is used.
class SalesFileReader {
 public:
  static constexpr std::size_t kRecordsPerRead = 256;

  // Reads records `firstRecord` to `invoiceCount` - 1 of the sales file open
  // on `salesStream`, `recordsPerRead` (at least 1) at a time; the stream is
  // positioned at the first of them. A `firstRecord` at or above
  // invoiceCount gives no record.
  SalesFileReader(FileStream& salesStream, std::uint16_t invoiceCount, std::uint16_t firstRecord = 0,
                  std::size_t recordsPerRead = kRecordsPerRead);

  // The next record, completed with zero bytes when the file ends inside it:
  // a record of the reader's own block, valid until the next call. Null once
  // the records up to invoiceCount - 1 have been given or the file has
  // ended. For the passes that look at a record without keeping it.
  const Invoice* nextRecord() {
    if (given_ >= wanted_) return nullptr;
    if (nextInBlock_ >= blockRecords_ && (ended_ || !fill())) return nullptr;
    const Invoice* record = &block_[nextInBlock_++];
    lastBytes_ = nextInBlock_ == blockRecords_ ? lastInBlockBytes_ : sizeof(Invoice);
    ++given_;
    return record;
  }

  // The records from the next on that the reader's block holds, at least
  // one (the next block is read when none is left), all counting as given:
  // records of the reader's own block, valid until the next call. Empty
  // where nextRecord() gives null. For the passes that look at a few bytes
  // of each record, a block at a time.
  std::span<const Invoice> nextRecords() {
    if (given_ >= wanted_) return {};
    if (nextInBlock_ >= blockRecords_ && (ended_ || !fill())) return {};
    const std::span<const Invoice> records(&block_[nextInBlock_], blockRecords_ - nextInBlock_);
    nextInBlock_ = blockRecords_;
    lastBytes_ = lastInBlockBytes_;
    given_ += static_cast<std::uint32_t>(records.size());
    return records;
  }

  // The same record copied into `invoice`. False, with `invoice` untouched,
  // where nextRecord() gives null.
  bool next(Invoice& invoice);

  // The records given so far. From record 0 on this is the position (from 0)
  // of the next; nextPosition() is that position from any first record.
  std::uint32_t recordsRead() const { return given_; }
  std::uint32_t nextPosition() const { return first_ + given_; }

  // True once the file has ended before record invoiceCount - 1 (a record
  // cut short counts as read).
  bool endedEarly() const { return ended_ && given_ < wanted_; }

  // True when the last record given was cut short by the end of the file.
  bool lastWasCutShort() const { return lastBytes_ < sizeof(Invoice); }

  // The bytes of the last record given that the file held: sizeof(Invoice)
  // unless it was cut short.
  std::size_t lastRecordBytes() const { return lastBytes_; }

 private:
  bool fill();

  FileStream& stream_;
  std::uint32_t first_;   // the first record's position
  std::uint32_t wanted_;  // the records from first_ to invoiceCount - 1
  std::size_t recordsPerRead_;
  std::vector<Invoice> block_;
  std::size_t blockRecords_ = 0;  // records of block_ read, the last maybe cut short
  std::size_t nextInBlock_ = 0;   // the next record's index in block_
  std::uint32_t given_ = 0;
  std::uint32_t asked_ = 0;  // records asked of the file so far
  bool ended_ = false;
  std::size_t lastBytes_ = sizeof(Invoice);         // of the last record given
  std::size_t lastInBlockBytes_ = sizeof(Invoice);  // of the last record of block_
};

// The bytes of a sales file: the header with `invoiceCount` and the four
// bytes `unread`, then `records` whole (their number need not be the count).
std::string salesFileBytes(std::uint16_t invoiceCount, std::span<const Invoice> records,
                           const std::array<std::uint8_t, 4>& unread = {});

// Writes `records` as the sales file `name` in the current directory: the
// header with their count and four zero bytes, then the records. The file is
// created when missing (mode 0666 less the umask) and never truncated.
// False when there are more than 65,535 records or a write fails.
bool writeSalesFile(std::span<const Invoice> records, const char* name = kSalesFileName);

}  // namespace tesselink

#endif  // TESSELINK_SALES_SALES_FILE_H_
