/*
 * Builds small stores of sales and category files on disk, runs a pass over them and compares the
 * damage found with expected report lines, layouts and tallies. Most tests write files into a
 * scratch directory and then either take the report from one shared pass or drive the reader loop
 * themselves. In that loop the damage object is made before the first record is read, lines are
 * resolved before the record is noted, and finish comes last, before the report. The program also
 * replaces the global new and delete with counting ones, which the last test switches on around
 * the noting of a record.
 */
#include "sales/store_damage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sales/invoice_lines.h"
#include "store/text_field.h"
#include "testing/category_fixtures.h"

// Every allocation of this test program is counted while `countAllocations`
// is set, so that a test can show a pass allocates nothing per record. The
// replacement new takes its blocks from malloc and delete gives them back
// with free, as the standard allows; GCC 12 sees the two meet where it
// inlines a delete and warns about a mismatch that is none.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
// Both are constant-initialised, so allocations made by static constructors before main already
// find them in a valid state.
std::atomic<bool> countAllocations{false};
std::atomic<std::size_t> allocations{0};
}  // namespace

// Every form of new and delete the program uses is replaced, so that each
// block is given back the way it was taken.
namespace {
// Returns null on failure and leaves it to the calling form whether that becomes an exception. A
// size of 0 is raised to 1 because malloc(0) may return null, which the throwing forms would take
// for exhausted memory.
void* counted(std::size_t size) noexcept {
  if (countAllocations) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* block = counted(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = counted(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace tesselink {
namespace {

using testing::bytesOf;
using testing::makeHeader;
using testing::taggedItem;
using testing::writeFile;

// Each line given is a category number, an item index and a third value. The rest of the record
// stays zero, so a line count raised later exposes lines of category 0, item 0. Payment is by
// check, so a card type matters only where a test changes the flags too. At most kMaxInvoiceLines
// lines may be passed, as nothing here checks the bound.
Invoice invoiceOf(std::uint32_t number, std::vector<InvoiceLine> lines) {
  Invoice invoice{};
  invoice.invoiceNumber = number;
  invoice.paymentFlags = kPayCheck;
  setFieldText(invoice.customerName, "Customer " + std::to_string(number));
  for (const InvoiceLine& line : lines) invoice.lines[invoice.lineCount++] = line;
  return invoice;
}

// Category `number` of `count` items, of which the file holds `bytesOfItems`
// bytes of records (all of them by default).
void writeCategoryFile(std::uint16_t number, std::uint16_t count, std::size_t bytesOfItems = SIZE_MAX) {
  std::string records;
  for (int i = 0; i < count; ++i) records += bytesOf(taggedItem("item " + std::to_string(i)));
  // The header states the full count even when the records are cut, and that mismatch is the
  // damage. With 5 items and 395 + 70 bytes, the file claims five records but holds one and 70
  // bytes of the second. The default SIZE_MAX makes substr keep everything.
  writeFile(categoryFileName(number), bytesOf(makeHeader("c", count)) + records.substr(0, bytesOfItems));
}

// A pass over the store in the current directory as the export makes one;
// `during` runs after the first record is given.
std::vector<std::string> passReport(const std::function<void()>& during = {}) {
  StoreConfig config;
  FileStream sales;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return a report.
  EXPECT_TRUE(sales.openExisting(kSalesFileName));
  const std::uint16_t count = readInvoiceCount(sales);
  CategoryCache categories(config);
  // Made before the loop, so the file size it takes is the one from before `during` can alter the
  // file; finish then has something to compare with.
  SalesPassDamage damage(sales, count, categories);
  SalesFileReader records(sales, count);
  LineItems lineItems;
  Invoice invoice{};
  while (records.next(invoice)) {
    resolveInvoiceLines(invoice, categories, lineItems);
    damage.noteRecord(records, invoice);
    // Runs once, after the first record has been noted and while the reader is still in use, so a
    // change made here falls in the middle of the pass.
    if (during && records.recordsRead() == 1) during();
  }
  damage.finish(sales, records);
  return damageReport(damage.damage());
}

// One row of the table: `what` names the store in failure messages, `make` writes its files, and
// `report` is the complete expected output, empty when nothing should be told.
struct DamagedStore {
  const char* what;
  std::function<void()> make;
  std::vector<std::string> report;
};

TEST(StoreDamage, EachKindOfDamageIsReportedWithItsCountAndWhereItWasFirstMet) {
  const auto sales = [](std::uint16_t count, const std::vector<Invoice>& records, std::size_t cutTo = SIZE_MAX) {
    // `count` goes into the header independently of how many records follow, so the two can
    // disagree. `cutTo` is a length of the whole file, 6 header bytes included: 6 + 2 * 567 + 300
    // leaves two whole records and 300 bytes of a third, enough to hold its invoice number, while
    // 6 + 567 + 100 ends the second record before its number.
    std::string bytes = salesFileBytes(count, records);
    writeFile(kSalesFileName, bytes.substr(0, cutTo));
  };
  const Invoice plain = invoiceOf(101, {{0, 1, 2}});
  // clang-format off
  const DamagedStore stores[] = {
      {"a sound store", [&] { sales(2, {plain, invoiceOf(102, {{0, 3, 1}})}); }, {}},
      {"a record cut short",
       [&] { sales(3, {plain, invoiceOf(102, {}), invoiceOf(103, {{0, 0, 1}})}, 6 + 2 * 567 + 300); },
       {"QZSALES.DAT: 1 record cut short by the end of the file, completed with zeros (first: record 3, invoice 103)"}},
      {"a record cut short before its number",
       [&] { sales(2, {plain, plain}, 6 + 567 + 100); },
       {"QZSALES.DAT: 1 record cut short by the end of the file, completed with zeros (first: record 2)"}},
      {"records missing", [&] { sales(5, {plain, plain, plain}); },
       {"QZSALES.DAT: 2 records of the header's count missing, not read (first: record 4)"}},
      {"a count of 0 over records", [&] { sales(0, {plain, plain, plain}); },
       {"QZSALES.DAT: the header counts 0 invoices over 3 records, none read"}},
      {"a count below the records", [&] { sales(2, {plain, plain, plain, plain}); },
       {"QZSALES.DAT: the header counts 2 invoices over 4 records, 2 not read (first: record 3)"}},
      {"a count below the records and bytes after them, which hold no record",
       [&] { sales(3, {plain, plain, plain, plain}, 6 + 3 * 567 + 20); }, {}},
      {"a header of one byte", [&] { writeFile(kSalesFileName, std::string(1, '\x01')); },
       {"QZSALES.DAT: 1 record of the header's count missing, not read (first: record 1)"}},
      {"line counts above 50",
       [&] {
         // The 50 lines read all name an item that exists, so the line count is the one kind
         // reported.
         Invoice over = invoiceOf(7, {});
         over.lineCount = 999;  // 50 lines of category 0, item 0
         sales(3, {plain, over, over});
       },
       {"2 invoices with a line count above 50, read as 50 (first: record 2, invoice 7)"}},
      {"card types above 4, only on invoices paid by card",
       [&] {
         Invoice card = invoiceOf(8, {});
         card.paymentFlags = kPayCreditCard;
         card.cardType = 5;
         Invoice check = card;
         // Same card type 5, but paid by check. It stands first in the file, so the expected count
         // of 2 and first record 2 show that it was passed over.
         check.paymentFlags = kPayCheck;
         sales(3, {check, card, card});
       },
       {"2 invoices paid by a card type above 4, given no card name (first: record 2, invoice 8)"}},
      {"lines of missing and odd category files",
       [&] {
         ::mkfifo(categoryFileName(8).c_str(), 0666);
         // Invoice 20 names category 7 twice and invoice 21 names 9 again, yet the tally is 2
         // invoices and the list is CAT.007, CAT.009: a kind counts once per invoice and a
         // category is listed once. Category 8 exists as a FIFO, so it falls under the other kind.
         sales(3, {plain, invoiceOf(20, {{7, 0, 1}, {9, 0, 1}, {7, 2, 1}, {8, 0, 1}}), invoiceOf(21, {{9, 4, 1}})});
       },
       {"2 invoices with lines of a missing category file (CAT.007, CAT.009), given an empty item priced 0.00 "
        "(first: record 2, invoice 20)",
        "1 invoice with lines of a category file that is not a regular file (CAT.008), given an empty item priced "
        "0.00 (first: record 2, invoice 20)"}},
      {"items where their file is cut short and beyond their category",
       [&] {
         writeCategoryFile(3, 5, 395 + 70);  // item 0 whole, item 1 cut, items 2 to 4 copies of it
         // Invoice 30 is hit by item 1 and invoice 31 by item 4, giving 2 for the cut file. Item 5
         // of 5 and item 9 of category 0's 4 are both beyond their category, but lie in one
         // invoice, giving 1.
         sales(3, {invoiceOf(30, {{3, 0, 1}, {3, 1, 1}}), invoiceOf(31, {{3, 4, 1}, {3, 5, 1}, {0, 9, 1}}), plain});
       },
       {"2 invoices with items where their category file is cut short (CAT.003), given what is left of them "
        "(first: record 1, invoice 30)",
        "1 invoice with items beyond the end of their category (CAT.003, CAT.000), given an empty item priced "
        "0.00 (first: record 2, invoice 31)"}},
  };
  // clang-format on
  for (const DamagedStore& store : stores) {
    SCOPED_TRACE(store.what);
    // A new directory for each row keeps files of one store, such as the FIFO, out of the next.
    testing::ScratchDirectory directory;
    // Four items cover the highest index the sound lines use, 3. Without this file those lines
    // would add a missing category to the reports.
    writeCategoryFile(0, 4);
    store.make();
    // The whole list is compared, so an unexpected extra line or a different order of kinds fails
    // as well.
    EXPECT_EQ(passReport(), store.report);
  }
}

// The sales file shrinks under the pass, after the first block was read:
// the records behind the new end are missing, and the file changed.
TEST(StoreDamage, FileEndingDuringThePassIsTold) {
  testing::ScratchDirectory directory;
  writeCategoryFile(0, 4);
  // 44 records more than one read takes, so the reader has to go back to the file after it has
  // been shortened.
  const std::vector<Invoice> records(SalesFileReader::kRecordsPerRead + 44, invoiceOf(5, {{0, 1, 1}}));
  writeFile(kSalesFileName, salesFileBytes(static_cast<std::uint16_t>(records.size()), records));
  // The cut falls on a record boundary four records past the first block, so no record is cut
  // short. With 256 records per read, 260 of the 300 remain: 40 are missing, the first of them
  // record 261.
  const std::vector<std::string> report =
      passReport([] { ASSERT_EQ(::truncate(kSalesFileName, 6 + 567 * (SalesFileReader::kRecordsPerRead + 4)), 0); });
  EXPECT_EQ(report, (std::vector<std::string>{
                        "QZSALES.DAT: 40 records of the header's count missing, not read (first: record 261)",
                        "QZSALES.DAT: changed while it was read, so old and new records may be mixed"}));
}

TEST(StoreDamage, LayoutTellsTheRecordsAgainstTheCount) {
  // A row gives a size and a count, then what the layout must answer. For 6 + 3 * 567 + 10 bytes
  // and a count of 2, there are 3 whole records and 10 partial bytes; 2 are given, 1 is beyond the
  // count, and 567 + 10 = 577 bytes lie beyond it. The partial record there is not a counted one,
  // so countedCut is false. With 2 * 567 + 300 bytes and a count of 5, the cut record is among the
  // 3 given and 2 are missing.
  const struct {
    std::uint64_t fileSize;
    std::uint16_t count;
    std::uint64_t whole;
    std::uint32_t partial;
    std::uint32_t given;
    std::uint32_t missing;
    bool countedCut;
    std::uint64_t beyondRecords;
    std::uint64_t beyondBytes;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, false, 0, 0},
      {1, 1, 0, 0, 0, 1, false, 0, 0},
      {6, 0, 0, 0, 0, 0, false, 0, 0},
      {6 + 3 * 567, 3, 3, 0, 3, 0, false, 0, 0},
      {6 + 3 * 567, 5, 3, 0, 3, 2, false, 0, 0},
      {6 + 2 * 567 + 300, 3, 2, 300, 3, 0, true, 0, 0},
      {6 + 2 * 567 + 300, 5, 2, 300, 3, 2, true, 0, 0},
      {6 + 3 * 567 + 10, 2, 3, 10, 2, 0, false, 1, 577},
      {6 + 3 * 567, 0, 3, 0, 0, 0, false, 3, 3 * 567},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileSize) + " bytes, count " + std::to_string(c.count));
    const SalesFileLayout layout = salesFileLayout(c.fileSize, c.count);
    EXPECT_EQ(layout.headerCutShort(), c.fileSize < 6);
    EXPECT_EQ(layout.wholeRecords, c.whole);
    EXPECT_EQ(layout.partialBytes, c.partial);
    EXPECT_EQ(layout.recordsGiven(), c.given);
    EXPECT_EQ(layout.recordsMissing(), c.missing);
    EXPECT_EQ(layout.countedRecordCutShort(), c.countedCut);
    EXPECT_EQ(layout.recordsBeyondCount(), c.beyondRecords);
    EXPECT_EQ(layout.bytesBeyondCount(), c.beyondBytes);
  }
}

// The facts of a file cut short, and of one that did not open.
TEST(StoreDamage, CategoryFactsCountTheItemsAsTheViewerReadsThem) {
  testing::ScratchDirectory directory;
  // A read result left at its defaults, for a file that did not open, with an error of 0 comes out
  // as missing.
  EXPECT_EQ(categoryFacts(CategoryFileRead{}, 0, "CAT.000").state, StoreFileState::kMissing);
  CategoryFileRead cut{true, 352 + 395 + 70, 352 + 395 + 70, 250};
  // The item count is the 100 passed in, while the 250 from the read is kept apart as the stored
  // count. Of the 817 bytes, 465 follow the 352-byte header: one whole item of 395 and 70 bytes
  // over.
  const CategoryFacts facts = categoryFacts(cut, 100, "CAT.000");
  EXPECT_EQ(facts.state, StoreFileState::kRead);
  EXPECT_EQ(facts.itemCount, 100);
  EXPECT_EQ(facts.wholeItems, 1);
  EXPECT_EQ(facts.storedItemCount, 250);
  EXPECT_TRUE(facts.cutShort());
  EXPECT_FALSE(facts.headerCutShort());
}

// The export's loop may note every record: after the first records, which
// meet each category once, noting allocates nothing.
TEST(StoreDamage, NotingARecordAllocatesNothing) {
  testing::ScratchDirectory directory;
  writeCategoryFile(0, 4);
  writeCategoryFile(3, 5, 395 + 70);
  std::vector<Invoice> records;
  for (int n = 0; n < 600; ++n) {
    Invoice invoice = invoiceOf(static_cast<std::uint32_t>(n), {});
    // Fills every line with a mix of categories 7 (no file), 3 (cut short) and 0 (sound, 4 items),
    // with item indexes 0 to 5. Apart from the number the records are alike, so the first one
    // already meets every category and line kind that the later ones show.
    for (int i = 0; i < kMaxInvoiceLines; ++i) {
      invoice.lines[i] = {static_cast<std::uint16_t>(i % 4 == 0   ? 7
                                                     : i % 4 == 1 ? 3
                                                                  : 0),
                          static_cast<std::uint16_t>(i % 6), 1};
    }
    // Above 50, and the card type below is above 4, so the invoice kinds are exercised along with
    // the line kinds.
    invoice.lineCount = 60;
    invoice.paymentFlags = kPayCreditCard;
    invoice.cardType = 9;
    records.push_back(invoice);
  }
  writeFile(kSalesFileName, salesFileBytes(600, records));
  StoreConfig config;
  FileStream sales;
  ASSERT_TRUE(sales.openExisting(kSalesFileName));
  CategoryCache categories(config);
  SalesPassDamage damage(sales, 600, categories);
  SalesFileReader reader(sales, 600);
  LineItems lineItems;
  Invoice invoice{};
  std::size_t noted = 0;
  while (reader.next(invoice)) {
    resolveInvoiceLines(invoice, categories, lineItems);
    // The first record is left out because listing a newly met category may allocate. Counting is
    // on for noteRecord alone, so what the reader or the line resolving allocates does not enter
    // the result.
    if (reader.recordsRead() > 1) countAllocations = true;
    damage.noteRecord(reader, invoice);
    countAllocations = false;
    ++noted;
  }
  // Guards the next check, since a loop that ended early would also show no allocations.
  EXPECT_EQ(noted, 600u);
  EXPECT_EQ(allocations.load(), 0u);
  // One per invoice, although several lines of each record lie beyond their category.
  EXPECT_EQ(damage.damage().tally(DamageKind::kItemBeyondCategory).count, 600u);
  EXPECT_EQ(damage.damage().tally(DamageKind::kCategoryMissing).categories, std::vector<std::uint16_t>{7});
}

}  // namespace
}  // namespace tesselink
