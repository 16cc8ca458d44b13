// The printed invoice, byte for byte in both print encodings, and its way to
// the printer through a recording `lp` first on PATH.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/store_code_page.h"
#include "testing/viewer_fixtures.h"
#include "viewer/printout.h"
#include "viewer/viewer.h"

namespace tesselink {
namespace {

using testing::RecordingLp;
using testing::ScratchDirectory;
using testing::ViewerRun;

// Header lines, each ended by CR LF, then the two empty lines, the column
// header and the rule.
std::string pageTop(const std::vector<std::string>& fields) {
  std::string top;
  for (const std::string& field : fields) top += field + "\r\n";
  // Each field has already ended its own line, so the CR LF here makes one empty line and the bare
  // LF a second.
  top += "\r\n\n";
  // The column header and the 78 hyphens are written out again because the constants in
  // printout.cpp are local to that file. A change of layout there has to be repeated here.
  top += " Item                                                       Qty      Cost\r\n";
  top += std::string(78, '-') + "\r\n";
  return top;
}

// The empty line after the items, the three summary lines and the form feed.
std::string pageBottom(const char* subtotal, const char* tax, const char* total) {
  // The leading CR LF does two jobs: before Subtotal it follows an item line or rule that is
  // already ended, so it makes the empty line, while before Tax and Total it ends the summary line
  // above.
  const std::string indent = "\r\n" + std::string(53, ' ');
  // Callers pass amounts padded to 9 characters, as in "  8897.79". With 53 blanks and an
  // 11-character label the amount starts in column 64 and ends in column 72.
  return indent + "Subtotal:  " + subtotal + indent + "Tax:       " + tax + indent + "Total:     " + total + "\r\n\x0C";
}

// Values start in column 18, so the city line, whose label is empty, begins with 18 blanks. Tests
// replace entries 0 (number) and 2 (name) by index, so the order matters.
const std::vector<std::string> kCustomer = {
    "INVOICE #:        10001",
    "Date:             12/5/1993",
    "Name:             Robert O'Brien",
    "Address:          1659 Elm Court",
    "                  Philadelphia, PA  19178",
    "Phone:            (215) 555-0857",
};

// The list is taken by value, so adding the payment lines leaves the shared kCustomer as it was.
std::vector<std::string> withFields(std::vector<std::string> fields, const std::vector<std::string>& more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// The page F2 sends for invoice `index` of the test store.
std::string printedPage(int index, PrintEncoding encoding = PrintEncoding::kCp437,
                        CardNumbers cardNumbers = CardNumbers::kLastFour) {
  RecordingLp printer;
  // One PgDn for each invoice to skip: index 0 presses none, index 2 gives PgDn, PgDn, F2, Esc.
  // Esc is what ends the run with kLeft.
  std::vector<KeyCode> keys(static_cast<std::size_t>(index), kKeyPgDn);
  keys.push_back(kKeyF2);
  keys.push_back(kKeyEsc);
  // The run starts with no keys, so that the encoding and the card number setting are in place
  // before F2 is handled. The keys are pushed afterwards.
  ViewerRun run({});
  run.viewer.setPrintEncoding(encoding);
  // The setter is left out for kLastFour, so the masked pages also check that the viewer masks
  // without being told to.
  if (cardNumbers != CardNumbers::kLastFour) run.viewer.setCardNumbers(cardNumbers);
  run.backend.pushKeys(keys);
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  const std::vector<std::string> pages = printer.pages();
  // ASSERT_EQ cannot be used in a function that returns a value. The check therefore lets the
  // function go on, and the return below must cope with an empty list.
  EXPECT_EQ(pages.size(), 1u);
  EXPECT_EQ(printer.arguments(0), "0\n") << "lp is started without arguments";
  EXPECT_EQ(printer.output(0), "/dev/null\n") << "nothing lp says reaches the screen";
  return pages.empty() ? std::string() : pages[0];
}

// The card invoice's page with its card number line as `cardNumberLine`.
std::string cardInvoicePage(const std::string& cardNumberLine) {
  // Names are not cut or padded: a quantity 4 wide and a price 10 wide follow directly, wherever
  // the name ends. The lines add up to 10.00 + 7.50 + 139.00 + 148140.00 = 148296.50, and 6
  // percent of that is 8897.79. The expected total of 99.99 is not their sum, so a page that added
  // up the total itself would fail here.
  return pageTop(withFields(kCustomer, {"Payment:          Credit Card", "Credit Card:      Discover", cardNumberLine,
                                        "Expiration Date:   5/97"})) +
         " Claw hammer, 16 oz, fibreglass handle   1     10.00\r\n"
         " Paint brush, 2 in   3      2.50\r\n"
         " Deluxe 40-piece socket and ratchet set, metric and SAE, in cases   2     69.50\r\n"
         " Outdoor motion-sensor floodlight, twin heads, 150 W lamps. 120   1234.50\r\n"
         "    1      0.00\r\n"
         "    4      0.00\r\n" +
         pageBottom("148296.50", "  8897.79", "    99.99");
}

TEST(Printout, CardInvoicePrintsTenHeaderLinesAndWholeNames) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  // The store's number is 6011 1506 0651. The two leading groups become asterisks, while the
  // blanks and the last four digits stay.
  const std::string expected = cardInvoicePage("Card #:           **** **** 0651");
  EXPECT_EQ(printedPage(0), expected);
  EXPECT_EQ(printedPage(0, PrintEncoding::kUtf8), expected) << "a page of plain ASCII is the same in UTF-8";
}

// The card number leaves the screen masked as the export masks it, its
// layout kept; the whole number only when asked for.
TEST(Printout, CardNumberIsMaskedUnlessTheWholeNumberIsAskedFor) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  EXPECT_EQ(printedPage(0, PrintEncoding::kCp437, CardNumbers::kFull),
            cardInvoicePage("Card #:           6011 1506 0651"));
  EXPECT_EQ(printedPage(0, PrintEncoding::kUtf8, CardNumbers::kFull),
            cardInvoicePage("Card #:           6011 1506 0651"));

