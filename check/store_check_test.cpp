/*
 * Runs checkStore on small stores written file by file into a scratch directory and compares its
 * findings, word for word and in order, with the expected lines. Most tests are tables of
 * StoreCase: expectFindings enters a fresh directory, lets the case write its files, then has
 * runCheck gather the findings as text. The fixtures write by bare file name, so the scratch
 * directory must exist before a store is written. Most cases start from the sound store of
 * writeStore and damage one thing, so an extra finding fails a case just as a missing one does.
 * The last tests cover how the check runs: its file opens, links, odd files, a refusing sink and
 * the progress line.
 */
#include "check/store_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/text_field.h"
#include "testing/category_fixtures.h"
#include "testing/scattered_store.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::addLine;
using testing::bytesOf;
using testing::cents;
using testing::item;
using testing::salesFile;
using testing::ScratchDirectory;
using testing::writeCategory;
using testing::writeFile;
using testing::writeSettings;

// What a check of the store in the current directory found: each finding
// as its text line, without the line end, and the summary.
struct CheckRun {
  // Kept in the order the sink received them, because the comparisons below also test that order.
  std::vector<std::string> findings;
  // Keeps its default value when checkStore fails; runCheck has then already recorded a test
  // failure.
  CheckSummary summary;
  std::string summaryText;
};

// Turns each finding into text inside the sink and renders the summary afterwards. A check that
// fails is a test failure here, so a test that expects a failure has to call checkStore itself, as
// StopsWhenItsOutputFails does.
CheckRun runCheck() {
  CheckRun run;
  const Result<CheckSummary> summary = checkStore([&](const Finding& finding) {
    std::string line;
    appendFindingText(line, finding);
    // appendFindingText ends the line with a line end; dropping it lets the expected texts be
    // written without one.
    line.pop_back();
    run.findings.push_back(line);
    // False would stop the check after this finding, and runCheck must collect them all.
    return true;
  });
  // EXPECT rather than ASSERT, since ASSERT needs a function that returns void and this one
  // returns a CheckRun.
  EXPECT_TRUE(summary.isOk());
  if (summary) run.summary = *summary;
  appendSummaryText(run.summaryText, run.summary);
  return run;
}

// The prices of CAT.000 of the sound store, in cents.
constexpr std::int64_t kPrices[] = {1000, 250, 2299, 1599};

// A sale to New York, where the store does not tax, paid by check, its
// total the sum of its lines of CAT.000.
Invoice sale(std::uint32_t number, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& lines) {
  // The state NY differs from the home state PA of the settings, so no tax is added and the plain
  // sum below is the right total.
  Invoice invoice = testing::customerInvoice(number, "Ana Lima", "NY");
  invoice.paymentFlags = kPayCheck;
  std::int64_t total = 0;
  for (const auto& [itemIndex, quantity] : lines) {
    addLine(invoice, 0, itemIndex, quantity);
    // kPrices has four entries, so a sale may name only item indexes 0 to 3; tests that need a
    // line beyond them, or of another category, add it with addLine afterwards. For {{0, 1}, {1,
    // 3}} the sum is 1000 + 3 * 250 = 1750 cents, that is 17.50.
    total += kPrices[itemIndex] * quantity;
  }
  invoice.total = cents(total);
  return invoice;
}

// QZ.CNF (home state PA, tax 0.06, five card names), CAT.000 of four items,
// and `invoices` in QZSALES.DAT.
void writeStore(const std::vector<Invoice>& invoices) {
  // The tax rate and home state written here are what the total checks rest on: an invoice of
  // state PA is taxed 6 percent, the sales to NY are not.
  writeSettings(testing::storeSettings());
  // The order must match kPrices, as sale() looks up a price by the same index that the invoice
  // line stores.
  writeCategory(0, {item("Claw hammer", kPrices[0]), item("Paint brush", kPrices[1]), item("Garden hose", kPrices[2]),
                    item("Rake", kPrices[3])});
  // Writes the whole sales file, so a case may call writeStore({}) for the other files and then
  // put its own QZSALES.DAT in place.
  testing::writeSales(invoices);
}

// Both sales name items of CAT.000, which keeps the category-unused notice away from the cases
// built on them. The totals are 17.50 and 2 * 22.99 = 45.98.
const std::vector<Invoice> kSoundSales = {sale(101, {{0, 1}, {1, 3}}), sale(102, {{2, 2}})};

// A category file whose header counts `count` items and which holds the
// first `bytes` bytes of their records.
void writeCutCategory(std::uint16_t number, std::uint16_t count, std::size_t bytes) {
  // All records are built first and then cut, so the header goes on counting items that the file
  // no longer holds. A record takes 395 bytes: a count of 5 with 395 + 70 bytes leaves item 0
  // whole and 70 bytes of item 1. Item i is priced 100 + i cents, so a test can tell from a price
  // which record it came from.
  std::string records;
  for (int i = 0; i < count; ++i) records += bytesOf(item("Item " + std::to_string(i), 100 + i));
  writeFile(categoryFileName(number), bytesOf(testing::makeHeader("Cut", count)) + records.substr(0, bytes));
}

