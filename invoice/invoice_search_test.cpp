// The searches over the sales file: a place, a stored number from a start
// with wrap-around, and a text in what an invoice shows, case ignored.
#include "invoice/invoice_search.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "invoice/invoice_summary.h"
#include "testing/open_count.h"
#include "testing/store_code_page.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using testing::addLine;
using testing::customerInvoice;
using testing::item;
using testing::ScratchDirectory;
using testing::writeCategory;
using testing::writeFile;

TEST(RecordAtPlace, CountsFromOneUpToTheInvoiceCount) {
  struct Case {
    std::uint32_t place;
    std::uint16_t count;
    std::optional<std::uint16_t> expected;
  } cases[] = {
      {0, 5, std::nullopt},
      {1, 5, 0},
      {5, 5, 4},
      {6, 5, std::nullopt},
      {1, 0, std::nullopt},
      {65535, 65535, 65534},
      {65536, 65535, std::nullopt},
      {4294967295u, 65535, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recordAtPlace(c.place, c.count), c.expected) << c.place << " of " << c.count;
  }
}

// A sales file of invoices with these numbers, the header counting `count`.
void writeNumbers(const std::vector<std::uint32_t>& numbers, std::uint16_t count) {
  std::vector<Invoice> invoices;
  for (std::uint32_t number : numbers) invoices.push_back(customerInvoice(number, "Ana Lima", "PA"));
  writeFile(kSalesFileName, testing::salesFile(count, invoices));
}

// Makes the sales file's header count `count` records, whatever it holds.
void setInvoiceCount(std::uint16_t count) {
  std::string bytes = testing::readFile(kSalesFileName).value_or("");
  ASSERT_GE(bytes.size(), 2u);
  bytes[0] = static_cast<char>(count & 0xFF);
  bytes[1] = static_cast<char>(count >> 8);
  writeFile(kSalesFileName, bytes);
}

std::optional<std::uint16_t> numberFrom(std::uint16_t count, std::uint32_t number, std::uint16_t start) {
  setInvoiceCount(count);
  StorePass pass(".", StoreAccess::kWritableRequired);
  EXPECT_TRUE(pass.salesOpened());
  EXPECT_EQ(pass.invoiceCount(), count);
  return findInvoiceNumber(pass, number, start);
}

TEST(FindInvoiceNumber, FindsTheFirstFromTheStartOnAndWrapsRound) {
  ScratchDirectory directory;
  writeNumbers({1000, 1001, 1002, 1001, 1004, 0}, 6);
  struct Case {
    const char* what;
    std::uint32_t number;
    std::uint16_t start;
    std::optional<std::uint16_t> expected;
  } cases[] = {
      {"the first of two", 1001, 0, 1},
      {"the start itself counts", 1001, 1, 1},
      {"the next one on", 1001, 2, 3},
      {"wrapping round to the first", 1001, 4, 1},
      {"the last record", 1004, 0, 4},
      {"the number 0, a value like any other", 0, 0, 5},
      {"from the last record, wrapping to record 0", 1000, 5, 0},
      {"a number no record holds", 999, 0, std::nullopt},
      {"a start behind the count is record 0", 1001, 6, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberFrom(6, c.number, c.start), c.expected) << c.what;
  }
}

