#include "viewer/viewer.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/headless_backend.h"
#include "store/text_field.h"
#include "testing/category_fixtures.h"
#include "testing/toolkit_test_access.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::bytesOf;
using testing::RecordingLp;
using testing::salesFile;
using testing::ScratchDirectory;
using testing::ViewerRun;
using testing::writeFile;

// An invoice that tells which record it is: its number and customer name.
Invoice taggedInvoice(std::uint32_t number) {
  // Zeroed first, so the invoice has no lines unless a test sets lineCount and fills them in.
  Invoice invoice{};
  invoice.invoiceNumber = number;
  setFieldText(invoice.customerName, "Customer " + std::to_string(number));
  setFieldText(invoice.state, "OR");
  return invoice;
}

std::string salesFileOf(int count) {
  std::vector<Invoice> records;
  // Record i is numbered 1000 + i: index 0 reads as 1000, index 150 as 1150.
  for (int i = 0; i < count; ++i) records.push_back(taggedInvoice(1000 + i));
  return salesFile(static_cast<std::uint16_t>(count), records);
}

// The invoice number as the main window shows it (interior row 0, column 17).
std::string shownNumber(const ScreenBuffer& screen) {
  // The window's border shifts interior positions by one, hence row 1, column 18. Ten cells hold
  // the longest 32-bit number, 4294967295; with no blank after it, find gives npos and substr
  // keeps all ten.
  std::string text = screenText(screen, 1, 18, 10);
  return text.substr(0, text.find(' '));
}

// Read by value: the packed record's fields may not be bound to references.
std::uint32_t shownInvoiceNumber(const Viewer& viewer) { return viewer.currentInvoice().invoiceNumber; }

TEST(SalesFile, MissingFileEndsWithTheMessageAndNoWindow) {
  ScratchDirectory directory;
  ViewerRun run({});
  ::testing::internal::CaptureStderr();
  const Result<Viewer::Ending> ending = run.viewer.run();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "QZSALES.DAT file not found.");
  EXPECT_EQ(ending, Viewer::Ending::kSalesFileMissing);
  EXPECT_EQ(run.toolkit.windowCount(), 0);
  EXPECT_EQ(run.backend.presentCount(), 0) << "nothing may be shown before the message";
  EXPECT_EQ(run.toolkit.screen()[24][79], (Cell{' ', 0x1F}));
  EXPECT_EQ(run.toolkit.cursor().row, 0);
  EXPECT_EQ(run.toolkit.cursor().column, 0);
}

TEST(SalesFile, ReadOnlyFileIsReportedLikeAMissingOne) {
  TESSELINK_EXPECT_UNPRIVILEGED([] {
    writeFile(kSalesFileName, salesFileOf(2));
    if (::chmod(kSalesFileName, 0444) != 0) return false;
    HeadlessBackend backend;
    WindowToolkit toolkit(backend);
    Viewer viewer(toolkit);
    ::testing::internal::CaptureStderr();
    const bool started = viewer.startUp();
    // The message stands, and a line of its own says why and what views it.
    return !started &&
           ::testing::internal::GetCapturedStderr() ==
               std::string(kSalesFileMissingMessage) +
                   "\ntesselink: QZSALES.DAT is there but cannot be written; -r (--read-only) views it.\n" &&
           toolkit.windowCount() == 0;
  });
}

// With kReadable (--read-only) every read takes a file it may only read: the
// settings, the invoice and its line's category, as a writable store gives.
TEST(SalesFile, ReadOnlyStoreIsReadWhenReadingIsEnough) {
  const auto check = [] {
    const StoreConfig settings = testing::storeSettings();
    testing::writeSettings(settings);
    const CatalogItem lamp = testing::item("Lamp", 1250);
    testing::writeCategory(0, {lamp});
    Invoice invoice = taggedInvoice(1000);
    invoice.lineCount = 1;
    // The line leads to the first item of category 0, the lamp written above, so lineItems()[0]
    // must come out equal to it.
    invoice.lines[0] = InvoiceLine{0, 0, 2};
    writeFile(kSalesFileName, salesFile(1, {invoice}));
    // The mode is changed only after all three files are written, since writing them needs the
    // permission taken away here.
    for (const char* name : {kConfigFileName, kSalesFileName, "CAT.000"}) {
      if (::chmod(name, 0444) != 0) return false;
    }
    HeadlessBackend backend;
    WindowToolkit toolkit(backend);
    Viewer viewer(toolkit, StoreAccess::kReadable);
    // startUp alone reads the settings, invoice 0 and the item of its line, so no key and no
    // screen are needed.
    return viewer.startUp() && shownInvoiceNumber(viewer) == 1000 &&
           bytesOf(viewer.storeConfig()) == bytesOf(settings) && bytesOf(viewer.lineItems()[0]) == bytesOf(lamp);
  };
  TESSELINK_EXPECT_UNPRIVILEGED(check);
}