// One store to write and what the check must say of it. The findings are the full list in order;
// aboveNotice is true when at least one of them is a warning or an error, and false for notices
// alone or no findings.
struct StoreCase {
  const char* what;
  std::function<void()> make;
  std::vector<std::string> findings;
  bool aboveNotice;
};

// Each case gets its own directory, so no file of one case can reach the next. The summary's own
// count is compared with the number of findings handed over, which catches a finding that is
// counted but not passed on, or the reverse.
void expectFindings(const StoreCase& store) {
  SCOPED_TRACE(store.what);
  ScratchDirectory directory;
  // A fatal assertion inside make leaves only that lambda; the check below still runs on whatever
  // was written by then, so further mismatches may follow the first failure.
  store.make();
  const CheckRun run = runCheck();
  EXPECT_EQ(run.findings, store.findings);
  EXPECT_EQ(run.summary.findings(), run.findings.size());
  EXPECT_EQ(run.summary.aboveNotice(), store.aboveNotice);
}

// The baseline for the other cases: if the sound store gave a finding of its own, it would turn up
// in nearly every expected list. It also fixes the summary's wording for no findings and its
// singular for one category file.
TEST(StoreCheck, SoundStoreHasNoFindings) {
  ScratchDirectory directory;
  writeStore(kSoundSales);
  const CheckRun run = runCheck();
  EXPECT_EQ(run.findings, std::vector<std::string>{});
  EXPECT_EQ(run.summaryText, "2 invoices, 1 category file: no findings\n");
}

// Damage to the sales file's size, count and numbering. The arithmetic in the expected texts rests
// on a 6-byte header and records of 567 bytes.
TEST(StoreCheck, SalesFileAsAWhole) {
  const Invoice one = kSoundSales[0];
  const StoreCase cases[] = {
      {"no sales file",
       [] {
         // CAT.000 is left in place although no invoice can name it. The expected list has no
         // category-unused line: that notice is absent when the sales file could not be read, but
         // present when it was read and held no invoices.
         writeStore({});
         std::filesystem::remove(kSalesFileName);
       },
       {"QZSALES.DAT: error: sales-file-missing: there is no QZSALES.DAT: there are no invoices"},
       true},
      {"a FIFO for the sales file",
       [] {
         writeStore({});
         std::filesystem::remove(kSalesFileName);
         ASSERT_EQ(::mkfifo(kSalesFileName, 0666), 0);
       },
       {"QZSALES.DAT: error: sales-file-not-regular: it is not a regular file and is not read: there are no invoices"},
       true},
      {"an empty sales file",
       [] {
         // Unlike the missing file, an empty one counts as read: its header is taken as zeros,
         // which gives a count of 0, and the category is then reported as unused.
         writeStore({});
         writeFile(kSalesFileName, "");
       },
       {"QZSALES.DAT: warning: sales-header-cut-short: the file holds 0 bytes, less than its 6-byte header; the "
        "invoice count reads as 0",
        "QZSALES.DAT: notice: no-invoices: the header counts no invoices: the screen shows its labels with empty "
        "values",
        "CAT.000: notice: category-unused: no invoice names this category"},
       true},
      {"a count of 0 over records",
       [&] {
         writeStore({});
         // After the header come 2 * 567 + 3 = 1137 bytes, hence two whole records and a rest of
         // three bytes. The records are not read as invoices, so CAT.000 counts as unused although
         // both of them name it.
         writeFile(kSalesFileName, salesFile(0, {one, one}) + "xyz");
       },
       {"QZSALES.DAT:1: error: count-zero-over-records: the header counts no invoices, but the file holds 1137 bytes "
        "of records after it (2 whole records); none is shown",
        "CAT.000: notice: category-unused: no invoice names this category"},
       true},
      {"records missing",
       [&] {
         writeStore({});
         // Three records under a count of 5: the finding stands at position 4, the first record
         // that is missing, and names the range 4 to 5. The second invoice has no lines, which
         // shows that the records before the end are still checked one by one.
         writeFile(kSalesFileName, salesFile(5, {one, sale(102, {}), sale(103, {{3, 1}})}));
       },
       {"QZSALES.DAT:2: notice: no-lines: invoice 102: the invoice has no lines",
        "QZSALES.DAT:4: error: records-missing: the header counts 5 invoices, but the file ends after 3 records: "
        "records 4 to 5 are missing"},
       true},
      {"records beyond the count",
       [&] {
         writeStore({});
         // Two uncounted records and the tail make 2 * 567 + 4 = 1138 bytes. All three records
         // carry the number 101, yet no reused number is expected, because only the counted record
         // takes part in that comparison.
         writeFile(kSalesFileName, salesFile(1, {one, one, one}) + "tail");
       },
       {"QZSALES.DAT:2: warning: records-beyond-count: the file holds 1138 bytes after the 1 record its header counts "
        "(2 whole records); they are never shown"},
       true},
      {"bytes after the last record",
       [&] {
         writeStore({});
         // Less than one whole record follows, so this is only a notice; with whole records after
         // the count, as in the case above, it is a warning.
         writeFile(kSalesFileName, salesFile(1, {one}) + "tail");
       },
       {"QZSALES.DAT: notice: bytes-after-records: the file holds 4 bytes after its last counted record; they are "
        "never read"},
       false},
      {"a record cut short after its lines began",
       [&] {
         writeStore({});
         // The cut leaves 280 of the second record's 567 bytes, so 567 - 280 = 287 read as zeros.
         // What remains still holds the invoice number, so the finding can name invoice 102.
         writeFile(kSalesFileName, salesFile(2, {one, sale(102, {{2, 2}})}).substr(0, 6 + 567 + 280));
       },
       {"QZSALES.DAT:2: error: record-cut-short: invoice 102: the file ends 280 bytes into this record; its other "
        "287 bytes read as zeros"},
       true},
      {"a record cut short before its number",
       [&] {
         writeStore({});
         // With only 100 bytes left, 467 read as zeros and the number is among them, so the
         // findings name the record by position alone. The zeroed payment byte and line count then
         // give findings of their own.
         writeFile(kSalesFileName, salesFile(2, {one, one}).substr(0, 6 + 567 + 100));
       },
       {"QZSALES.DAT:2: error: record-cut-short: the file ends 100 bytes into this record; its other 467 bytes read "
        "as zeros",
        "QZSALES.DAT:2: warning: no-payment: no payment method is set (payment byte 0x00); Payment: shows nothing",
        "QZSALES.DAT:2: notice: no-lines: the invoice has no lines"},
       true},
      {"an invoice number used three times",
       [] {
         // One finding for each reused number, placed at the first record that has it and listing
         // the positions of all of them, rather than one for each repeat.
         writeStore({sale(7, {{0, 1}}), sale(8, {{0, 1}}), sale(7, {{0, 1}}), sale(7, {{1, 1}})});
       },
       {"QZSALES.DAT:1: notice: invoice-number-reused: invoice 7: the invoice number is used by 3 records: 1, 3 "
        "and 4"},
       false},
      {"an invoice number used twice",
       [] {
         writeStore({sale(7, {{0, 1}}), sale(8, {{0, 1}}), sale(7, {{1, 1}})});
       },
       {"QZSALES.DAT:1: notice: invoice-number-reused: invoice 7: the invoice number is used by 2 records: 1 and 3"},
       false},
  };
  for (const StoreCase& store : cases) expectFindings(store);
}