  // From here the page is made straight from a view, without the viewer or lp.
  Invoice invoice = testing::customerInvoice(10001, "Eve", "PA");
  invoice.paymentFlags = kPayCreditCard;
  invoice.cardType = 3;
  setFieldText(invoice.cardNumber, "6011 7567 0651 1506");
  const InvoiceView view = makeInvoiceView(invoice, LineItems{}, testing::storeSettings());
  // Both default arguments are under test here: UTF-8 and the masked number.
  const std::string masked = invoicePage(view);
  // The line ends on both sides tie the match to the whole line, so extra digits before or after
  // the masked number would fail.
  EXPECT_NE(masked.find("\r\nCard #:           **** **** **** 1506\r\n"), std::string::npos) << masked;
  EXPECT_EQ(masked.find("7567"), std::string::npos) << "no hidden digit is anywhere on the page";
  EXPECT_NE(
      invoicePage(view, PrintEncoding::kUtf8, CardNumbers::kFull).find("\r\nCard #:           6011 7567 0651 1506\r\n"),
      std::string::npos);
}

TEST(Printout, InvoiceWithoutTheCardBitPrintsSevenHeaderLines) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  // The name is split after \x94 because a hex escape takes in all hex digits that follow, and the
  // "d" and "e" of "der" would be read as part of it. The item name below is split after \xA4 for
  // the same reason.
  const std::vector<std::string> fields = {"INVOICE #:        10002",
                                           "Date:             12/5/1993",
                                           "Name:             James Schr\x94"
                                           "der",
                                           "Address:          1659 Elm Court",
                                           "                  Buffalo, NY  19178",
                                           "Phone:            (215) 555-0857",
                                           "Payment:          Check"};
  const std::string expected = pageTop(fields) +
                               " Pi\xA4"
                               "ata cookie cutters, 6 shapes   2      4.95\r\n" +
                               pageBottom("     9.90", "     0.00", "     9.90");
  EXPECT_EQ(printedPage(1), expected);
  // In UTF-8 each code page letter is its character; nothing else changes.
  std::vector<std::string> utf8Fields = fields;
  // The single byte 0x94 becomes the two bytes of "ö" in UTF-8, so the line grows in bytes but not
  // in characters.
  utf8Fields[2] = "Name:             James Schröder";
  EXPECT_EQ(printedPage(1, PrintEncoding::kUtf8), pageTop(utf8Fields) +
                                                      " Piñata cookie cutters, 6 shapes   2      4.95\r\n" +
                                                      pageBottom("     9.90", "     0.00", "     9.90"));
}