TEST(SalesFile, FileThatIsNotRegularIsReportedLikeAMissingOne) {
  testing::expectWithEveryOddFile({kSalesFileName}, [] {
    ViewerRun run({kKeyEsc});
    ::testing::internal::CaptureStderr();
    const Result<Viewer::Ending> ending = run.viewer.run();
    return ::testing::internal::GetCapturedStderr() == kSalesFileMissingMessage &&
           ending == Viewer::Ending::kSalesFileMissing && run.backend.presentCount() == 0;
  });
}

// The configuration and the category file odd at once, under a sales file
// whose invoice orders from category 0: the viewer shows the invoice with
// the defaults and ends as asked.
TEST(SalesFile, ConfigurationAndCategoryThatAreNotRegularGiveTheDefaults) {
  testing::expectWithEveryOddFile({kConfigFileName, categoryFileName(0)}, [] {
    Invoice invoice = taggedInvoice(1000);
    invoice.lineCount = 1;
    invoice.lines[0] = InvoiceLine{0, 0, 2};
    writeFile(kSalesFileName, salesFile(1, {invoice}));
    ViewerRun run({kKeyEsc});
    const Result<Viewer::Ending> ending = run.viewer.run();
    return ending == Viewer::Ending::kLeft &&
           testing::bytesOf(run.viewer.storeConfig()) == testing::bytesOf(StoreConfig{}) &&
           testing::bytesOf(run.viewer.lineItems()[0]) == testing::bytesOf(CatalogItem{});
  });
}

// The bytes 34 12 give 0x1234, the low byte first. A lone 05 gives 5, the absent high byte
// counting as 0, and an empty file gives 0.
TEST(SalesFile, CountIsReadLowByteFirstAndShortHeadersGiveWhatTheyHave) {
  struct Case {
    std::string bytes;
    std::uint16_t expected;
  } cases[] = {
      {"", 0},
      {std::string("\x05", 1), 5},
      {std::string("\x34\x12", 2), 0x1234},
      {std::string("\xFF\xFF\x00\x00\x00\x00", 6), 65535},
  };
  for (const Case& c : cases) {
    ScratchDirectory directory;
    writeFile(kSalesFileName, c.bytes);
    ViewerRun run({});
    // Being able to open the file is enough for startUp: it also asks for record 0, which none of
    // these files holds, and still returns true.
    ASSERT_TRUE(run.viewer.startUp());
    EXPECT_EQ(run.viewer.invoiceCount(), c.expected) << "file of " << c.bytes.size() << " bytes";
  }
}

TEST(SalesFile, RecordsAreReadFromTheirOffsets) {
  ScratchDirectory directory;
  writeFile(kSalesFileName, salesFileOf(200));
  ViewerRun run({});
  ASSERT_TRUE(run.viewer.startUp());
  EXPECT_EQ(shownInvoiceNumber(run.viewer), 1000u);
  // Each record takes 567 bytes behind 6 leading ones, so record 150 starts at 6 + 150 * 567 =
  // 85,056.
  run.viewer.loadInvoice(150);  // bytes 85,056 to 85,622
  EXPECT_EQ(shownInvoiceNumber(run.viewer), 1150u);
  EXPECT_EQ(fieldText(run.viewer.currentInvoice().customerName), "Customer 1150");
  run.viewer.loadInvoice(199);
  EXPECT_EQ(shownInvoiceNumber(run.viewer), 1199u);
}

// A count above 0 over no record at all. (A count of 0 shows the empty
// store's own screen: viewer/browse_keys_test.cpp.)
TEST(SalesFile, NoRecordAtAllShowsAnEmptyInvoice) {
  // The first file promises three invoices and ends behind its header; the second promises one and
  // ends right behind the two count bytes.
  for (const std::string& bytes : {salesFile(3, {}), salesFile(1, {}).substr(0, 2)}) {
    ScratchDirectory directory;
    writeFile(kSalesFileName, bytes);
    // With a count of 3, PgDn moves to index 1 and tries a load that finds nothing; with a count
    // of 1 it does not move. The zeroed invoice from startUp must survive both.
    ViewerRun run({kKeyPgDn, kKeyEsc});
    EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
    EXPECT_EQ(bytesOf(run.viewer.currentInvoice()), std::string(sizeof(Invoice), '\0'));
    // Stops the test here when nothing was presented, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(run.backend.screens.empty());
    EXPECT_EQ(shownNumber(run.backend.screens.front()), "0");
  }
}