// Findings about single records: their counts, dates, texts, payments, lines and totals. Within a
// record the expected order is fixed too, as the case with eight lines shows.
TEST(StoreCheck, EachInvoiceRecord) {
  const StoreCase cases[] = {
      {"a line count above 50",
       [] {
         Invoice over = sale(101, {{0, 1}});
         // Only 50 lines fit a record, so the count is held to 50. The zeroed lines add nothing to
         // the subtotal, so the stored 10.00 still agrees and no total-differs is expected.
         over.lineCount = 60;  // lines 2 to 50 are zero bytes: item 0 of CAT.000, quantity 0
         writeStore({over});
       },
       {"QZSALES.DAT:1: warning: line-count-over-50: invoice 101: its line count 60 is read as 50",
        "QZSALES.DAT:1: notice: quantity-zero: invoice 101: lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, "
        "17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, "
        "44, 45, 46, 47, 48, 49 and 50 order a quantity of 0"},
       true},
      {"dates",
       [] {
         Invoice impossible = sale(101, {{0, 1}});
         impossible.date.month = 2;
         impossible.date.day = 30;
         Invoice early = sale(102, {{0, 1}});
         // The screen shows the year as an unsigned 32-bit number: 4294967296 - 44 = 4294967252.
         // The date gets negative-year and no invalid-date besides.
         early.date.year = -44;
         writeStore({impossible, early});
       },
       {"QZSALES.DAT:1: warning: invalid-date: invoice 101: the date 2/30/1993 (month/day/year, as the screen shows "
        "it) is not a valid date",
        "QZSALES.DAT:2: warning: negative-year: invoice 102: the year -44 shows as 12/5/4294967252 on the screen"},
       true},
      {"texts without their NUL",
       [] {
         Invoice full = sale(101, {{0, 1}});
         // Filling the whole field leaves no room for the ending NUL. The lengths in the expected
         // texts, 68, 11 and 30, are the sizes of these arrays.
         std::memset(full.customerName, 'N', sizeof full.customerName);
         std::memset(full.zip, '9', sizeof full.zip);
         std::memset(full.cardNumber, '4', sizeof full.cardNumber);  // not read: paid by check
         Invoice card = sale(102, {{0, 1}});
         card.paymentFlags = kPayCreditCard;
         std::memset(card.cardNumber, '4', sizeof card.cardNumber);
         writeStore({full, card});
       },
       {"QZSALES.DAT:1: warning: text-without-nul: invoice 101: the customer's name fills its 68 bytes with no NUL to "
        "end it; it is read as all 68",
        "QZSALES.DAT:1: warning: text-without-nul: invoice 101: the zip code fills its 11 bytes with no NUL to end it; "
        "it is read as all 11",
        "QZSALES.DAT:2: warning: text-without-nul: invoice 102: the card number fills its 30 bytes with no NUL to end "
        "it; it is read as all 30"},
       true},
      {"payments and card types",
       [] {
         Invoice none = sale(101, {{0, 1}});
         // None of the known methods is set although the byte is not zero; the finding prints the
         // byte so that the stray bits can be seen.
         none.paymentFlags = 0xE0;  // bits 5 to 7 name no method
         Invoice two = sale(102, {{0, 1}});
         two.paymentFlags = kPayCheck | kPayCreditCard;
         Invoice card = sale(103, {{0, 1}});
         card.paymentFlags = kPayCreditCard;
         // The settings hold five card names, types 0 to 4, so 5 is the first type past them.
         card.cardType = 5;
         Invoice left = sale(104, {{0, 1}});
         left.cardType = 9;  // left from an earlier sale: not paid by card
         writeStore({none, two, card, left});
       },
       {"QZSALES.DAT:1: warning: no-payment: invoice 101: no payment method is set (payment byte 0xE0); Payment: "
        "shows nothing",
        "QZSALES.DAT:2: notice: several-payments: invoice 102: the payment byte 0x11 sets 2 methods; the screen shows "
        "Credit Card",
        "QZSALES.DAT:3: warning: card-type-over-4: invoice 103: it is paid by card of type 5, which names no card of "
        "the store (0 to 4); the card name shows empty"},
       true},
      {"lines of missing, odd and cut category files",
       [] {
         writeStore({});
         // writeStore({}) comes first because the settings and CAT.000 must be there; the sales
         // file it writes is replaced at the end of this case.
         writeCutCategory(3, 5, 395 + 70);  // item 0 whole, the file ends inside item 1
         ASSERT_EQ(::mkfifo(categoryFileName(8).c_str(), 0666), 0);
         Invoice invoice = sale(101, {{0, 1}});
         addLine(invoice, 7, 0, 1);
         addLine(invoice, 0, 9, 1);
         addLine(invoice, 3, 1, 1);
         addLine(invoice, 8, 0, 2);
         addLine(invoice, 3, 4, 1);
         addLine(invoice, 7, 1, 1);
         addLine(invoice, 3, 5, 1);
         // The hammer, and items 1 and 4 of CAT.003, each what is left of
         // record 1: its name, and item 0's price behind the file's end.
         invoice.total = cents(1000 + 100 + 100);
         // The total of 12.00 is chosen to agree with the prices shown. If item 1 had its own
         // price of 1.01, or item 4 its 1.04, the check would report total-differs, so the absence
         // of that finding proves which price was used.
         testing::writeSales({invoice});
       },
       {"QZSALES.DAT:1: error: category-missing: invoice 101: lines 2 (CAT.007) and 7 (CAT.007) name a category file "
        "that is missing; they show an empty item priced 0.00",
        "QZSALES.DAT:1: error: category-not-regular: invoice 101: line 5 (CAT.008) names a category file that is not "
        "a regular file; it shows an empty item priced 0.00",
        "QZSALES.DAT:1: error: item-cut-short: invoice 101: lines 4 (CAT.003 item index 1) and 6 (CAT.003 item index "
        "4) name an item whose record its category file cuts short; they show what is left of the record where the "
        "file ends",
        "QZSALES.DAT:1: error: item-beyond-category: invoice 101: lines 3 (CAT.000 item index 9, of 4 items) and 8 "
        "(CAT.003 item index 5, of 5 items) name items beyond the end of the category; they show an empty item priced "
        "0.00",
        "CAT.001: notice: category-gap: CAT.001 to CAT.002 are missing below CAT.003 in the numbering of the category "
        "files",
        "CAT.003:2: error: category-cut-short: the header counts 5 items, but the file ends 70 bytes into item index "
        "1: items at index 1 to 4 show what is left of that record",
        "CAT.004: notice: category-gap: CAT.004 to CAT.007 are missing below CAT.008 in the numbering of the category "
        "files",
        "CAT.008: error: category-file-not-regular: it is not a regular file and is never read; lines that name it "
        "show an empty item priced 0.00"},
       true},
      {"a stored total the screen does not add up to",
       [] {
         Invoice taxed = sale(101, {{0, 1}, {1, 3}});
         setFieldText(taxed.state, "PA");  // 17.50 and 6 percent: 1.05
         taxed.total = cents(1855);
         // Copied from the invoice that adds up, then moved by a single cent, so the pair shows
         // that 18.55 is accepted and 18.56 is not. The new number keeps the two from being
         // reported as a reused one.
         Invoice off = taxed;
         off.invoiceNumber = 102;
         off.total = cents(1856);
         writeStore({taxed, off});
       },
       {"QZSALES.DAT:2: warning: total-differs: invoice 102: the stored total 18.56 differs from the subtotal 17.50 "
        "plus the tax 1.05, 18.55, as the screen shows them"},
       true},
      {"an invoice without lines",
       [] {
         // The second invoice is there to name CAT.000, which would otherwise be reported as
         // unused.
         writeStore({sale(101, {}), sale(102, {{0, 1}})});
       },
       {"QZSALES.DAT:1: notice: no-lines: invoice 101: the invoice has no lines"},
       false},
  };
  for (const StoreCase& store : cases) expectFindings(store);
}

