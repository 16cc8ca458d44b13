#include "sales/sales_file.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/text_field.h"
#include "testing/store_files.h"

namespace tesselink {
namespace {

using testing::bytesOf;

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
  bool cutShort = false;  // the last record given was completed with zeros
  std::size_t lastBytes = 0;  // the bytes of it the file held
  bool endedEarly = false;
};

Pass readAll(std::uint16_t count) {
  FileStream sales;
  EXPECT_TRUE(sales.openExisting(kSalesFileName));
  SalesFileReader reader(sales, count);
  Pass pass;
  Invoice invoice{};
  while (reader.next(invoice)) pass.records.push_back(invoice);
  EXPECT_EQ(reader.recordsRead(), pass.records.size());
  pass.cutShort = reader.lastWasCutShort();
  pass.lastBytes = reader.lastRecordBytes();
  pass.endedEarly = reader.endedEarly();
  return pass;
}

TEST(SalesFileReader, GivesTheCountedRecordsAcrossBlocks) {
  testing::ScratchDirectory directory;
  std::vector<Invoice> records;
  const int count = static_cast<int>(SalesFileReader::kRecordsPerRead) * 2 + 7;
  for (int n = 0; n < count + 3; ++n) records.push_back(numbered(static_cast<std::uint32_t>(n)));
  // Three records more than the count: never read.
  testing::writeFile(kSalesFileName, salesFileBytes(static_cast<std::uint16_t>(count), records));
  const Pass pass = readAll(static_cast<std::uint16_t>(count));
  ASSERT_EQ(pass.records.size(), static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) EXPECT_EQ(bytesOf(pass.records[n]), bytesOf(records[n])) << n;
  EXPECT_FALSE(pass.cutShort);
  EXPECT_EQ(pass.lastBytes, sizeof(Invoice));
  EXPECT_FALSE(pass.endedEarly);
}

TEST(SalesFileReader, CompletesARecordCutShortWithZerosAndStopsAtTheEnd) {
  testing::ScratchDirectory directory;
  const std::vector<Invoice> records = {numbered(1), numbered(2), numbered(3)};
  std::string bytes = salesFileBytes(5, records);
  bytes.resize(bytes.size() - sizeof(Invoice) + 20);  // record 2 keeps its first 20 bytes
  testing::writeFile(kSalesFileName, bytes);
  const Pass pass = readAll(5);
  ASSERT_EQ(pass.records.size(), 3u);
  std::string expected(sizeof(Invoice), '\0');
  std::memcpy(expected.data(), &records[2], 20);
  EXPECT_EQ(bytesOf(pass.records[2]), expected);
  EXPECT_TRUE(pass.cutShort);
  EXPECT_EQ(pass.lastBytes, 20u);
  EXPECT_TRUE(pass.endedEarly);
}

TEST(SalesFile, ReadInvoiceRecordLeavesTheInvoiceWhenNothingIsThere) {
  testing::ScratchDirectory directory;
  const std::vector<Invoice> records = {numbered(7)};
  testing::writeFile(kSalesFileName, salesFileBytes(2, records));
  FileStream sales;
  ASSERT_TRUE(sales.openExisting(kSalesFileName));
  EXPECT_EQ(readInvoiceCount(sales), 2);
  Invoice invoice = numbered(99);
  // The packed record's fields are read by value: they may not be bound to references.
  EXPECT_TRUE(readInvoiceRecord(sales, 0, invoice));
  EXPECT_EQ(std::uint32_t{invoice.invoiceNumber}, 7u);
  EXPECT_FALSE(readInvoiceRecord(sales, 1, invoice)) << "record 1 lies behind the end of the file";
  EXPECT_EQ(std::uint32_t{invoice.invoiceNumber}, 7u);
}

TEST(SalesFile, WrittenFileHoldsTheCountAndTheRecordsAndIsNeverTruncated) {
  testing::ScratchDirectory directory;
  testing::writeFile(kSalesFileName, std::string(4000, 'x'));
  const std::vector<Invoice> records = {numbered(1), numbered(2)};
  ASSERT_TRUE(writeSalesFile(records));
  const std::string bytes = testing::readFile(kSalesFileName).value_or("");
  EXPECT_EQ(bytes.substr(0, 6 + 2 * sizeof(Invoice)), salesFileBytes(2, records));
  EXPECT_EQ(bytes.size(), 4000u) << "the bytes behind the records stay";
  EXPECT_FALSE(writeSalesFile(std::vector<Invoice>(65536)));
}

}  // namespace
}  // namespace tesselink