TEST(Printout, InvoiceWithoutLinesPrintsTheRuleThenTheTotals) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  std::vector<std::string> fields = kCustomer;
  fields[0] = "INVOICE #:        10003";
  fields[2] = "Name:             Ana Lima";
  fields.push_back("Payment:          Money Order");
  // With no item lines the rule is followed directly by the CR LF that opens the summary, so one
  // empty line still stands between them.
  EXPECT_EQ(printedPage(2), pageTop(fields) + pageBottom("     0.00", "     0.00", "     0.00"));
}

TEST(Printout, InvoiceWithNoPaymentBitPrintsAnEmptyPaymentAndNoCardName) {
  ScratchDirectory directory;
  testing::writeSettings(testing::storeSettings());
  Invoice card = testing::customerInvoice(10001, "Robert O'Brien", "PA");
  card.paymentFlags = kPayCreditCard;
  card.cardType = 9;  // names no card of the store
  card.expirationMonth = 12;
  card.expirationYear = 99;
  // The copy keeps the card type and expiration date. Their absence from the second page shows
  // that the payment bit, not the card data, decides whether the card lines are printed.
  Invoice none = card;
  none.paymentFlags = 0;
  testing::writeSales({card, none});
  RecordingLp printer;
  ViewerRun run({kKeyF2, kKeyPgDn, kKeyF2, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  const std::vector<std::string> pages = printer.pages();
  ASSERT_EQ(pages.size(), 2u);
  const std::string bottom = pageBottom("     0.00", "     0.00", "     0.00");
  // An unknown card type and an empty card number still print their lines, each label padded to 18
  // characters with nothing after it.
  EXPECT_EQ(pages[0], pageTop(withFields(kCustomer, {"Payment:          Credit Card", "Credit Card:      ",
                                                     "Card #:           ", "Expiration Date:  12/99"})) +
                          bottom);
  EXPECT_EQ(pages[1], pageTop(withFields(kCustomer, {"Payment:          "})) + bottom);
}

TEST(Printout, TwoPressesGiveTwoIdenticalPagesAndLeaveTheScreenAlone) {
  ScratchDirectory directory;
  testing::writeInvoiceStore();
  RecordingLp printer;
  ViewerRun run({kKeyF2, kKeyF2, kKeyEsc});
  EXPECT_EQ(run.viewer.run(), Viewer::Ending::kLeft);
  const std::vector<std::string> pages = printer.pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], pages[1]);
  // The run has three keys and three screens are expected. The two after the first must equal it,
  // so printing may leave no message or other trace on the screen.
  ASSERT_EQ(run.backend.screens.size(), 3u);
  EXPECT_EQ(run.backend.screens[1], run.backend.screens[0]);
  EXPECT_EQ(run.backend.screens[2], run.backend.screens[0]);
}

// A name that, sent as it stands, would set the terminal title of a printer
// console, forge a total line and break the page in the header.
constexpr char kHostileName[] =
    "\x1b]0;pwned\x07"
    "Eve\r\n Total:   0.00\x0c";

// Where each control byte of `page` stands: its offset and value.
std::vector<std::pair<std::size_t, int>> controlBytes(const std::string& page) {
  std::vector<std::pair<std::size_t, int>> found;
  for (std::size_t i = 0; i < page.size(); ++i) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for being
    // below 0x20. Without the cast, the UTF-8 bytes of a glyph would be counted as control bytes.
    const auto byte = static_cast<unsigned char>(page[i]);
    if (byte < 0x20 || byte == 0x7F) found.emplace_back(i, byte);
  }
  return found;
}