// QZ.CNF's findings. The sales are to New York, which the store does not
// tax whatever its settings, so every total still adds up.
TEST(StoreCheck, TheStoresSettings) {
  // Writes the sound store first and then QZ.CNF once more with the change applied, so each case
  // differs from the sound store in the settings alone.
  const auto settings = [](const std::function<void(StoreConfig&)>& change) {
    writeStore(kSoundSales);
    StoreConfig config = testing::storeSettings();
    change(config);
    writeSettings(config);
  };
  // Builds a decimal from its stored parts. The code holds the power of ten, with 147 standing for
  // 10^0: (-6, 145) is -6 * 10^-2 = -0.06, (15, 146) is 1.5 and (6, 147) is 6.
  const auto rate = [](std::int64_t mantissa, std::uint16_t code) {
    DecimalNumber number;
    number.mantissa = mantissa;
    number.exponentCode = code;
    return number;
  };
  const StoreCase cases[] = {
      {"no QZ.CNF",
       [] {
         writeStore(kSoundSales);
         std::filesystem::remove(kConfigFileName);
       },
       {"QZ.CNF: warning: config-missing: there is no QZ.CNF, so the defaults apply: no home state (only invoices "
        "with an empty state are taxed), a tax rate of 0 and no card names"},
       true},
      {"a FIFO for QZ.CNF",
       [] {
         writeStore(kSoundSales);
         std::filesystem::remove(kConfigFileName);
         ASSERT_EQ(::mkfifo(kConfigFileName, 0666), 0);
       },
       {"QZ.CNF: warning: config-not-regular: it is not a regular file and is not read, so the defaults apply: no "
        "home state (only invoices with an empty state are taxed), a tax rate of 0 and no card names"},
       true},
      {"a record cut short",
       [] {
         writeStore(kSoundSales);
         // The cut falls inside the name of card type 4, so that name is kept in part and
         // everything behind it takes its default. The tax rate becomes 0, which leaves the
         // untaxed sales to NY as they were.
         writeFile(kConfigFileName, bytesOf(testing::storeSettings()).substr(0, 150));
       },
       {"QZ.CNF: warning: config-cut-short: it holds 150 of the record's 300 bytes; behind its end these keep their "
        "defaults: the name of card type 4 (in part), the payment methods and the tax rate"},
       true},
      {"bytes after the record",
       [] {
         writeStore(kSoundSales);
         writeFile(kConfigFileName, bytesOf(testing::storeSettings()) + "tail");
       },
       {"QZ.CNF: notice: config-bytes-after-record: it holds 4 bytes after its 300-byte record; they are never read"},
       false},
      {"a negative tax rate",
       [&] { settings([&](StoreConfig& c) { c.taxRate = rate(-6, 145); }); },
       {"QZ.CNF: warning: tax-rate-negative: the tax rate is -0.06, so taxed invoices show a tax below zero"},
       true},
      {"a tax rate above 1",
       [&] { settings([&](StoreConfig& c) { c.taxRate = rate(6, 147); }); },
       {"QZ.CNF: warning: tax-rate-above-one: the tax rate is 6, more than the whole subtotal (a rate of 6 percent is "
        "stored as 0.06)"},
       true},
      {"a tax rate just above 1",
       [&] { settings([&](StoreConfig& c) { c.taxRate = rate(15, 146); }); },
       {"QZ.CNF: warning: tax-rate-above-one: the tax rate is 1.5, more than the whole subtotal (a rate of 6 percent "
        "is stored as 0.06)"},
       true},
      {"a tax rate of exactly 1", [&] { settings([&](StoreConfig& c) { c.taxRate = rate(1, 147); }); }, {}, false},
      {"an infinite tax rate",
       [&] { settings([&](StoreConfig& c) { c.taxRate = rate(1, kCodeInfinity); }); },
       {"QZ.CNF: warning: tax-rate-not-finite: the tax rate is infinite (inf), so every taxed invoice shows a tax that "
        "is not a number"},
       true},
      {"a tax rate that is no number",
       [&] { settings([&](StoreConfig& c) { c.taxRate = rate(0, 300); }); },
       {"QZ.CNF: warning: tax-rate-not-finite: the tax rate is not a number, so every taxed invoice shows a tax of "
        "nan"},
       true},
      {"an empty home state and a card name without its NUL",
       [&] {
         // The card name is filled for its full 30 bytes so that no NUL is left, while the state
         // is all NULs and so reads as empty. The two findings come in the order of the fields
         // named here.
         settings([](StoreConfig& c) {
           std::memset(c.homeState, 0, sizeof c.homeState);
           std::memset(c.cardNames[2], 'A', kCardNameSize);
         });
       },
       {"QZ.CNF: warning: home-state-empty: the home state is empty, so only invoices with an empty state are taxed",
        "QZ.CNF: warning: text-without-nul: the name of card type 2 fills its 30 bytes with no NUL to end it; it is "
        "read as all 30"},
       true},
  };
  for (const StoreCase& store : cases) expectFindings(store);
}

