// The block reader of the passes over a whole store, from any first record.
#include "sales/sales_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/store_files.h"

namespace tesselink {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

Invoice numbered(std::uint32_t number) {
  Invoice invoice{};
  invoice.invoiceNumber = number;
  return invoice;
}

// The numbers of the records a reader gives, each with the position the
// reader says it had.
struct Given {
  std::vector<std::uint32_t> numbers;
  std::vector<std::uint32_t> positions;
  bool endedEarly = false;
};

Given readAll(std::uint16_t invoiceCount, std::uint16_t firstRecord) {
  FileStream sales;
  EXPECT_TRUE(sales.openExisting(kSalesFileName));
  SalesFileReader reader(sales, invoiceCount, firstRecord);
  Given given;
  Invoice invoice{};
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
  writeFile(kSalesFileName, salesFileBytes(count, invoices));
}

TEST(SalesFileReader, GivesTheRecordsFromTheFirstOneOnWithTheirPositions) {
  ScratchDirectory directory;
  writeRecords(600, 600);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.first));
    const Given given = readAll(c.count, c.first);
    ASSERT_EQ(given.numbers.size(), c.expectedRecords);
    for (std::size_t i = 0; i < given.numbers.size(); ++i) {
      EXPECT_EQ(given.numbers[i], c.expectedFirst + i);
      EXPECT_EQ(given.positions[i], c.first + i);
    }
    EXPECT_FALSE(given.endedEarly);
  }
}

TEST(SalesFileReader, FileEndingBeforeTheCountEndsEarlyFromAnyFirstRecord) {
  ScratchDirectory directory;
  // The last record is cut short before its number: it is given, completed
  // with zeros.
  std::string bytes = salesFileBytes(600, std::vector<Invoice>{numbered(7), numbered(8), numbered(9)});
  bytes.resize(bytes.size() - sizeof(Invoice) + offsetof(Invoice, invoiceNumber));
  writeFile(kSalesFileName, bytes);
  const Given fromOne = readAll(600, 1);
  EXPECT_EQ(fromOne.numbers, (std::vector<std::uint32_t>{8, 0}));
  EXPECT_TRUE(fromOne.endedEarly);
  const Given behind = readAll(600, 5);
  EXPECT_TRUE(behind.numbers.empty());
  EXPECT_TRUE(behind.endedEarly);
  EXPECT_FALSE(readAll(2, 1).endedEarly) << "record 1 is whole";
}

}  // namespace
}  // namespace tesselink