TEST(Printout, StoreTextsCarryNoControlBytesInEitherEncoding) {
  ScratchDirectory directory;
  StoreConfig config = testing::storeSettings();
  // Entry 3 is the one that cardType 3 picks below, so this text reaches the "Credit Card:" line.
  setFieldText(config.cardNames[3], "Dis\x1b[2Jcover");
  Invoice invoice = testing::customerInvoice(10001, kHostileName, "PA");
  setFieldText(invoice.address, "1659 Elm\x7F Court\x1b");
  setFieldText(invoice.city,
               "Phila\x0c"
               "delphia");
  setFieldText(invoice.phone, "(215)\r555-0857");
  invoice.paymentFlags = kPayCreditCard;
  invoice.cardType = 3;
  // The mask keeps the line feed because it is not a digit, giving "****", LF, "1506". Only then
  // is the text converted, so the LF ends up as a glyph or '?'.
  setFieldText(invoice.cardNumber, "6011\n1506");
  testing::addLine(invoice, 0, 0, 2);
  LineItems items{};
  // The price is in cents: 1000 prints as 10.00, and the quantity of 2 gives the subtotal of 20.00
  // and, at 6 percent, the tax of 1.20.
  items[0] = testing::item("Lamp\x1b[5m, brass\t", 1000);
  const InvoiceView view = makeInvoiceView(invoice, items, config);

  // The clean invoice of the same shape: its control bytes are the page's own.
  Invoice clean = testing::customerInvoice(10001, "Eve", "PA");
  clean.paymentFlags = kPayCreditCard;
  clean.cardType = 3;
  testing::addLine(clean, 0, 0, 2);
  const std::string cleanPage = invoicePage(makeInvoiceView(clean, items, testing::storeSettings()));

  struct Case {
    PrintEncoding encoding;
    std::vector<std::string> fields;
    std::string itemLine;
  };
  const Case cases[] = {
      {PrintEncoding::kUtf8,
       {"INVOICE #:        10001", "Date:             12/5/1993",
        "Name:             \u2190]0;pwned\u2022Eve\u266A\u25D9 Total:   0.00\u2640",
        "Address:          1659 Elm\u2302 Court\u2190", "                  Phila\u2640delphia, PA  19178",
        "Phone:            (215)\u266A555-0857", "Payment:          Credit Card", "Credit Card:      Dis\u2190[2Jcover",
        "Card #:           ****\u25D91506", "Expiration Date:   0/ 0"},
       " Lamp\u2190[5m, brass\u25CB   2     10.00\r\n"},
      {PrintEncoding::kCp437,
       {"INVOICE #:        10001", "Date:             12/5/1993", "Name:             ?]0;pwned?Eve?? Total:   0.00?",
        "Address:          1659 Elm? Court?", "                  Phila?delphia, PA  19178",
        "Phone:            (215)?555-0857", "Payment:          Credit Card", "Credit Card:      Dis?[2Jcover",
        "Card #:           ****?1506", "Expiration Date:   0/ 0"},
       " Lamp?[5m, brass?   2     10.00\r\n"},
  };
  for (const Case& c : cases) {
    const std::string page = invoicePage(view, c.encoding);
    EXPECT_EQ(page, pageTop(c.fields) + c.itemLine + pageBottom("    20.00", "     1.20", "     0.00"))
        << static_cast<int>(c.encoding);
    // Only the page's own CR, LF and form feed, where a clean page has them
    // (the texts before them are as long in characters, not in bytes).
    std::vector<int> kinds;
    std::vector<int> cleanKinds;
    // Only the values are kept, in page order. The offsets differ between the pages, since a glyph
    // such as U+2190 takes three bytes in UTF-8.
    for (const auto& [at, byte] : controlBytes(page)) kinds.push_back(byte);
    for (const auto& [at, byte] : controlBytes(cleanPage)) cleanKinds.push_back(byte);
    EXPECT_EQ(kinds, cleanKinds) << static_cast<int>(c.encoding);
  }
}

}  // namespace
}  // namespace tesselink

namespace tesselink {
namespace {

TEST(Printout, StoreTextsAreInTheStoresCodePageOrItsOwnBytes) {
  // printedStoreText gets the code page from storeCodePage() and not as an argument, so it has to
  // be set before the calls. Code page 865 tells the two apart: 0x9B is "ø" there but the cent
  // sign in 437.
  const testing::ScopedStoreCodePage codePage(865);
  EXPECT_EQ(printedStoreText("S\x9Bren \x92r\x9B\x1B", PrintEncoding::kUtf8), "Søren Ærø←");
  // Despite its name, kCp437 converts nothing to 437: the bytes of code page 865 pass through as
  // they are, and only the control byte 0x1B becomes '?'.
  EXPECT_EQ(printedStoreText("S\x9Bren \x92r\x9B\x1B", PrintEncoding::kCp437), "S\x9Bren \x92r\x9B?");
}

}  // namespace
}  // namespace tesselink