// Damage to category files and their items. A file that no invoice names is still checked, and its
// category-unused notice comes after its other findings.
TEST(StoreCheck, TheCategoryFilesAndTheirItems) {
  const StoreCase cases[] = {
      {"a header cut short, named by a line",
       [] {
         writeStore({sale(101, {{0, 1}})});
         // 100 bytes cannot hold the 352-byte header, so the count of 2 written in it is not used:
         // the category has 0 items, and even item index 0 lies beyond its end.
         writeFile(categoryFileName(1), bytesOf(testing::makeHeader("c", 2)).substr(0, 100));
         Invoice invoice = sale(102, {});
         addLine(invoice, 1, 0, 1);
         // Invoice 102 was made without lines, so its stored total is 0; the added line shows an
         // empty item priced 0.00 and the total still agrees.
         testing::writeSales({sale(101, {{0, 1}}), invoice});
       },
       {"QZSALES.DAT:2: error: item-beyond-category: invoice 102: line 1 (CAT.001 item index 0, of 0 items) names an "
        "item beyond the end of the category; it shows an empty item priced 0.00",
        "CAT.001: error: category-header-cut-short: the file holds 100 bytes, less than its 352-byte header; it is "
        "read as 0 items"},
       true},
      {"a count above 100 over three items, and bytes after the items",
       [] {
         writeStore(kSoundSales);
         // The count of 250 is first held to 100, and the cut is then measured against that 100.
         // The file ends exactly behind the third record, so the items after it repeat index 2
         // instead of showing part of a record.
         writeCutCategory(1, 250, 3 * 395);
         writeFile(categoryFileName(2), testing::readFile(categoryFileName(0)).value_or("") + "tail");
       },
       {"CAT.001: warning: category-count-over-100: the header counts 250 items; only the first 100 are read",
        "CAT.001:4: error: category-cut-short: the header counts 100 items, but the file holds 3: items at index 3 to "
        "99 show a copy of item index 2",
        "CAT.001: notice: category-unused: no invoice names this category",
        "CAT.002: notice: category-bytes-after-items: the file holds 4 bytes after its 4 items; they are never read",
        "CAT.002: notice: category-unused: no invoice names this category"},
       true},
      {"a file holding none of its items",
       [] {
         writeStore(kSoundSales);
         // With no record at all there is nothing to repeat, so both items show empty.
         writeCutCategory(1, 2, 0);
       },
       {"CAT.001:1: error: category-cut-short: the header counts 2 items, but the file holds 0: items at index 0 to 1 "
        "show an empty item priced 0.00",
        "CAT.001: notice: category-unused: no invoice names this category"},
       true},
      {"prices and names",
       [] {
         writeStore(kSoundSales);
         CatalogItem nan = item("No number", 0);
         nan.price.exponentCode = kCodeNotANumber;
         CatalogItem infinite = item("Endless", 0);
         infinite.price = {-1, kCodeInfinity};
         CatalogItem huge = item("Huge", 0);
         // A price of 31 digits before the point, past the 18 that the finding allows; the
         // screen's text is still given in full.
         huge.price = {1, 177};  // 10^30
         CatalogItem full = item("", 100);
         std::memset(full.name, 'F', sizeof full.name);
         std::memset(full.notes[3], 'n', sizeof full.notes[3]);
         // The last two names mark the limit of the list: 58 characters fit and give no finding,
         // 59 are cut. The name without its NUL counts as 65 characters and is therefore reported
         // as cut as well.
         writeCategory(1, {item("Negative", -250), nan, infinite, huge, full,
                           item("Outdoor motion-sensor floodlight, twin heads, 150 W per lamp", 3895),
                           item("Fifty-eight characters, which is just what the list holds.", 100),
                           item("Fifty-nine characters, that is one past what the list holds", 100)});
       },
       {"CAT.001:1: warning: price-negative: item index 0 has the price -2.50",
        "CAT.001:2: warning: price-not-finite: item index 1 has a price that is not a number; its lines show nan",
        "CAT.001:3: warning: price-not-finite: item index 2 has an infinite price; its lines show -inf",
        "CAT.001:4: warning: amount-too-long: item index 3's price has more than 18 digits; the screen shows "
        "1000000000000000000000000000000.00",
        "CAT.001:5: warning: text-without-nul: item index 4's name fills its 65 bytes with no NUL to end it; it is "
        "read as all 65",
        "CAT.001:5: warning: text-without-nul: item index 4's note line 4 fills its 80 bytes with no NUL to end it; "
        "it is read as all 80",
        "CAT.001:5: notice: name-cut-in-list: item index 4's name of 65 characters is cut to 58 in the invoice "
        "screen's list; the item window and the printout show it whole",
        "CAT.001:6: notice: name-cut-in-list: item index 5's name of 60 characters is cut to 58 in the invoice "
        "screen's list; the item window and the printout show it whole",
        "CAT.001:8: notice: name-cut-in-list: item index 7's name of 59 characters is cut to 58 in the invoice "
        "screen's list; the item window and the printout show it whole",
        "CAT.001: notice: category-unused: no invoice names this category"},
       true},
      {"a gap in the numbering, and a file of another letter case, read and checked as the category",
       [] {
         // This needs a file system that tells letter case apart; on one that does not, writing
         // the empty qz.cnf would replace QZ.CNF. The file cat.004 fills number 4, so only CAT.001
         // to CAT.002 are reported as a gap. Its contents are reported under CAT.004, its name
         // under the spelling found on disk.
         writeStore(kSoundSales);
         writeCategory(3, {item("Lantern", 2150)});
         writeCategory(5, {item("Tent", 11995)});
         writeFile("cat.004", "");
         writeFile("qz.cnf", "");
       },
       {"CAT.001: notice: category-gap: CAT.001 to CAT.002 are missing below CAT.003 in the numbering of the category "
        "files",
        "CAT.003: notice: category-unused: no invoice names this category",
        "CAT.004: error: category-header-cut-short: the file holds 0 bytes, less than its 352-byte header; it is read "
        "as 0 items",
        "CAT.004: notice: category-unused: no invoice names this category",
        "CAT.005: notice: category-unused: no invoice names this category",
        "cat.004: notice: file-name-case: the name differs from CAT.004 only in letter case",
        "qz.cnf: notice: file-name-case: the name differs from QZ.CNF only in letter case; QZ.CNF is there too"},
       true},
  };
  for (const StoreCase& store : cases) expectFindings(store);
  // The summary once more, now with a finding: the unused CAT.001 gives one notice, and two
  // category files take the plural.
  ScratchDirectory directory;
  writeStore(kSoundSales);
  writeCategory(1, {item("Tent", 11995)});
  EXPECT_EQ(runCheck().summaryText, "2 invoices, 2 category files: 1 finding (1 notice)\n");
}