TEST(SalesFile, RecordCutShortIsCompletedWithZeros) {
  ScratchDirectory directory;
  Invoice first = taggedInvoice(1);
  setFieldText(first.phone, "555-0100");
  Invoice second = taggedInvoice(2);
  setFieldText(second.phone, "555-0199");
  // The second record ends inside its phone field.
  std::string bytes = salesFile(2, {first, second});
  // Takes the whole last record off, then gives back its bytes up to the phone field and three
  // more, which leaves "555" of "555-0199".
  bytes.resize(bytes.size() - sizeof(Invoice) + offsetof(Invoice, phone) + 3);
  writeFile(kSalesFileName, bytes);

  ViewerRun run({});
  // startUp loads invoice 1 into the same object that the cut record is read into next, so
  // leftovers of it would show.
  ASSERT_TRUE(run.viewer.startUp());
  run.viewer.loadInvoice(1);
  const Invoice& shown = run.viewer.currentInvoice();
  EXPECT_EQ(fieldText(shown.customerName), "Customer 2");
  EXPECT_EQ(fieldText(shown.phone), "555");
  EXPECT_EQ(std::uint32_t{shown.invoiceNumber}, 0u) << "bytes behind the end must not come from invoice 1";
}

TEST(SalesFile, RecordBehindTheEndKeepsTheInvoiceShown) {
  ScratchDirectory directory;
  // The count promises three records but only one is there, so index 1 is a valid move to a record
  // wholly behind the end.
  writeFile(kSalesFileName, salesFile(3, {taggedInvoice(7)}));
  ViewerRun run({kKeyPgDn, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  // The index moves even though the load changed nothing: it tells where the operator is, not
  // which record's data is held.
  EXPECT_EQ(run.viewer.currentInvoiceIndex(), 1);
  EXPECT_EQ(shownInvoiceNumber(run.viewer), 7u);
}

TEST(SalesFile, FileGoneLaterKeepsTheInvoiceShown) {
  ScratchDirectory directory;
  writeFile(kSalesFileName, salesFileOf(3));
  ViewerRun run({});
  ASSERT_TRUE(run.viewer.startUp());
  // The file can go between two loads because the viewer opens and closes it around each one; the
  // next open fails and currentInvoice is left alone.
  ASSERT_EQ(::unlink(kSalesFileName), 0);
  run.viewer.loadInvoice(2);
  EXPECT_EQ(shownInvoiceNumber(run.viewer), 1000u);
}

TEST(SalesFile, LineCountAboveFiftyWalksFiftyLines) {
  ScratchDirectory directory;
  Category category;
  category.header.itemCount = 1;
  category.items[0] = std::make_unique<CatalogItem>(testing::taggedItem("Lamp"));
  // A category file is its header followed directly by the items, here a single one.
  writeFile(categoryFileName(0), bytesOf(category.header) + bytesOf(*category.items[0]));

  Invoice invoice = taggedInvoice(1);
  // The largest count the field can hold, far above the lines a record has room for; a walk that
  // trusted it would run past the end of the array.
  invoice.lineCount = 0xFFFF;
  // Every line orders the same item, so each of the fifty resolved slots can be checked for it.
  for (InvoiceLine& line : invoice.lines) line = {0, 0, 1};
  writeFile(kSalesFileName, salesFile(1, {invoice}));

  ViewerRun run({});
  ASSERT_TRUE(run.viewer.startUp());
  for (int i = 0; i < kMaxInvoiceLines; ++i) {
    EXPECT_EQ(fieldText(run.viewer.lineItems()[i].name), "Lamp") << "line " << i;
  }
}

TEST(SalesFile, ViewerNeverWritesTheStoreFiles) {
  ScratchDirectory directory;
  // Declared before the viewer, so it is destroyed after it and is still there when the viewer
  // lets its printouts go.
  RecordingLp printer;
  const std::string sales = salesFileOf(3);
  writeFile(kSalesFileName, sales);
  ViewerRun run({kKeyPgDn, kKeyPgDn, kKeyPgUp, kKeyF2, kKeyEnter, 'x', kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  EXPECT_EQ(testing::readFile(kSalesFileName), sales);
  // Neither file existed before the run, so finding one now would mean that the viewer had created
  // it.
  EXPECT_FALSE(testing::readFile(kConfigFileName).has_value());
  EXPECT_FALSE(testing::readFile(categoryFileName(0)).has_value());
}

TEST(BrowseLoop, PageKeysStepWithinTheFileAndRedrawOnlyOnAMove) {
  ScratchDirectory directory;
  writeFile(kSalesFileName, salesFileOf(3));
  // One screen is shown per key wait: before each key below.
  ViewerRun run({kKeyPgUp, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgUp, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  std::vector<std::string> numbers;
  for (const ScreenBuffer& screen : run.backend.screens) numbers.push_back(shownNumber(screen));
  // Screen i is the one seen before key i: the first PgUp stays on 1000, two PgDn reach 1001 and
  // 1002, the third stays on the last invoice, and PgUp returns to 1001, shown when Esc is read.
  EXPECT_EQ(numbers, (std::vector<std::string>{"1000", "1000", "1001", "1002", "1002", "1001"}));
  EXPECT_EQ(run.viewer.currentInvoiceIndex(), 1);
}

TEST(BrowseLoop, PageKeysThatDoNotMoveDrawNothingOfTheInvoice) {
  ScratchDirectory directory;
  writeFile(kSalesFileName, salesFileOf(1));
  // PgUp on the first invoice and PgDn on the last (here the same one).
  // F2 goes back to the list without drawing the invoice again: a page key
  // that does not move must cost exactly as many cell writes.
  RecordingLp printer;
  ViewerRun printed({kKeyF2, kKeyEsc});
  static_cast<void>(printed.viewer.run());
  for (KeyCode key : {kKeyPgUp, kKeyPgDn}) {
    ViewerRun quiet({key, kKeyEsc});
    static_cast<void>(quiet.viewer.run());
    EXPECT_EQ(quiet.backend.screens.size(), 2u);
    EXPECT_EQ(quiet.viewer.currentInvoiceIndex(), 0);
    EXPECT_EQ(quiet.toolkit.cellWrites(), printed.toolkit.cellWrites());
  }
}

TEST(BrowseLoop, ListThatCannotOpenLeavesThePageKeysToTheOperator) {
  ScratchDirectory directory;
  writeFile(kSalesFileName, salesFileOf(3));
  // Without memory for windows the list never opens, so it names no key;
  // the loop must not act on an old lastKey, nor end before Esc: Enter and
  // 'q', which do not leave the list, are passed over, and the page keys
  // after them still move.
  ViewerRun run({kKeyPgDn, kKeyEnter, 'q', kKeyPgDn, kKeyPgUp, kKeyPgDn, kKeyEsc});
  WindowToolkitTestAccess::failAllocations(run.toolkit);
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  EXPECT_EQ(run.viewer.currentInvoiceIndex(), 2);
  EXPECT_EQ(run.backend.pendingKeys(), 0u) << "every key was read, Esc the last";
  EXPECT_EQ(run.backend.exhaustedReads(), 0) << "Esc ended the loop, not the end of the script";
}

TEST(BrowseLoop, MainWindowIsTheTitledDoubleLineFrame) {
  ScratchDirectory directory;
  writeFile(kSalesFileName, salesFileOf(1));
  ViewerRun run({kKeyEsc});
  static_cast<void>(run.viewer.run());
  ASSERT_EQ(run.backend.screens.size(), 1u);
  const ScreenBuffer& screen = run.backend.screens[0];
  EXPECT_EQ(screen[0][0], (Cell{0xC9, 0x1F}));
  EXPECT_EQ(screen[24][79], (Cell{0xBC, 0x1F}));
  const std::string title = "Tesselink by Halvik";
  const std::size_t column = screenText(screen, 0).find(title);
  ASSERT_NE(column, std::string::npos);
  const std::size_t right = kScreenColumns - column - title.size();
  EXPECT_LE(column > right ? column - right : right - column, 1u) << "the title is centred";
  EXPECT_EQ(screen[0][column].attribute, 0x0C);
  EXPECT_FALSE(run.backend.presentedCursor().visible) << "the cursor is hidden while browsing";
}

TEST(BrowseLoop, EscLeavesAClearGreyScreenWithTheCursorHome) {
  ScratchDirectory directory;
  writeFile(kSalesFileName, salesFileOf(2));
  ViewerRun run({kKeyPgDn, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  EXPECT_EQ(run.toolkit.windowCount(), 0);
  for (const ScreenRow& row : run.toolkit.screen()) {
    // ASSERT rather than EXPECT ends the test at the first wrong cell instead of reporting up to
    // 2,000 of them.
    for (const Cell& cell : row) ASSERT_EQ(cell, (Cell{' ', 0x07}));
  }
  EXPECT_EQ(run.toolkit.cursor(), (CursorState{0, 0, true}));
}

}  // namespace
}  // namespace tesselink
