// Helpers for the viewer's tests: a small store written into the scratch
// directory, a viewer run over the headless back end that keeps every
// screen shown, a recording `lp` first on PATH, and expected screens kept as
// readable files in viewer/testdata.
#ifndef TESSELINK_TESTING_VIEWER_FIXTURES_H_
#define TESSELINK_TESTING_VIEWER_FIXTURES_H_

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "number/money_format.h"
#include "sales/invoice.h"
#include "sales/sales_file.h"
#include "screen/headless_backend.h"
#include "store/category.h"
#include "store/store_config.h"
#include "store/text_field.h"
#include "testing/recording_backend.h"
#include "testing/store_files.h"
#include "viewer/screen_picture.h"
#include "viewer/viewer.h"

namespace tesselink::testing {

// A sales file: the count, four unread header bytes, then the records.
inline std::string salesFile(std::uint16_t count, const std::vector<Invoice>& records) {
  return salesFileBytes(count, records, {0xAA, 0xBB, 0xCC, 0xDD});
}

inline void writeSales(const std::vector<Invoice>& invoices) {
  writeFile(kSalesFileName, salesFile(static_cast<std::uint16_t>(invoices.size()), invoices));
}

// An amount as the store keeps it: cents / 100, stored with unlimited decimals.
inline DecimalNumber cents(std::int64_t amount) { return centsToDecimal(amount); }

inline CatalogItem item(std::string_view name, std::int64_t priceCents,
                        const std::array<std::string_view, kNoteLines>& notes = {}) {
  return makeCatalogItem(name, notes, cents(priceCents));
}

// Writes category file `number` holding `items`.
inline void writeCategory(std::uint16_t number, const std::vector<CatalogItem>& items) {
  CategoryHeader header;
  setFieldText(header.name, "Category " + std::to_string(number));
  header.itemCount = static_cast<std::uint16_t>(items.size());
  std::string bytes = bytesOf(header);
  for (const CatalogItem& entry : items) bytes += bytesOf(entry);
  writeFile(categoryFileName(number), bytes);
}

// Category files of every shape a load meets, CAT.000 holding `first`:
// CAT.001 has no file, CAT.002 is a header cut short, CAT.003 ends inside
// its second item, and CAT.004 claims 250 items and holds 3.
inline void writeCategoriesOfEveryShape(const std::vector<CatalogItem>& first) {
  writeCategory(0, first);
  writeFile(categoryFileName(2), "Short");
  CategoryHeader header;
  header.itemCount = 5;
  const std::string whole = bytesOf(header) + bytesOf(item("Garden hose", 2299));
  writeFile(categoryFileName(3), whole + bytesOf(item("Rake", 1599)).substr(0, 70));
  header.itemCount = 250;
  writeFile(categoryFileName(4),
            bytesOf(header) + bytesOf(item("A", 1)) + bytesOf(item("B", 2)) + bytesOf(item("C", 3)));
}

// The store's settings of the tests: home state PA, a tax rate of 0.06 and
// the five card names.
inline StoreConfig storeSettings(std::string_view homeState = "PA", std::int64_t taxPercent = 6) {
  StoreConfig config;
  setFieldText(config.homeState, homeState);
  config.taxRate = cents(taxPercent);
  const char* names[kCardNameCount] = {"Visa", "MasterCard", "American Express", "Discover", "Diners Club"};
  for (int k = 0; k < kCardNameCount; ++k) setFieldText(config.cardNames[k], names[k]);
  return config;
}

inline void writeSettings(const StoreConfig& config) { writeFile(kConfigFileName, bytesOf(config)); }

// An invoice with its customer; payment, lines and total are the test's.
inline Invoice customerInvoice(std::uint32_t number, std::string_view name, std::string_view state) {
  Invoice invoice{};
  invoice.invoiceNumber = number;
  invoice.date.day = 5;
  invoice.date.month = 12;
  invoice.date.year = 1993;
  setFieldText(invoice.customerName, name);
  setFieldText(invoice.address, "1659 Elm Court");
  setFieldText(invoice.city, "Philadelphia");
  setFieldText(invoice.state, state);
  setFieldText(invoice.zip, "19178");
  setFieldText(invoice.phone, "(215) 555-0857");
  return invoice;
}

inline void addLine(Invoice& invoice, std::uint16_t category, std::uint16_t itemIndex, std::uint16_t quantity) {
  invoice.lines[invoice.lineCount++] = {category, itemIndex, quantity};
}

// An invoice paid by card (number 9, from PA) and an item whose texts hold
// `bytes` in order: the invoice's name, address, city, zip, phone and card
// number, then the item's name and its four notes, each field as full as
// the bytes left allow (without a NUL when full). `left` is what did not
// fit.
struct TextsOfBytes {
  Invoice invoice;
  CatalogItem item{};
  std::string left;
};
inline TextsOfBytes textsOfBytes(std::string bytes) {
  TextsOfBytes texts;
  texts.invoice = customerInvoice(9, "", "PA");
  texts.invoice.paymentFlags = kPayCreditCard;
  const auto fill = [&bytes](char* field, std::size_t width) {
    const std::size_t take = std::min(width, bytes.size());
    std::memcpy(field, bytes.data(), take);
    bytes.erase(0, take);
  };
  Invoice& invoice = texts.invoice;
  fill(invoice.customerName, sizeof invoice.customerName);
  fill(invoice.address, sizeof invoice.address);
  fill(invoice.city, sizeof invoice.city);
  fill(invoice.zip, sizeof invoice.zip);
  fill(invoice.phone, sizeof invoice.phone);
  fill(invoice.cardNumber, sizeof invoice.cardNumber);
  fill(texts.item.name, sizeof texts.item.name - 1);
  for (auto& note : texts.item.notes) fill(note, sizeof note - 1);
  texts.left = std::move(bytes);
  return texts;
}

// The item names of the test store: one of 64 characters (the most a name
// holds), one of 58 (a list line of exactly 75 columns) and one with code
// page 437 letters.
inline constexpr std::string_view kLongestName = "Deluxe 40-piece socket and ratchet set, metric and SAE, in cases";
inline constexpr std::string_view kFittingName = "Outdoor motion-sensor floodlight, twin heads, 150 W lamps.";
inline constexpr std::string_view kAccentedName =
    "Pi\xA4"
    "ata cookie cutters, 6 shapes";
static_assert(kLongestName.size() == 64 && kFittingName.size() == 58);

// The test store: QZ.CNF of storeSettings(), CAT.000 and CAT.001, and the
// invoices of the screen and printout tests:
//   0  card (0x11, Discover), PA: 1 x 10.00, 3 x 2.50, 2 x the longest name,
//      120 x the fitting name, a line of a missing category and one of an
//      item beyond its category's end; stored total 99.99
//   1  check, NY, one line
//   2  money order (0x0C), PA, no lines
//   3  cash, PA, 50 lines
inline std::vector<Invoice> writeInvoiceStore() {
  writeSettings(storeSettings());
  writeCategory(
      0, {item("Claw hammer, 16 oz, fibreglass handle", 1000,
               {"Forged steel head, anti-vibration grip.", "Good seller with the nail assortment.",
                "Stock number 1000-1.", ""}),
          item("Paint brush, 2 in", 250),
          item(kLongestName, 6950,
               {"Quick-release ratchet, 1/4 and 3/8 in drive.", "Lifetime warranty card in the case.", "", "Aisle 4."}),
          item(kFittingName, 123450)});
  writeCategory(1, {item("Garden hose, 50 ft, 5/8 in", 2299), item(kAccentedName, 495)});

  std::vector<Invoice> invoices;
  Invoice card = customerInvoice(10001, "Robert O'Brien", "PA");
  card.paymentFlags = kPayCheck | kPayCreditCard;
  card.cardType = 3;
  setFieldText(card.cardNumber, "6011 1506 0651");
  card.expirationMonth = 5;
  card.expirationYear = 97;
  addLine(card, 0, 0, 1);
  addLine(card, 0, 1, 3);
  addLine(card, 0, 2, 2);
  addLine(card, 0, 3, 120);
  addLine(card, 7, 0, 1);  // there is no CAT.007
  addLine(card, 0, 9, 4);  // CAT.000 holds 4 items
  card.total = cents(9999);
  invoices.push_back(card);

  Invoice check = customerInvoice(10002,
                                  "James Schr\x94"
                                  "der",
                                  "NY");
  setFieldText(check.city, "Buffalo");
  check.paymentFlags = kPayCheck;
  check.cardType = 1;  // left from an earlier sale: not a card invoice
  setFieldText(check.cardNumber, "5100 0000 0000 0000");
  addLine(check, 1, 1, 2);
  check.total = cents(990);
  invoices.push_back(check);

  Invoice empty = customerInvoice(10003, "Ana Lima", "PA");
  empty.paymentFlags = kPayMoneyOrder | kPayCash;
  empty.total = cents(0);
  invoices.push_back(empty);

  Invoice full = customerInvoice(10004,
                                 "Mar\xA1"
                                 "a Gonz\xA0"
                                 "lez",
                                 "PA");
  full.paymentFlags = kPayCash;
  for (int i = 0; i < kMaxInvoiceLines; ++i) {
    addLine(full, static_cast<std::uint16_t>(i % 2), static_cast<std::uint16_t>(i % 4 % (i % 2 ? 2 : 4)),
            static_cast<std::uint16_t>(i + 1));
  }
  full.total = cents(123456);
  invoices.push_back(full);

  writeSales(invoices);
  return invoices;
}

// A viewer over a back end that keeps every screen it showed, one per key
// wait.
struct ViewerRun {
  explicit ViewerRun(std::initializer_list<KeyCode> keys, StoreAccess access = StoreAccess::kWritableRequired)
      : backend(keys), toolkit(backend), viewer(toolkit, access) {
    backend.toolkit = &toolkit;
  }
  RecordingBackend backend;
  WindowToolkit toolkit;
  Viewer viewer;