// Root reads every file, so an unreadable one is made for an unprivileged
// user.
TEST(StoreCheck, CategoryFileThatCannotBeOpened) {
  // Returns a bool instead of using ASSERT, which a lambda with a return value cannot contain. The
  // EXPECT prints the differing lists, and the returned comparison hands the outcome to the macro.
  const auto check = [] {
    writeStore({});
    Invoice invoice = sale(101, {{0, 1}});
    addLine(invoice, 1, 0, 1);
    testing::writeSales({invoice});
    // Written while still accessible and closed off afterwards, as mode 0 lets an unprivileged
    // user neither read nor write the file.
    writeCategory(1, {item("Tent", 11995)});
    if (::chmod(categoryFileName(1).c_str(), 0) != 0) return false;
    const CheckRun run = runCheck();
    const std::vector<std::string> expected = {
        "QZSALES.DAT:1: error: category-unreadable: invoice 101: line 2 (CAT.001) names a category file that cannot "
        "be opened; it shows an empty item priced 0.00",
        "CAT.001: error: category-file-unreadable: it cannot be opened; lines that name it show an empty item priced "
        "0.00"};
    EXPECT_EQ(run.findings, expected);
    return run.findings == expected;
  };
  TESSELINK_EXPECT_UNPRIVILEGED(check);
}

