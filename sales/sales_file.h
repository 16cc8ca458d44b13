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

// The records of a sales file from record 0 on, read in blocks of
// kRecordsPerRead (about 145 KB) for the passes over a whole store (the
// export, the search of the viewer, the check). The stream stays the
// caller's and must stay open while the reader is used.
class SalesFileReader {
 public:
  static constexpr std::size_t kRecordsPerRead = 256;

  // Reads at most `invoiceCount` records of the sales file open on
  // `salesStream`, from its first record on; the stream is positioned there.
  SalesFileReader(FileStream& salesStream, std::uint16_t invoiceCount);

  // The next record into `invoice`, completed with zero bytes when the file
  // ends inside it. False, with `invoice` untouched, once invoiceCount
  // records have been given or the file has ended.
  bool next(Invoice& invoice);

  // The records given so far, which is the position (from 0) of the next.
  std::uint32_t recordsRead() const { return given_; }

  // True once the file has ended before invoiceCount records (a record cut
  // short counts as read).
  bool endedEarly() const { return ended_ && given_ < invoiceCount_; }

  // True when the last record given was cut short by the end of the file.
  bool lastWasCutShort() const { return lastBytes_ < sizeof(Invoice); }

  // The bytes of the last record given that the file held: sizeof(Invoice)
  // unless it was cut short.
  std::size_t lastRecordBytes() const { return lastBytes_; }

 private:
  bool fill();

  FileStream& stream_;
  std::uint16_t invoiceCount_;
  std::vector<unsigned char> block_;
  std::size_t blockBytes_ = 0;  // bytes of block_ that were read
  std::size_t blockOffset_ = 0;  // where the next record starts in block_
  std::uint32_t given_ = 0;
  std::uint32_t asked_ = 0;  // records asked of the file so far
  bool ended_ = false;
  std::size_t lastBytes_ = sizeof(Invoice);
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
