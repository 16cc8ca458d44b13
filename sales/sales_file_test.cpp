#include "sales/sales_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/text_field.h"
#include "testing/store_files.h"

namespace tesselink {
namespace {

using testing::bytesOf;

// The number also goes into customerName, so two records differ near their start as well as at
// offset 263. The other bytes start as zeros, which lets whole records be compared byte by byte.
Invoice numbered(std::uint32_t number) {
  Invoice invoice{};
  invoice.invoiceNumber = number;
  setFieldText(invoice.customerName, "Customer " + std::to_string(number));
  invoice.lineCount = 1;
  invoice.lines[0] = InvoiceLine{2, 3, 4};
  return invoice;
}

// What a reader over the sales file in the current directory gives.
struct Pass {
  std::vector<Invoice> records;
  bool cutShort = false;      // the last record given was completed with zeros
  std::size_t lastBytes = 0;  // the bytes of it the file held
  bool endedEarly = false;
};

Pass readAll(std::uint16_t count) {
  FileStream sales;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
  // Pass cannot do.
  EXPECT_TRUE(sales.openExisting(kSalesFileName));
  SalesFileReader reader(sales, count);
  Pass pass;
  Invoice invoice{};
  while (reader.next(invoice)) pass.records.push_back(invoice);
  EXPECT_EQ(reader.recordsRead(), pass.records.size());
  // Asked once next() has returned false, as these answers describe the last record given and how
  // the pass ended.
  pass.cutShort = reader.lastWasCutShort();
  pass.lastBytes = reader.lastRecordBytes();
  pass.endedEarly = reader.endedEarly();
  return pass;
}

TEST(SalesFileReader, GivesTheCountedRecordsAcrossBlocks) {
  testing::ScratchDirectory directory;
  std::vector<Invoice> records;
  // Two full blocks and a part, 2 * 256 + 7 = 519 records, so the pass crosses a block's end
  // twice.
  const int count = static_cast<int>(SalesFileReader::kRecordsPerRead) * 2 + 7;
  for (int n = 0; n < count + 3; ++n) records.push_back(numbered(static_cast<std::uint32_t>(n)));
  // Three records more than the count: never read.
  testing::writeFile(kSalesFileName, salesFileBytes(static_cast<std::uint16_t>(count), records));
  const Pass pass = readAll(static_cast<std::uint16_t>(count));
  ASSERT_EQ(pass.records.size(), static_cast<std::size_t>(count));
  // Whole records are compared, so a shift at record 256 or 512, where a new block starts, would
  // show.
  for (int n = 0; n < count; ++n) EXPECT_EQ(bytesOf(pass.records[n]), bytesOf(records[n])) << n;
  EXPECT_FALSE(pass.cutShort);
  EXPECT_EQ(pass.lastBytes, sizeof(Invoice));
  EXPECT_FALSE(pass.endedEarly);
}

// The last record keeps its first 20 bytes, in the first block and past it:
// a later block reuses the buffer of the first, whose record in the same
// slot must not show through (record 300 lies where record 44 lay).
TEST(SalesFileReader, CompletesARecordCutShortWithZerosAndStopsAtTheEnd) {
  for (const std::size_t held : {std::size_t{3}, std::size_t{300}}) {
    SCOPED_TRACE(held);
    testing::ScratchDirectory directory;
    std::vector<Invoice> records;
    for (std::size_t n = 1; n <= held; ++n) records.push_back(numbered(static_cast<std::uint32_t>(n)));
    std::string bytes = salesFileBytes(static_cast<std::uint16_t>(held + 2), records);
    bytes.resize(bytes.size() - sizeof(Invoice) + 20);
    testing::writeFile(kSalesFileName, bytes);
    const Pass pass = readAll(static_cast<std::uint16_t>(held + 2));
    ASSERT_EQ(pass.records.size(), held);
    std::string expected(sizeof(Invoice), '\0');
    std::memcpy(expected.data(), &records.back(), 20);
    EXPECT_EQ(bytesOf(pass.records.back()), expected);
    EXPECT_TRUE(pass.cutShort);
    EXPECT_EQ(pass.lastBytes, 20u);
    EXPECT_TRUE(pass.endedEarly);
  }
}

TEST(SalesFile, ReadInvoiceRecordLeavesTheInvoiceWhenNothingIsThere) {
  testing::ScratchDirectory directory;
  const std::vector<Invoice> records = {numbered(7)};
  // The header counts 2 over one record: record 1 would start at byte 573, exactly where the file
  // ends.
  testing::writeFile(kSalesFileName, salesFileBytes(2, records));
  FileStream sales;
  ASSERT_TRUE(sales.openExisting(kSalesFileName));
  EXPECT_EQ(readInvoiceCount(sales), 2);
  // Holds another number at first, so the 7 below can only come from the file.
  Invoice invoice = numbered(99);
  // The packed record's fields are read by value: they may not be bound to references.
  EXPECT_TRUE(readInvoiceRecord(sales, 0, invoice));
  EXPECT_EQ(std::uint32_t{invoice.invoiceNumber}, 7u);
  EXPECT_FALSE(readInvoiceRecord(sales, 1, invoice)) << "record 1 lies behind the end of the file";
  EXPECT_EQ(std::uint32_t{invoice.invoiceNumber}, 7u);
}

TEST(SalesFile, WrittenFileHoldsTheCountAndTheRecordsAndIsNeverTruncated) {
  testing::ScratchDirectory directory;
  // Longer than the 6 + 2 * 567 = 1,140 bytes written over it, so a truncation would show in the
  // size.
  testing::writeFile(kSalesFileName, std::string(4000, 'x'));
  const std::vector<Invoice> records = {numbered(1), numbered(2)};
  ASSERT_TRUE(writeSalesFile(records));
  const std::string bytes = testing::readFile(kSalesFileName).value_or("");
  EXPECT_EQ(bytes.substr(0, 6 + 2 * sizeof(Invoice)), salesFileBytes(2, records));
  EXPECT_EQ(bytes.size(), 4000u) << "the bytes behind the records stay";
  // One record more than the 16-bit count can hold; the call is refused before the file is opened.
  EXPECT_FALSE(writeSalesFile(std::vector<Invoice>(65536)));
}

// The numbers of the records a reader gives, each with the position the
// reader says it had.
struct Given {
  std::vector<std::uint32_t> numbers;
  std::vector<std::uint32_t> positions;
  bool endedEarly = false;
};

Given readFrom(std::uint16_t invoiceCount, std::uint16_t firstRecord) {
  FileStream sales;
  EXPECT_TRUE(sales.openExisting(kSalesFileName));
  SalesFileReader reader(sales, invoiceCount, firstRecord);
  Given given;
  Invoice invoice{};
  // The position is taken before each next(), because giving a record moves nextPosition() on to
  // the following one.
  for (std::uint32_t position = reader.nextPosition(); reader.next(invoice); position = reader.nextPosition()) {
    given.numbers.push_back(std::uint32_t{invoice.invoiceNumber});  // a copy: the record is packed
    given.positions.push_back(position);
  }
  given.endedEarly = reader.endedEarly();
  return given;
}

// A file of `records` records numbered 1000 on, under a header that counts
// `count` records.
void writeRecords(std::uint16_t count, int records) {
  std::vector<Invoice> invoices;
  for (int i = 0; i < records; ++i) invoices.push_back(numbered(1000 + static_cast<std::uint32_t>(i)));
  testing::writeFile(kSalesFileName, salesFileBytes(count, invoices));
}

// The first records 255 and 256 lie on either side of a block's length, 599 leaves just the last
// record, and 600 and 65535 lie at or behind the count. The count of 10 stops well inside the
// longer file.
TEST(SalesFileReader, GivesTheRecordsFromTheFirstOneOnWithTheirPositions) {
  testing::ScratchDirectory directory;
  writeRecords(600, 600);
  // clang-format off
  struct Case {
    std::uint16_t count;
    std::uint16_t first;
    std::uint32_t expectedFirst;  // the first number given, when any is
    std::size_t expectedRecords;
  } cases[] = {
      {600, 0, 1000, 600}, {600, 1, 1001, 599}, {600, 255, 1255, 345}, {600, 256, 1256, 344},
      {600, 599, 1599, 1}, {600, 600, 0, 0},    {600, 65535, 0, 0},    {10, 4, 1004, 6},
      {0, 0, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.first));
    const Given given = readFrom(c.count, c.first);
    ASSERT_EQ(given.numbers.size(), c.expectedRecords);
    for (std::size_t i = 0; i < given.numbers.size(); ++i) {
      EXPECT_EQ(given.numbers[i], c.expectedFirst + i);
      EXPECT_EQ(given.positions[i], c.first + i);
    }
    // Holds for the empty passes too: a first record at or behind the count wants nothing, so
    // nothing is missing.
    EXPECT_FALSE(given.endedEarly);
  }
}

TEST(SalesFileReader, FileEndingBeforeTheCountEndsEarlyFromAnyFirstRecord) {
  testing::ScratchDirectory directory;
  // The last record is cut short before its number: it is given, completed
  // with zeros.
  std::string bytes = salesFileBytes(600, std::vector<Invoice>{numbered(7), numbered(8), numbered(9)});
  // The cut falls at offset 263, right before the number, so the third record gives 0 and not 9.
  bytes.resize(bytes.size() - sizeof(Invoice) + offsetof(Invoice, invoiceNumber));
  testing::writeFile(kSalesFileName, bytes);
  const Given fromOne = readFrom(600, 1);
  EXPECT_EQ(fromOne.numbers, (std::vector<std::uint32_t>{8, 0}));
  EXPECT_TRUE(fromOne.endedEarly);
  // Record 5 would start at byte 2,841, far behind the file's 1,403 bytes.
  const Given behind = readFrom(600, 5);
  EXPECT_TRUE(behind.numbers.empty());
  EXPECT_TRUE(behind.endedEarly);
  EXPECT_FALSE(readFrom(2, 1).endedEarly) << "record 1 is whole";
}

// Records taken a block at a time, in blocks of the size asked: each time
// the rest of the block the reader holds, also after a record taken alone;
// the last completed with zeros where the file ends inside it.
TEST(SalesFileReader, GivesTheRestOfItsBlockAtATimeInBlocksOfTheSizeAsked) {
  testing::ScratchDirectory directory;
  std::vector<Invoice> invoices;
  for (std::uint32_t i = 0; i < 9; ++i) invoices.push_back(numbered(1000 + i));
  std::string bytes = salesFileBytes(9, invoices);
  bytes.resize(bytes.size() - sizeof(Invoice) + 20);  // record 8 keeps 20 bytes, not its number
  testing::writeFile(kSalesFileName, bytes);
  FileStream sales;
  ASSERT_TRUE(sales.openExisting(kSalesFileName));
  SalesFileReader reader(sales, 9, 1, 3);
  ASSERT_NE(reader.nextRecord(), nullptr);
  std::vector<std::vector<std::uint32_t>> blocks;
  std::vector<std::uint32_t> positions;
  for (std::span<const Invoice> block = reader.nextRecords(); !block.empty(); block = reader.nextRecords()) {
    blocks.emplace_back();
    for (const Invoice& invoice : block) blocks.back().push_back(std::uint32_t{invoice.invoiceNumber});  // packed
    positions.push_back(reader.nextPosition());
  }
  const std::vector<std::vector<std::uint32_t>> expected = {{1002, 1003}, {1004, 1005, 1006}, {1007, 0}};
  EXPECT_EQ(blocks, expected);
  EXPECT_EQ(positions, (std::vector<std::uint32_t>{4, 7, 9}));
  EXPECT_TRUE(reader.lastWasCutShort());
  EXPECT_EQ(reader.lastRecordBytes(), 20u);
  EXPECT_FALSE(reader.endedEarly());
  EXPECT_EQ(reader.nextRecord(), nullptr);
}

// The counted records a file holds: the whole ones and one cut short, never
// more than the count, and none of a stream that is not open.
TEST(SalesFile, CountedRecordsHeldAreThoseTheFileReachesUpToTheCount) {
  struct Case {
    std::uint16_t count;
    std::size_t records;  // whole records written
    std::size_t extra;    // bytes of one more record
    std::uint16_t held;
  } cases[] = {
      {320, 5, 0, 5}, {320, 5, 1, 6}, {5, 5, 0, 5}, {5, 8, 0, 5}, {0, 3, 0, 0}, {3, 0, 0, 0}, {3, 0, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " over " + std::to_string(c.records) + " + " + std::to_string(c.extra));
    testing::ScratchDirectory directory;
    std::string bytes = salesFileBytes(c.count, std::vector<Invoice>(c.records + 1, numbered(1)));
    bytes.resize(bytes.size() - sizeof(Invoice) + c.extra);
    testing::writeFile(kSalesFileName, bytes);
    FileStream sales;
    ASSERT_TRUE(sales.openExisting(kSalesFileName));
    EXPECT_EQ(countedRecordsHeld(sales, c.count), c.held);
  }
  testing::ScratchDirectory directory;
  FileStream none;
  EXPECT_FALSE(none.openExisting(kSalesFileName));
  EXPECT_EQ(countedRecordsHeld(none, 5), 0);
}

}  // namespace
}  // namespace tesselink