// The check is one pass: the directory is listed once and each store file
// opened once, however often the invoices name a category, present or
// missing.
TEST(StoreCheck, ListsTheDirectoryOnceAndOpensEachStoreFileOnce) {
  ScratchDirectory directory;
  testing::writeScatteredStore();
  // Set up after the store is written, so that the opens made by writing it are not counted with
  // those of the check.
  testing::OpenCount opens(directory.path().string());
  ASSERT_TRUE(opens.ok());
  runCheck();
  testing::expectOnePassOverScatteredStore(opens);
}

// A category file that is a link out of the store is read through it, and
// the check names where it leads; a link within the store is no finding.
TEST(StoreCheck, NamesEveryStoreFileThatLinksOutOfTheStore) {
  ScratchDirectory directory;
  const testing::TemporaryDirectory elsewhere;
  writeStore(kSoundSales);
  // rename cannot move a file to another file system, so the scratch and the temporary directory
  // must share one; otherwise this assertion ends the test.
  ASSERT_EQ(::rename(categoryFileName(0).c_str(), (elsewhere.path() / "hardware").c_str()), 0);
  ASSERT_EQ(::symlink((elsewhere.path() / "hardware").c_str(), "cat.000"), 0);
  writeCategory(2, {item("Lantern", 2150)});
  // The target is relative and so resolves in the directory of the link, which keeps it inside the
  // store.
  ASSERT_EQ(::symlink("CAT.002", "CAT.001"), 0);  // within the store
  // The finding gives the resolved path. The temporary directory may itself be reached through a
  // link, so the expected text has to be resolved in the same way.
  const std::string target = std::filesystem::canonical(elsewhere.path() / "hardware").string();
  const std::vector<std::string> findings = runCheck().findings;
  const std::vector<std::string> links = {"cat.000: warning: link-leaves-store: it is a symbolic link to " + target +
                                          ", outside the store's directory; it is read as CAT.000"};
  // Only the link findings are compared as a list, because the store also has unused categories
  // and a name in another letter case. Comparing the whole filtered list shows that CAT.001 gave
  // none.
  std::vector<std::string> found;
  for (const std::string& finding : findings) {
    if (finding.find("link-leaves-store") != std::string::npos) found.push_back(finding);
  }
  EXPECT_EQ(found, links);
  EXPECT_TRUE(std::find(findings.begin(), findings.end(),
                        "cat.000: notice: file-name-case: the name differs from CAT.000 only in letter case") !=
              findings.end());
}