// A go to by number reads the sales file alone: no setting, no category,
// and no listing when an entry has the sales file's own name. Without one,
// the store is listed once to find it under another letter case, and the
// entry read is the one every other pass reads.
TEST(FindInvoiceNumber, ASalesFileOnlyPassOpensTheSalesFileAloneAndListsOnlyToFindItsLetterCase) {
  struct Case {
    const char* what;
    std::vector<const char*> salesEntries;  // each holding numbers 7 and 8, the first 9 as well
    std::size_t listings;
  } cases[] = {
      {"its own name", {"QZSALES.DAT"}, 0},
      {"its own name beside another spelling", {"QZSALES.DAT", "qzsales.dat"}, 0},
      {"lower case alone", {"qzsales.dat"}, 1},
      {"two other spellings: the first in byte order", {"QzSales.dat", "qzsales.dat"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    for (std::size_t i = 0; i < c.salesEntries.size(); ++i) {
      std::vector<Invoice> invoices = {customerInvoice(7, "Ana Lima", "PA"), customerInvoice(8, "Bo Berg", "PA")};
      if (i == 0) invoices.push_back(customerInvoice(9, "Cy Dahl", "PA"));
      writeFile(c.salesEntries[i], testing::salesFile(static_cast<std::uint16_t>(invoices.size()), invoices));
    }
    StoreConfig settings;
    settings.paymentMethods = 0x02;
    testing::writeSettings(settings);
    writeCategory(0, {item("Claw hammer", 1000)});
    testing::OpenCount opens(directory.path().string());
    ASSERT_TRUE(opens.ok());
    StorePass pass(".", StoreAccess::kWritableRequired, StorePass::SalesFileOnly{});
    ASSERT_TRUE(pass.salesOpened());
    EXPECT_EQ(findInvoiceNumber(pass, 9), std::optional<std::uint16_t>(2));
    EXPECT_EQ(pass.config().paymentMethods, StoreConfig{}.paymentMethods) << "the settings are not read";
    EXPECT_EQ(opens.listings(), c.listings);
    EXPECT_EQ(opens.opens(c.salesEntries[0]), 1u);
    EXPECT_EQ(opens.fileOpens(), 1u);
  }
}

TEST(FindInvoiceNumber, NeverFindsRecordsBeyondTheCountOrTheFile) {
  ScratchDirectory directory;
  writeNumbers({1000, 1001, 1002}, 2);
  EXPECT_EQ(numberFrom(2, 1002, 0), std::nullopt) << "beyond the count";
  EXPECT_EQ(numberFrom(0, 1000, 0), std::nullopt) << "an empty store";
  writeNumbers({1000, 1001}, 5);
  EXPECT_EQ(numberFrom(5, 0, 3), std::nullopt) << "the records behind the file's end hold no invoice";
  EXPECT_EQ(numberFrom(5, 1001, 3), 1) << "wrapping after the file's end";
}

TEST(FoldCase, FoldsTheAsciiCapitalsAndTheCodePage437Pairs) {
  // Each capital and its small letter; nothing else changes.
  // clang-format off
  std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs = {
      {0x90, 0x82}, {0x9A, 0x81}, {0x8E, 0x84}, {0x8F, 0x86},
      {0x92, 0x91}, {0x80, 0x87}, {0x99, 0x94}, {0xA5, 0xA4},
  };
  // clang-format on
  for (int letter = 'A'; letter <= 'Z'; ++letter) {
    pairs.emplace_back(static_cast<std::uint8_t>(letter), static_cast<std::uint8_t>(letter + 'a' - 'A'));
  }
  std::vector<int> folded(256, -1);
  for (const auto& [capital, small] : pairs) folded[capital] = small;
  for (int byte = 0; byte < 256; ++byte) {
    const int expected = folded[static_cast<std::size_t>(byte)] >= 0 ? folded[static_cast<std::size_t>(byte)] : byte;
    EXPECT_EQ(foldCase(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
  }
}

// The invoice of the field cases: a card invoice of the fixtures.
Invoice cardInvoice() {
  Invoice invoice = customerInvoice(10001,
                                    "Ren\x82"
                                    "e O'Brien",
                                    "PA");
  setFieldText(invoice.address, "4904 Orchard Drive");
  setFieldText(invoice.city, "Z\x81rich");
  setFieldText(invoice.zip, "19178-0042");
  invoice.paymentFlags = kPayCreditCard;
  setFieldText(invoice.cardNumber, "6011 7567 0651 1506");
  return invoice;
}

// The text at any place of a name: at its start, at its end, the whole of
// it, and just behind a place that begins like it; and never running off
// the end. The same in an item's name and in the customer's.
TEST(InvoiceTextSearch, OccursAtEveryPlaceOfANameAndNeverPastItsEnd) {
  struct Case {
    const char* text;
    const char* name;
    bool occurs;
  } cases[] = {
      {"sst", "Glassstone", true},  // "sss" first, then "sst" one place on
      {"ssto", "Glassstone", true},
      {"lant", "Lantern", true},
      {"TERN", "Lantern", true},
      {"lantern", "LANTERN", true},
      {"lanterns", "Lantern", false},
      {"ern,", "Lantern", false},
      {"nn", "Lantern", false},
      {"a", "Lantern", true},
      {"\x90"
       "t\x90",
       "\x82t\x82", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' in '" + c.name + "'");
    const InvoiceTextSearch search(c.text);
    EXPECT_EQ(search.occursIn(c.name), c.occurs);
    Invoice invoice = customerInvoice(1, c.name, "PA");
    EXPECT_EQ(search.occursInFields(invoice), c.occurs);
  }
  // A text's bytes end where its view ends, whatever follows them.
  EXPECT_FALSE(InvoiceTextSearch("tern").occursIn(std::string_view("Lantern", 6)));
  EXPECT_TRUE(InvoiceTextSearch("ter").occursIn(std::string_view("Lantern", 6)));
}

TEST(InvoiceTextSearch, OccursInEachFieldAsShownCaseIgnored) {
  const Invoice card = cardInvoice();
  Invoice check = card;
  check.paymentFlags = kPayCheck;  // the card fields mean nothing and are not shown
  struct Case {
    const char* text;
    bool inCard;
    bool inCheck;
  } cases[] = {
      {"o'brien", true, true},  // the name, ASCII case ignored
      {"REN\x90"
       "E",
       true, true},                // É found as é
      {"orchard DR", true, true},  // the address
      {"Z\x9A"
       "RICH",
       true, true},               // the city: Ü found as ü
      {"pa", true, true},         // the state
      {"-0042", true, true},      // the ZIP
      {"(215) 555", true, true},  // the phone
      {"10001", true, true},      // the number as shown
      {"0001", true, true},
      {"12/5/1993", true, true},  // the date as shown, "%u/%u/%u"
      {"2/5/19", true, true},
      {"12/05", false, false},     // not written so
      {"6011 7567", true, false},  // the card number, only on a card invoice
      {"60117567", true, false},   // its digits without the blanks
      {"7 0 6 5", true, false},    // blanks in the text left out too
      {"0651 1506", true, false},
      {"15060", false, false},
      {"Zurich, PA", false, false},  // each field on its own
      {"Drive4904", false, false},
      {"", false, false},    // an empty text occurs nowhere
      {"  ", false, false},  // blanks alone: no name holds two together
  };
  for (const Case& c : cases) {
    const InvoiceTextSearch search(c.text);
    EXPECT_EQ(search.occursInFields(card), c.inCard) << "'" << c.text << "' in the card invoice";
    EXPECT_EQ(search.occursInFields(check), c.inCheck) << "'" << c.text << "' in the check invoice";
  }
}

// A field's text ends at its first NUL or at its width; the bytes behind
// either are another field's or none at all, whatever they hold.
TEST(InvoiceTextSearch, FieldsEndAtTheirNulOrTheirWidth) {
  Invoice invoice = customerInvoice(1, "Ana", "PA");
  // Behind the name's NUL, bytes left from an earlier name.
  std::memcpy(invoice.customerName + 4, "Kowalski", 8);
  // An address that fills its whole width, no NUL, and a city after it.
  std::memset(invoice.address, 'x', sizeof invoice.address);
  std::memcpy(invoice.address + sizeof invoice.address - 4, "Kowa", 4);
  setFieldText(invoice.city, "lski");
  // A phone that fills its width too, at the end of the customer's fields.
  std::memcpy(invoice.phone, "(215) 555-0857 Q", sizeof invoice.phone);
  struct Case {
    const char* text;
    bool occurs;
  } cases[] = {
      {"Kowalski", false},                     // behind the name's NUL, and across the address's end
      {"ana", true},         {"xKOWA", true},  // the address's last bytes
      {"KOWAL", false},      {"lski", true},   // the city
      {"0857 q", true},                        // the phone's last bytes
      {"q", true},                             // its very last byte, the last of the customer's fields
      {"0857 q\x01", false}, {"xx", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InvoiceTextSearch(c.text).occursInFields(invoice), c.occurs) << c.text;
  }
  EXPECT_FALSE(InvoiceTextSearch(std::string_view("A\0", 2)).matchable()) << "a text with a NUL occurs nowhere";
  EXPECT_FALSE(InvoiceTextSearch(std::string_view("A\0", 2)).occursInFields(invoice));
}

// The card number is looked at from its first byte to its last, on a card
// that fills its whole width, and never on into the card type behind it.
TEST(InvoiceTextSearch, ACardNumberIsSearchedFromItsFirstByteToItsLast) {
  Invoice card = customerInvoice(1, "Ana", "PA");
  card.paymentFlags = kPayCreditCard;
  std::memset(card.cardNumber, '0', sizeof card.cardNumber);  // no NUL
  card.cardNumber[0] = 'Q';
  card.cardNumber[sizeof card.cardNumber - 1] = 'Z';
  card.cardType = 'j' | 'j' << 8;
  Invoice check = card;
  check.paymentFlags = kPayCheck;
  struct Case {
    const char* text;
    bool occurs;
  } cases[] = {{"q", true}, {"Q000", true}, {"z", true}, {"0 0z", true}, {"zj", false}, {"j", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(InvoiceTextSearch(c.text).occursInFields(card), c.occurs) << c.text;
    EXPECT_FALSE(InvoiceTextSearch(c.text).occursInFields(check)) << c.text << " on a check invoice";
  }
}

// Over a block of records, the first in whose own fields the text occurs:
// records whose fields hold its rarest byte but not the text are passed
// over, and so are texts that run from one record into the next.
TEST(InvoiceTextSearch, FirstInFieldsGivesTheFirstRecordOfABlockThatHoldsTheText) {
  std::vector<Invoice> records(5, customerInvoice(7, "Ana Lima", "PA"));
  setFieldText(records[1].customerName, "Kim Nowak");  // 'k' and 'w', but no "Kowalski"
  setFieldText(records[2].customerName, "Jan Kowalski");
  records[3].paymentFlags = kPayCreditCard;
  std::memset(records[3].cardNumber, 'q', sizeof records[3].cardNumber);  // no NUL, into the card type
  records[4].invoiceNumber = 90210;
  setFieldText(records[4].customerName, "Qa");  // record 3's card, then its own name
  struct Case {
    const char* text;
    std::size_t first;
  } cases[] = {{"kowalski", 2}, {"nowak", 1}, {"ana lima", 0}, {"qqqq", 3}, {"qqqqa", 5}, {"90210", 4}, {"vienna", 5}};
  for (const Case& c : cases) EXPECT_EQ(InvoiceTextSearch(c.text).firstInFields(records), c.first) << c.text;
  EXPECT_EQ(InvoiceTextSearch("kowalski").firstInFields(std::span(records).subspan(1)), 1u);
  EXPECT_EQ(InvoiceTextSearch("").firstInFields(records), 5u);
}

TEST(InvoiceTextSearch, EveryCodePage437PairMatchesBothWays) {
  // clang-format off
  const std::pair<char, char> pairs[] = {{'\x90', '\x82'}, {'\x9A', '\x81'}, {'\x8E', '\x84'}, {'\x8F', '\x86'},
                                         {'\x92', '\x91'}, {'\x80', '\x87'}, {'\x99', '\x94'}, {'\xA5', '\xA4'}};
  // clang-format on
  for (const auto& [capital, small] : pairs) {
    Invoice upper = customerInvoice(1, std::string("X") + capital + "Y", "PA");
    Invoice lower = customerInvoice(1, std::string("x") + small + "y", "PA");
    const InvoiceTextSearch byCapital(std::string("x") + capital + "Y");
    const InvoiceTextSearch bySmall(std::string("X") + small + "y");
    EXPECT_TRUE(byCapital.occursInFields(lower)) << int(static_cast<unsigned char>(capital));
    EXPECT_TRUE(bySmall.occursInFields(upper)) << int(static_cast<unsigned char>(small));
    EXPECT_TRUE(byCapital.occursInFields(upper));
  }
  // Letters without a partner in the code page match only themselves: â
  // 0x83 has no capital, and 0x41 'A' is not â.
  const Invoice accented = customerInvoice(1, "Ch\x83teau", "PA");
  EXPECT_TRUE(InvoiceTextSearch("CH\x83T").occursInFields(accented));
  EXPECT_FALSE(InvoiceTextSearch("chat").occursInFields(accented));
}

TEST(InvoiceTextSearch, CaseIsFoldedInTheStoresCodePage) {
  const struct {
    int codePage;
    const char* stored;
    const char* typed;
  } cases[] = {
      {850, "J\x9Brgensen", "J\x9DRGENSEN"},  // Jørgensen, JØRGENSEN
      {850, "\xB5ngel", "\xA0NGEL"},          // Ángel, áNGEL
      {852,
       "\x9D\xA2"
       "d\xAB",
       "\x88\xE0"
       "D\x8D"},                                                      // Łódź, łÓDŹ
      {865, "S\x9Bren", "S\x9DREN"},                                  // Søren, SØREN
      {866, "\x88\xA2\xA0\xAD\xAE\xA2", "\xA8\xA2\xA0\xAD\xAE\xA2"},  // Иванов, иванов
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    const testing::ScopedStoreCodePage codePage(c.codePage);
    const Invoice invoice = customerInvoice(1, c.stored, "PA");
    EXPECT_TRUE(InvoiceTextSearch(c.typed).occursInFields(invoice));
    EXPECT_TRUE(InvoiceTextSearch(c.stored).occursInFields(customerInvoice(1, c.typed, "PA")));
  }
  // In 850 the bytes of 437's pairs are other letters: É 0x90 and é 0x82
  // still pair, but 0x9A is Ü and 0x81 ü, and 0x9B ø is no 437 ¢.
  const testing::ScopedStoreCodePage codePage(850);
  EXPECT_EQ(foldCase(0x9D), 0x9B);
  EXPECT_EQ(foldCase(0xB5), 0xA0);
  EXPECT_EQ(foldCase(0x90), 0x82);
  EXPECT_EQ(foldCase('A'), 'a');
  EXPECT_EQ(foldCase(0xDD), 0xDD);
}

TEST(InvoiceTextSearch, TheDateReadsAsTheScreenWritesIt) {
  struct Case {
    std::uint8_t month;
    std::uint8_t day;
    std::int16_t year;
  } cases[] = {{1, 6, 1993}, {12, 31, 1999}, {0, 0, 0}, {255, 255, 32767}, {2, 30, -44}, {7, 4, -32768}};
  for (const Case& c : cases) {
    Invoice invoice{};
    invoice.date.month = c.month;
    invoice.date.day = c.day;
    invoice.date.year = c.year;
    invoice.invoiceNumber = 4294967295u;
    EXPECT_TRUE(InvoiceTextSearch(invoiceDateText(invoice)).occursInFields(invoice)) << invoiceDateText(invoice);
    EXPECT_TRUE(InvoiceTextSearch(invoiceNumberText(invoice)).occursInFields(invoice));
  }
}

// A store for the text search: CAT.000 with three items, and invoices
//   0  "Ana Lima", a line of item 0
//   1  "Bo Berg", a line of item 2 ("Garden hose ...")
//   2  "Cy Dahl", a line of a missing category and one beyond CAT.000's end
//   3  "Ana Lima" again
//   4  "Eve Moss", card 4929 1234 5678 9012
void writeTextStore() {
  writeCategory(0, {item("Claw hammer", 1000), item("Paint brush", 250), item("Garden hose, 50 ft", 2299)});
  std::vector<Invoice> invoices = {customerInvoice(1, "Ana Lima", "PA"), customerInvoice(2, "Bo Berg", "PA"),
                                   customerInvoice(3, "Cy Dahl", "PA"), customerInvoice(4, "Ana Lima", "PA"),
                                   customerInvoice(5, "Eve Moss", "NY")};
  addLine(invoices[0], 0, 0, 1);
  addLine(invoices[1], 0, 2, 1);
  addLine(invoices[2], 9, 2, 1);    // no CAT.009: the default item, no name
  addLine(invoices[2], 0, 3, 1);    // beyond the category's three items
  addLine(invoices[2], 0, 200, 1);  // beyond any category
  invoices[4].paymentFlags = kPayCreditCard;
  setFieldText(invoices[4].cardNumber, "4929 1234 5678 9012");
  testing::writeSales(invoices);
}

std::optional<std::uint16_t> textFrom(std::string_view text, std::uint16_t start, std::uint16_t count = 5) {
  setInvoiceCount(count);
  StorePass pass(".", StoreAccess::kWritableRequired);
  EXPECT_TRUE(pass.salesOpened());
  EXPECT_EQ(pass.invoiceCount(), count);
  return findInvoiceText(pass, InvoiceTextSearch(text), start);
}

TEST(FindInvoiceText, FindsTheFirstFromTheStartOnInFieldsAndItemNames) {
  ScratchDirectory directory;
  writeTextStore();
  struct Case {
    const char* what;
    const char* text;
    std::uint16_t start;
    std::optional<std::uint16_t> expected;
  } cases[] = {
      {"a name, from the start", "ana", 0, 0},
      {"the next one after", "ana", 1, 3},
      {"wrapping round", "ana", 4, 0},
      {"the start itself counts", "ana", 3, 3},
      {"an item's name only", "GARDEN HOSE", 0, 1},
      {"an item's name, wrapping", "hammer", 1, 0},
      {"an item of another invoice is not this one's", "paint", 0, std::nullopt},
      {"the card's digits without blanks", "12345678", 0, 4},
      {"a text in no invoice", "Zoe", 0, std::nullopt},
      {"an empty text", "", 0, std::nullopt},
      {"a start behind the count is record 0", "ana", 9, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textFrom(c.text, c.start), c.expected) << c.what;
  }
  EXPECT_EQ(textFrom("ana", 0, 0), std::nullopt) << "an empty store";
  EXPECT_EQ(textFrom("eve", 0, 4), std::nullopt) << "beyond the count";
}

// The matching item on any line, of a category near or far: the quick
// test of a record's categories must never pass over a line whose item
// matches.
TEST(FindInvoiceText, FindsAnItemOnAnyLineOfAnyCategory) {
  struct Case {
    std::uint16_t category;
    int line;                 // of the matching item; every other line is of category 0
    std::uint16_t lineCount;  // as stored
    bool found;
  };
  std::vector<Case> cases;
  for (int line = 0; line < kMaxInvoiceLines; ++line) cases.push_back({5, line, 50, true});
  cases.push_back({5, 3, 4, true});        // a short list
  cases.push_back({3000, 10, 50, true});   // beyond the categories read ahead
  cases.push_back({65535, 20, 50, true});  // the largest category number
  cases.push_back({5, 10, 10, false});     // behind the line count
  cases.push_back({77, 49, 60000, true});  // a line count above fifty reads fifty
  for (const Case& c : cases) {
    SCOPED_TRACE("category " + std::to_string(c.category) + ", line " + std::to_string(c.line));
    ScratchDirectory directory;
    writeCategory(0, {item("Claw hammer", 1000)});
    writeCategory(c.category, {item("Paint brush", 250), item("Lantern, battery", 2150)});
    // A first invoice of category 0 alone, so that the categories up to a
    // power of two are read before the invoice with the item.
    std::vector<Invoice> invoices = {customerInvoice(1, "Ana Lima", "PA"), customerInvoice(2, "Bo Berg", "PA")};
    addLine(invoices[0], 0, 0, 1);
    for (int i = 0; i < kMaxInvoiceLines; ++i) addLine(invoices[1], 0, 0, 1);
    invoices[1].lines[c.line] = {c.category, 1, 1};
    invoices[1].lineCount = c.lineCount;
    testing::writeSales(invoices);
    EXPECT_EQ(textFrom("LANTERN", 0, 2), c.found ? std::optional<std::uint16_t>(1) : std::nullopt);
  }
}

// An item that matches in a category below the read-ahead's reach: the
// quick test no longer passes, and each line is looked at.
TEST(FindInvoiceText, AMatchingItemAmongTheCategoriesReadAheadIsFound) {
  ScratchDirectory directory;
  writeCategory(0, {item("Claw hammer", 1000)});
  writeCategory(3, {item("Lantern, battery", 2150)});  // read ahead, never named by the first invoice
  std::vector<Invoice> invoices = {customerInvoice(1, "Ana Lima", "PA"), customerInvoice(2, "Bo Berg", "PA"),
                                   customerInvoice(3, "Cy Dahl", "PA")};
  addLine(invoices[0], 0, 0, 1);
  addLine(invoices[0], 2, 0, 1);
  addLine(invoices[1], 1, 0, 1);
  addLine(invoices[2], 3, 0, 1);
  testing::writeSales(invoices);
  EXPECT_EQ(textFrom("lantern", 0, 3), 2);
  EXPECT_EQ(textFrom("lantern", 1, 3), 2);
  EXPECT_EQ(textFrom("hammer", 1, 3), 0);
}

// A category file cut short inside an item's name gives the name the load
// makes of it: the bytes the file holds over the item before's. A find
// meets the name the screen shows, and not the record's bare bytes.
TEST(FindInvoiceText, FindsTheNameALoadMakesOfAnItemCutShort) {
  ScratchDirectory directory;
  writeCategory(3, {testing::item("Lantern", 2150), testing::item("Tent", 11995)});
  const std::string whole = testing::readFile(categoryFileName(3)).value_or("");
  writeFile(categoryFileName(3), whole.substr(0, sizeof(CategoryHeader) + sizeof(CatalogItem) + 2));
  Invoice invoice = customerInvoice(1, "Ana Lima", "PA");
  addLine(invoice, 3, 1, 1);
  testing::writeSales({invoice});
  EXPECT_EQ(textFrom("tentern", 0, 1), std::optional<std::uint16_t>(0)) << "\"Te\" over \"Lantern\"";
  EXPECT_EQ(textFrom("lantern", 0, 1), std::nullopt) << "no line names item 0";
}

// An item's name is matched to its first byte and its last, a name that
// fills its whole field included; a text in an item's notes, or in an item
// behind the header's count, is in no name a line shows.
TEST(FindInvoiceText, MatchesAnItemsNameToItsFirstAndLastByteAndNoOtherBytesOfItsFile) {
  ScratchDirectory directory;
  CatalogItem full = item("", 100);
  std::memset(full.name, 'o', sizeof full.name);  // no NUL
  full.name[0] = 'Q';
  full.name[sizeof full.name - 1] = 'Z';
  CategoryHeader header;
  header.itemCount = 2;
  writeFile(categoryFileName(3), testing::bytesOf(header) + testing::bytesOf(full) +
                                     testing::bytesOf(item("Lantern", 2150, {"Wick by Kowalski"})) +
                                     testing::bytesOf(item("Tent", 11995)));
  Invoice invoice = customerInvoice(1, "Ana Lima", "PA");
  for (std::uint16_t index = 0; index < 3; ++index) addLine(invoice, 3, index, 1);
  testing::writeSales({invoice});
  struct Case {
    const char* text;
    std::optional<std::uint16_t> found;
  } cases[] = {
      {"q", 0}, {"qooo", 0}, {"z", 0}, {"oooz", 0}, {"lantern", 0}, {"kowalski", std::nullopt}, {"tent", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(textFrom(c.text, 0, 1), c.found) << c.text;
}

// A search reads the sales file in large blocks: the last record of one
// and the first of the next are looked at like any other, and a record that
// the end of the file cuts short in a later block is completed with zeros,
// never with what the block held before (here record 1's "Kim Nowak").
TEST(FindInvoiceText, ReadsOnAcrossItsBlocksAndCompletesARecordCutShortInALaterOne) {
  ScratchDirectory directory;
  constexpr std::uint16_t kRecords = 1030;
  std::vector<Invoice> invoices(kRecords, customerInvoice(1, "Ana Lima", "PA"));
  setFieldText(invoices[1].customerName, "Kim Nowak");
  invoices[1023].paymentFlags = kPayCreditCard;
  setFieldText(invoices[1023].cardNumber, "6011 1506 0651");  // a block's last record, its last field
  setFieldText(invoices[1024].customerName, "Bo Berg");
  setFieldText(invoices[1025].customerName, "Cy Dahl");
  std::string bytes = testing::salesFile(kRecords, invoices);
  bytes.resize(invoiceOffset(1025) + offsetof(Invoice, customerName) + 4);  // "Cy D"
  writeFile(kSalesFileName, bytes);
  struct Case {
    const char* text;
    std::uint16_t start;
    std::optional<std::uint16_t> found;
  } cases[] = {{"60111506", 0, 1023},       {"bo berg", 0, 1024},  {"cy d", 0, 1025},
               {"dnowak", 0, std::nullopt}, {"ana lima", 1026, 0}, {"bo berg", 1025, 1024}};
  for (const Case& c : cases) EXPECT_EQ(textFrom(c.text, c.start, kRecords), c.found) << c.text << " from " << c.start;
}

TEST(FindInvoiceText, LeavesTheStoresFilesAsTheyWere) {
  ScratchDirectory directory;
  writeTextStore();
  const std::string sales = testing::readFile(kSalesFileName).value_or("");
  const std::string category = testing::readFile(categoryFileName(0)).value_or("");
  ASSERT_EQ(textFrom("nowhere", 2), std::nullopt);
  EXPECT_EQ(testing::readFile(kSalesFileName), sales);
  EXPECT_EQ(testing::readFile(categoryFileName(0)), category);
  EXPECT_FALSE(testing::readFile(categoryFileName(9)).has_value()) << "a missing category is not made";
}

// The first record in the file's order that holds the number, within the
// header's count and the file: as the viewer's --invoice and print take it.
TEST(FindInvoiceNumber, GivesTheFirstRecordThatHoldsTheNumberWithinTheCountAndTheFile) {
  testing::ScratchDirectory directory;
  const auto numbered = [](std::uint32_t number, std::uint16_t lines) {
    Invoice invoice{};
    invoice.invoiceNumber = number;
    invoice.lineCount = lines;
    return invoice;
  };
  // Five records, 10002 twice; the header counts only four of them.
  const std::vector<Invoice> records = {numbered(10001, 0), numbered(10002, 1), numbered(0, 0), numbered(10002, 2),
                                        numbered(10005, 0)};
  std::string bytes = salesFileBytes(4, records);
  testing::writeFile(kSalesFileName, bytes);
  struct Case {
    std::uint32_t number;
    std::optional<std::uint16_t> position;
  };
  const Case cases[] = {{10001, 0}, {10002, 1}, {0, 2}, {10005, std::nullopt}, {99, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(numberFrom(4, c.number, 0), c.position) << c.number;
  // A count beyond the file, whose last record is cut short: that record
  // counts, those behind the end are absent.
  bytes = salesFileBytes(9, records);
  bytes.resize(bytes.size() - 100);
  testing::writeFile(kSalesFileName, bytes);
  EXPECT_EQ(numberFrom(9, 10005, 0), std::optional<std::uint16_t>(4));
  EXPECT_EQ(numberFrom(9, 99, 0), std::nullopt);
}

}  // namespace
}  // namespace tesselink
