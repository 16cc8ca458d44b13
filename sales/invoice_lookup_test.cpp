#include "sales/invoice_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sales/sales_file.h"
#include "testing/file_bytes.h"
#include "testing/scratch_directory.h"

namespace tesselink {
namespace {

Invoice numbered(std::uint32_t number, std::uint16_t lines = 0) {
  Invoice invoice{};
  invoice.invoiceNumber = number;
  invoice.lineCount = lines;
  return invoice;
}

TEST(FindInvoiceNumber, GivesTheFirstRecordThatHoldsTheNumberWithinTheCountAndTheFile) {
  testing::ScratchDirectory directory;
  // Five records, 10002 twice; the header counts only four of them.
  const std::vector<Invoice> records = {numbered(10001), numbered(10002, 1), numbered(0), numbered(10002, 2),
                                        numbered(10005)};
  std::string bytes = salesFileBytes(4, records);
  testing::writeFile(kSalesFileName, bytes);
  struct Case {
    std::uint32_t number;
    std::optional<std::uint16_t> position;
  };
  const Case cases[] = {{10001, 0}, {10002, 1}, {0, 2}, {10005, std::nullopt}, {99, std::nullopt}};
  for (const Case& c : cases) {
    FileStream sales;
    ASSERT_TRUE(sales.openExisting(kSalesFileName));
    Invoice found{};
    EXPECT_EQ(findInvoiceNumber(sales, 4, c.number, &found), c.position) << c.number;
    if (c.position) {
      // Copied out first: the record's fields are packed.
      const std::uint32_t number = found.invoiceNumber;
      const std::uint16_t lines = found.lineCount;
      EXPECT_EQ(number, c.number);
      EXPECT_EQ(lines, *c.position == 1 ? 1 : 0) << "the first of the two";
    }
  }
  // A count beyond the file, whose last record is cut short: that record
  // counts, those behind the end are absent.
  bytes.resize(bytes.size() - 100);
  testing::writeFile(kSalesFileName, bytes);
  FileStream sales;
  ASSERT_TRUE(sales.openExisting(kSalesFileName));
  EXPECT_EQ(findInvoiceNumber(sales, 9, 10005), std::optional<std::uint16_t>(4));
  ASSERT_TRUE(sales.openExisting(kSalesFileName));
  EXPECT_EQ(findInvoiceNumber(sales, 9, 99), std::nullopt);
}

}  // namespace
}  // namespace tesselink