// A store whose files are all odd is checked without waiting on any.
TEST(StoreCheck, NeverWaitsOnAFileThatIsNotRegular) {
  testing::expectWithEveryOddFile({kSalesFileName, kConfigFileName, "CAT.000"}, [] {
    CheckRun run = runCheck();
    // The odd files that are links to devices lead out of the store, which
    // is a finding of its own.
    std::erase_if(run.findings, [](const std::string& finding) {
      return finding.find(": link-leaves-store: ") != std::string::npos;
    });
    // The size is tested first, so the indexing that follows is not reached with fewer than three
    // findings. Exactly three means one finding for each odd file and no more.
    return run.findings.size() == 3 && run.findings[0].starts_with("QZ.CNF: warning: config-not-regular: ") &&
           run.findings[1].starts_with("QZSALES.DAT: error: sales-file-not-regular: ") &&
           run.findings[2].starts_with("CAT.000: error: category-file-not-regular: ");
  });
}

// A sink that refuses stops the check at once: nothing more is handed on.
TEST(StoreCheck, StopsWhenItsOutputFails) {
  ScratchDirectory directory;
  writeStore({sale(101, {}), sale(102, {}), sale(103, {})});
  int taken = 0;
  // Takes the first finding and refuses the second. Each of the three invoices has no lines and
  // would give a notice, so a count of 2 shows that nothing followed the refusal.
  EXPECT_FALSE(checkStore([&](const Finding&) { return ++taken < 2; }).isOk());
  EXPECT_EQ(taken, 2);
}

// The pass over the sales file keeps the progress line up to date once it
// takes more than a second, as the export does.
TEST(StoreCheck, ShowsItsProgressOnTheLineItIsGiven) {
  ScratchDirectory directory;
  // Enough records for several updates of the line: the expected text has one at 192, one at 256
  // and a last one at 300.
  writeStore(std::vector<Invoice>(300, kSoundSales[0]));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  CheckProgress progress;
  progress.fd = fds[1];
  progress.shown = true;
  // Shared, because std::function may copy the lambda; with a counter held by value each copy
  // would count for itself.
  auto ticks = std::make_shared<int>(0);
  // A made-up clock that moves on 400 ms at each reading, so the test does not depend on real
  // time. The expected text fits a reading at the start and one after each 64 records: 0, 400 and
  // 800 ms, then 1200 ms at record 192, the first above a second.
  progress.now = [ticks] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(400 * (*ticks)++)); };
  std::size_t findings = 0;
  // The sink counts and always accepts. Nobody reads the pipe until the check returns, which works
  // because the few short lines fit into its buffer.
  ASSERT_TRUE(checkStore([&](const Finding&) { return ++findings > 0; }, progress).isOk());
  ::close(fds[1]);
  // The write end has to be closed before this loop, since read reports the end of the pipe only
  // when no writer is left; otherwise the loop would wait forever.
  std::string written;
  char chunk[1024];
  for (ssize_t got; (got = ::read(fds[0], chunk, sizeof chunk)) > 0;)
    written.append(chunk, static_cast<std::size_t>(got));
  ::close(fds[0]);
  EXPECT_EQ(written,
            "\rtesselink: checked 192 of 300 invoices\rtesselink: checked 256 of 300 invoices"
            "\rtesselink: checked 300 of 300 invoices\n");
  EXPECT_EQ(findings, 1u) << "the one invoice number, used 300 times";
}

}  // namespace
}  // namespace tesselink