  // Start-up, then the main window as the browse loop opens it, with the
  // invoice drawn and no list over it.
  void showFirstInvoice() {
    ASSERT_TRUE(viewer.startUp());
    toolkit.clearScreen(0x00);
    viewer.openMainWindow();
    viewer.drawInvoice();
  }
};

// The invoice number and the subtotal, tax and total of one invoice as the
// screen shows them: the number from interior row 0, column 17, the amounts
// from screen rows 18 to 20 behind their labels at column 58, blanks left off.
struct ShownTotals {
  std::string number;
  std::string subtotal;
  std::string tax;
  std::string total;
};

inline std::string withoutBlanks(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// What the viewer over the headless back end shows for each of the first
// `count` invoices of the store in the current directory, stepping through
// them with PgDn.
inline std::vector<ShownTotals> shownTotals(int count) {
  ViewerRun run({});
  for (int i = 1; i < count; ++i) run.backend.pushKeys({kKeyPgDn});
  run.backend.pushKeys({kKeyEsc});
  std::vector<ShownTotals> shown;
  if (run.viewer.run() != Viewer::Ending::kLeft) return shown;
  constexpr int kAmountColumn = 58;
  constexpr int kLabelWidth = 11;
  const auto amount = [](const ScreenBuffer& screen, int row) {
    return withoutBlanks(screenText(screen, row, kAmountColumn + kLabelWidth, kMoneyFieldWidth));
  };
  // One screen per key wait: invoice i is the one shown at wait i.
  for (const ScreenBuffer& screen : run.backend.screens) {
    if (static_cast<int>(shown.size()) == count) break;
    shown.push_back(
        {withoutBlanks(screenText(screen, 1, 18, 10)), amount(screen, 18), amount(screen, 19), amount(screen, 20)});
  }
  return shown;
}

// An `lp` of our own, first on PATH for the life of the object, that keeps
// each page it reads as page0, page1, ... in its directory, and notes where
// its standard output went.
class RecordingLp {
 public:
  // With `installed` false the directory stays empty: no lp on PATH at all.
  explicit RecordingLp(bool installed = true) : previousPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    if (installed) {
      const std::string script = directory_ + "/lp";
      std::ofstream(script) << "#!/bin/sh\n"
                               "dir=$(dirname \"$0\")\n"
                               "n=$(ls \"$dir\" | grep -c '^page')\n"
                               "where=$(readlink /proc/$$/fd/1)\n"
                               "echo \"$where\" > \"$dir/out$n\"\n"
                               "echo \"$#\" > \"$dir/args$n\"\n"
                               "cat > \"$dir/page$n\"\n"
                               "echo 'lp: request id is printer-1 (1 file(s))'\n"
                               "echo 'lp: a word on the error stream' >&2\n";
      ::chmod(script.c_str(), 0755);
    }
    ::setenv("PATH", installed ? (directory_ + ":" + previousPath_).c_str() : directory_.c_str(), 1);
  }
  ~RecordingLp() { ::setenv("PATH", previousPath_.c_str(), 1); }
  RecordingLp(const RecordingLp&) = delete;
  RecordingLp& operator=(const RecordingLp&) = delete;

  // The pages read so far, in order.
  std::vector<std::string> pages() const {
    std::vector<std::string> pages;
    while (std::optional<std::string> page = readFile(file("page", pages.size()))) pages.push_back(*page);
    return pages;
  }
  // Where page n's lp had its standard output, and how many arguments it got.
  std::string output(std::size_t n) const { return readFile(file("out", n)).value_or(""); }
  std::string arguments(std::size_t n) const { return readFile(file("args", n)).value_or(""); }

  // The directory first on PATH, which holds the lp.
  const std::string& directory() const { return directory_; }
  // Makes `script` the lp instead of the recording one; "$dir" in it is
  // the directory.
  void replaceScript(const std::string& script) const {
    const std::string path = directory_ + "/lp";
    std::ofstream(path) << "#!/bin/sh\ndir=$(dirname \"$0\")\n" << script;
    ::chmod(path.c_str(), 0755);
  }

 private:
  std::string file(const char* kind, std::size_t n) const { return directory_ + "/" + kind + std::to_string(n); }
  std::string previousPath_;
  TemporaryDirectory scratch_{"tesselink-lp"};
  std::string directory_ = scratch_.path().string();
};

// The whole screen as the expected-screen files hold it.
inline std::string screenPicture(const ScreenBuffer& screen) {
  return "characters:\n" + screenCharacters(screen) + "attributes (" + attributeLegend() + "):\n" +
         screenAttributeLetters(screen);
}

// The pick list's entries as the expected-screen files list them: each
// slot up to the empty one that ends the list, between bars.
inline std::string listEntries(const Viewer& viewer) {
  std::string text = "list entries (lineTexts, each between bars):\n";
  int slot = 0;
  for (; slot < kLineTextSlots && !viewer.lineTexts()[slot].empty(); ++slot) {
    text += "|" + cp437ToUtf8(viewer.lineTexts()[slot]) + "|\n";
  }
  text += "slot " + std::to_string(slot) + " is empty and ends the list\n";
  return text;
}

// Compares `screen` with viewer/testdata/NAME.txt, whose first lines, up to
// "characters:", say what it shows. With TESSELINK_UPDATE_SCREENS=1 in the
// environment the file is rewritten from `screen` under `description`
// instead, for a developer to read and check before committing (a check
// with an empty description only compares).
// `extra`, when given, follows the screen in the file: the list entries of
// an invoice screen, say.
inline void expectScreen(const ScreenBuffer& screen, const std::string& name, const std::string& description,
                         const std::string& extra = "") {
  const std::string path = std::string(TESSELINK_VIEWER_TESTDATA) + "/" + name + ".txt";
  const std::string picture = screenPicture(screen) + extra;
  const char* update = std::getenv("TESSELINK_UPDATE_SCREENS");
  if (update && std::string(update) == "1" && !description.empty()) {
    std::ofstream(path, std::ios::binary) << description << "\n" << picture;
    return;
  }
  const std::optional<std::string> expected = readFile(path);
  ASSERT_TRUE(expected.has_value()) << "no expected screen " << path;
  const std::size_t start = expected->find("characters:\n");
  ASSERT_NE(start, std::string::npos) << path;
  EXPECT_EQ(picture, expected->substr(start)) << "the screen differs from " << path << "; it shows:\n" << picture;
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_VIEWER_FIXTURES_H_
