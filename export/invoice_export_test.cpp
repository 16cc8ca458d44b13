/*
 * Checks what an export of a store writes: the quoting of single CSV fields, the text forms of
 * dates, and whole runs compared with expected CSV records, JSON objects and damage reports. The
 * store tests share one path: they lay out a store's files in a ScratchDirectory, run the export
 * there through runExport, and split the output with jsonLines or csvRecords. Since runExport
 * works on relative file names, the scratch directory has to exist before the store is written or
 * the export run. Expected totals come from shownTotals or stand as literals, so the export is not
 * measured against its own figures. The last test leaves the export aside and compares items from
 * CategoryCache with those loadCategory gives.
 */
#include "export/invoice_export.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "export/store_export.h"
#include "sales/category_cache.h"
#include "store/text_field.h"
#include "testing/csv_table.h"
#include "testing/export_result.h"
#include "testing/viewer_fixtures.h"

namespace tesselink {
namespace {

using nlohmann::json;
using testing::addLine;
using testing::bytesOf;
using testing::customerInvoice;
using testing::readFile;
using testing::salesFile;
using testing::ScratchDirectory;
using testing::shownTotals;
using testing::writeCategory;
using testing::writeFile;
using testing::writeInvoiceStore;
using testing::writeSales;
using testing::writeSettings;

// What one export wrote and returned.
struct ExportRun {
  // Starts as a failure, so a run whose status was never set cannot pass for a written export;
  // runExport replaces it with the returned one.
  ExportResult status = ExportResult::kWriteFailed;
  std::string output;
  std::string errors;
};

// Exports the store in the current directory into two files beside it.
ExportRun runExport(const ExportOptions& options, ExportTarget target = {}) {
  // O_TRUNC matters because a test may export several times in one directory: a shorter second
  // output must not keep the tail of the first.
  const int output = ::open("export.out", O_RDWR | O_CREAT | O_TRUNC, 0600);
  const int errors = ::open("export.err", O_RDWR | O_CREAT | O_TRUNC, 0600);
  // `target` is a copy, so only its descriptors are replaced. The caller's clock and progress
  // setting take effect, and the caller's own object stays as it was.
  target.output = output;
  target.error = errors;
  ExportRun run;
  run.status = exportResult(options, target);
  ::close(output);
  ::close(errors);
  run.output = readFile("export.out").value_or("<none>");
  run.errors = readFile("export.err").value_or("<none>");
  return run;
}

ExportOptions options(ExportFormat format, ExportRows rows = ExportRows::kLines,
                      CardNumbers cardNumbers = CardNumbers::kLastFour) {
  // The local variable hides the function of the same name from here to the end of the body.
  ExportOptions options;
  options.format = format;
  options.rows = rows;
  options.cardNumbers = cardNumbers;
  return options;
}

// The type of the first argument picks the overload: a format comes here and gets a default
// target, while ready ExportOptions go to the overload that also takes a clock or progress
// setting.
ExportRun runExport(ExportFormat format, ExportRows rows = ExportRows::kLines,
                    CardNumbers cardNumbers = CardNumbers::kLastFour) {
  return runExport(options(format, rows, cardNumbers));
}

// Parses each line by itself, so an object spread over two lines would fail: json::parse throws on
// incomplete text, which ends the test. std::getline takes a last line with or without its LF, so
// a missing final LF goes unnoticed here.
std::vector<json> jsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// The CSV records of `text`, each without its CR LF. The tests' stores hold
// no line ends in their texts, so a record is a line.
std::vector<std::string> csvRecords(const std::string& text) {
  std::vector<std::string> records;
  std::size_t start = 0;
  // `start` moves past each CR LF found. In "a\r\nb\r\n" the ends are found at 1 and 4, so `start`
  // goes 0, 3, 6 and finishes at the text's size; text left over after the last CR LF leaves it
  // short of that, which the check below reports.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    records.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last record has no CR LF";
  return records;
}

// Takes the header from CsvWriter itself, less the two characters of its CR LF. The column names
// are pinned as literals in the quoting test, so the other tests can rely on this text.
std::string csvHeader(ExportRows rows = ExportRows::kLines) {
  std::string header;
  CsvWriter(rows).appendHeader(header);
  return header.substr(0, header.size() - 2);
}

// Covers both directions: a comma, a double quote, CR or LF each force quotes, while an empty
// field, a leading blank, single quotes and UTF-8 bytes do not.
TEST(ExportCsv, QuotesTheFieldsThatNeedItAndDoublesTheirQuotes) {
  struct Case {
    std::string_view field;
    std::string_view written;
  };
  const Case cases[] = {
      {"", ""},
      {"Ana Lima", "Ana Lima"},
      {" 5/97", " 5/97"},
      {"Lantern, battery", "\"Lantern, battery\""},
      {"Climbing rose 'Cr\xC3\xA8me'", "Climbing rose 'Cr\xC3\xA8me'"},
      {"12\" ruler", "\"12\"\" ruler\""},
      {"\"", "\"\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
  };
  for (const Case& c : cases) {
    // Begins with text already in the string, so the test also shows that the field is appended
    // and leaves what stands before it unchanged.
    std::string out = "x,";
    appendCsvField(out, c.field);
    EXPECT_EQ(out, "x," + std::string(c.written)) << c.field;
  }
  // Written out in full rather than joined from kInvoiceColumns, so that renaming or moving a
  // column there fails here.
  const std::string invoiceColumns =
      "position,invoice_number,date,stored_date,name,address,city,state,zip,phone,payment,card_type,card_number,"
      "expiration,line_count,subtotal,subtotal_cents,tax,tax_cents,total,total_cents";
  EXPECT_EQ(csvHeader(ExportRows::kInvoices), invoiceColumns);
  EXPECT_EQ(csvHeader(ExportRows::kLines),
            invoiceColumns +
                ",line,category,category_name,item,item_name,unit_price,unit_price_cents,quantity,"
                "line_amount,line_amount_cents");
}

// The cases sit on both sides of each limit: 14 and 15 October 1582, the years 9999 and 10000, and
// 29 February in 2000 (a leap year) and in 1900 (not one). The stored numbers must come back
// unchanged in all of them.
TEST(ExportDate, IsIso8601ForAGregorianDateOfFourDigitsAndTheStoredNumbersAlways) {
  struct Case {
    int year;
    unsigned month;
    unsigned day;
    std::string_view iso;  // "" for none
    std::string_view stored;
  };
  const Case cases[] = {
      {1993, 1, 6, "1993-01-06", "1/6/1993"},
      {2000, 2, 29, "2000-02-29", "2/29/2000"},
      {1582, 10, 15, "1582-10-15", "10/15/1582"},  // the first Gregorian day
      {9999, 12, 31, "9999-12-31", "12/31/9999"},
      {1993, 2, 30, "", "2/30/1993"},  // no such day
      {1900, 2, 29, "", "2/29/1900"},
      {1993, 13, 1, "", "13/1/1993"},
      {0, 0, 0, "", "0/0/0"},            // a zeroed record
      {1582, 10, 14, "", "10/14/1582"},  // the module's Julian days of the change
      {1582, 10, 4, "", "10/4/1582"},
      {1066, 10, 14, "", "10/14/1066"},  // a Julian date, which ISO 8601 would misread
      {-44, 3, 15, "", "3/15/-44"},
      {10000, 1, 1, "", "1/1/10000"},  // valid for the module, past four digits
      {25000, 12, 31, "", "12/31/25000"},
      {-32768, 255, 255, "", "255/255/-32768"},
  };
  for (const Case& c : cases) {
    StoredDate stored;
    // The casts narrow to the stored widths, so a case must fit them: years from -32768 to 32767,
    // months and days up to 255. The last case takes all three to a limit.
    stored.year = static_cast<std::int16_t>(c.year);
    stored.month = static_cast<std::uint8_t>(c.month);
    stored.day = static_cast<std::uint8_t>(c.day);
    stored.julianDay = 123;  // never consulted
    const ExportedDate date = exportedDate(stored);
    EXPECT_EQ(date.iso.value_or(""), c.iso) << c.stored;
    EXPECT_EQ(storedDateText(date), c.stored);
    EXPECT_EQ(date.year, c.year);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
  }
}

// The damage report of writeInvoiceStore's store, whose first invoice has
// a line of a missing category and one of an item beyond its category.
constexpr char kInvoiceStoreDamage[] =
    "tesselink: 1 invoice with lines of a missing category file (CAT.007), given an empty item priced 0.00 (first: "
    "record 1, invoice 10001)\n"
    "tesselink: 1 invoice with items beyond the end of their category (CAT.000), given an empty item priced 0.00 "
    "(first: record 1, invoice 10001)\n";

// An amount's cents column is its text's digits, or empty (null) for none.
std::string centsText(const std::string& amount) {
  // These texts have no digits to turn into cents, and std::stoll would throw on them.
  if (amount == "inf" || amount == "-inf" || amount == "nan") return "";
  std::string digits;
  for (const char c : amount) {
    if (c != '.') digits += c;
  }
  // Going through a number drops leading zeros: "0.96" becomes "096" and then "96", and "0.00"
  // becomes "0". A minus sign is kept with the digits, so "-1.50" gives "-150".
  return std::to_string(std::stoll(digits));
}

TEST(StoreExport, TotalsAreWhatTheScreenShowsInEveryForm) {
  ScratchDirectory directory;
  const std::vector<Invoice> invoices = writeInvoiceStore();
  const std::vector<testing::ShownTotals> shown = shownTotals(static_cast<int>(invoices.size()));
  // The loops below use one index for both lists, so a difference in length has to end the test
  // here.
  ASSERT_EQ(shown.size(), invoices.size());

  const ExportRun jsonl = runExport(ExportFormat::kJsonl);
  EXPECT_EQ(jsonl.status, ExportResult::kDamaged);
  EXPECT_EQ(jsonl.errors, kInvoiceStoreDamage);
  const std::vector<json> objects = jsonLines(jsonl.output);
  ASSERT_EQ(objects.size(), invoices.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("invoice " + std::to_string(i));
    // Positions count from 1 while the objects are indexed from 0.
    EXPECT_EQ(objects[i]["position"], i + 1);
    EXPECT_EQ(std::to_string(objects[i]["invoice_number"].get<unsigned>()), shown[i].number);
    EXPECT_EQ(objects[i]["subtotal"], shown[i].subtotal);
    EXPECT_EQ(objects[i]["tax"], shown[i].tax);
    EXPECT_EQ(objects[i]["total"], shown[i].total);
    EXPECT_EQ(std::to_string(objects[i]["total_cents"].get<long long>()), centsText(shown[i].total));
  }

  // Every row of an invoice carries its totals, in both kinds of rows.
  for (const ExportRows rows : {ExportRows::kLines, ExportRows::kInvoices}) {
    const ExportRun csv = runExport(ExportFormat::kCsv, rows);
    EXPECT_EQ(csv.status, ExportResult::kDamaged);
    EXPECT_EQ(csv.errors, kInvoiceStoreDamage);
    EXPECT_TRUE(csv.output.starts_with(csvHeader(rows) + "\r\n"));
    // The qualified name is needed: this helper gives records addressed by column name, without
    // the header row, unlike the csvRecords above, which returns raw lines with the header first.
    const auto records = testing::csvRecords(csv.output);
    // The four invoices have 6, 1, 0 and 50 lines. The one without lines still gives a row of its
    // own, hence 6 + 1 + 1 + 50 = 58 rows of lines against 4 rows of invoices.
    ASSERT_EQ(records.size(), rows == ExportRows::kLines ? 6u + 1 + 1 + 50 : invoices.size());
    for (const auto& record : records) {
      // A position of 0 would wrap to a huge unsigned index, which the next check stops before
      // `shown` is read.
      const std::size_t index = std::stoul(record.at("position")) - 1;
      ASSERT_LT(index, shown.size());
      EXPECT_EQ(record.at("invoice_number"), shown[index].number);
      for (const auto& [column, value] : {std::pair{"subtotal", shown[index].subtotal},
                                          std::pair{"tax", shown[index].tax}, std::pair{"total", shown[index].total}}) {
        EXPECT_EQ(record.at(column), value) << column;
        EXPECT_EQ(record.at(std::string(column) + "_cents"), centsText(value)) << column;
      }
    }
  }
}

// Compares literal values for the store's invoices: one paid by card with unresolved lines, one
// paid by check, one without lines and one with 50.
TEST(StoreExport, WritesTheFieldsCardsAndResolvedLinesOfEachInvoice) {
  ScratchDirectory directory;
  writeInvoiceStore();
  const std::vector<json> objects = jsonLines(runExport(ExportFormat::kJsonl).output);
  ASSERT_EQ(objects.size(), 4u);

  const json& card = objects[0];
  EXPECT_EQ(card["position"], 1);
  EXPECT_EQ(card["invoice_number"], 10001);
  EXPECT_EQ(card["date"], "1993-12-05");
  EXPECT_EQ(card["stored_date"], (json{{"month", 12}, {"day", 5}, {"year", 1993}}));
  EXPECT_EQ(card["name"], "Robert O'Brien");
  EXPECT_EQ(card["address"], "1659 Elm Court");
  EXPECT_EQ(card["city"], "Philadelphia");
  EXPECT_EQ(card["state"], "PA");
  EXPECT_EQ(card["zip"], "19178");
  EXPECT_EQ(card["phone"], "(215) 555-0857");
  EXPECT_EQ(card["payment"], "Credit Card");
  EXPECT_EQ(card["card_type"], "Discover");
  EXPECT_EQ(card["card_number"], "**** **** 0651");  // every digit but the last four masked
  EXPECT_EQ(card["expiration"], "5/97");
  EXPECT_EQ(card["line_count"], 6);
  // The sum of the line amounts: 10.00 + 7.50 + 139.00 + 148140.00, the two unresolved lines
  // adding 0.00. The tax below is 6 percent of it, 8897.79.
  EXPECT_EQ(card["subtotal"], "148296.50");
  EXPECT_EQ(card["subtotal_cents"], 14829650);
  EXPECT_EQ(card["tax"], "8897.79");
  EXPECT_EQ(card["tax_cents"], 889779);
  // The stored total is exported, not one worked out again: subtotal and tax would add up to
  // 157194.29.
  EXPECT_EQ(card["total"], "99.99");
  EXPECT_EQ(card["total_cents"], 9999);
  ASSERT_EQ(card["lines"].size(), 6u);
  // Comparing whole objects also fails on an extra or absent member. The order of members does not
  // count in this comparison; the CSV records further down pin the order of the columns.
  EXPECT_EQ(card["lines"][1], (json{{"line", 2},
                                    {"category", 0},
                                    {"category_name", "Category 0"},
                                    {"item", 1},
                                    {"item_name", "Paint brush, 2 in"},
                                    {"unit_price", "2.50"},
                                    {"unit_price_cents", 250},
                                    {"quantity", 3},
                                    {"line_amount", "7.50"},
                                    {"line_amount_cents", 750}}));
  EXPECT_EQ(card["lines"][3]["item_name"], std::string(testing::kFittingName));
  EXPECT_EQ(card["lines"][3]["unit_price"], "1234.50");
  // The unit price 1234.50 times a quantity of 120.
  EXPECT_EQ(card["lines"][3]["line_amount"], "148140.00");
  // A category without a file and an index past the category's end both
  // give the default item; only a file gives the category a name.
  EXPECT_EQ(card["lines"][4], (json{{"line", 5},
                                    {"category", 7},
                                    {"category_name", ""},
                                    {"item", 0},
                                    {"item_name", ""},
                                    {"unit_price", "0.00"},
                                    {"unit_price_cents", 0},
                                    {"quantity", 1},
                                    {"line_amount", "0.00"},
                                    {"line_amount_cents", 0}}));
  EXPECT_EQ(card["lines"][5]["category_name"], "Category 0");
  EXPECT_EQ(card["lines"][5]["item"], 9);
  EXPECT_EQ(card["lines"][5]["item_name"], "");
  EXPECT_EQ(card["lines"][5]["unit_price"], "0.00");

  // Card fields left in a record not paid by card are not exported.
  EXPECT_EQ(objects[1]["payment"], "Check");
  // The members must be present and null. `objects` is const, so operator[] cannot add an absent
  // one and requires the key to exist.
  for (const char* field : {"card_type", "card_number", "expiration"}) EXPECT_TRUE(objects[1][field].is_null());
  // The literal is split because a hex escape takes in every hex digit that follows: "\xB6der"
  // would read the d and e as part of the escape. "\xB1" before "ata" below is split for the same
  // reason.
  EXPECT_EQ(objects[1]["name"],
            "James Schr\xC3\xB6"
            "der");
  EXPECT_EQ(objects[1]["lines"][0]["item_name"],
            "Pi\xC3\xB1"
            "ata cookie cutters, 6 shapes");
  EXPECT_EQ(objects[2]["payment"], "Money Order");
  EXPECT_EQ(objects[2]["line_count"], 0);
  // No lines give an empty array, not null and not an absent member, so a reader can loop over
  // "lines" without a special case.
  EXPECT_EQ(objects[2]["lines"], json::array());
  EXPECT_EQ(objects[3]["lines"].size(), 50u);
  // With the rows of invoices, no lines.
  for (const json& object : jsonLines(runExport(ExportFormat::kJsonl, ExportRows::kInvoices).output)) {
    EXPECT_FALSE(object.contains("lines"));
    EXPECT_TRUE(object.contains("line_count"));
  }
  // Whole card numbers when asked for.
  EXPECT_EQ(jsonLines(runExport(ExportFormat::kJsonl, ExportRows::kLines, CardNumbers::kFull).output)[0]["card_number"],
            "6011 1506 0651");

  // The 21 invoice columns as they must be repeated at the start of each of this invoice's rows.
  // The card number is masked by default, its blanks kept.
  const std::string firstInvoice =
      "1,10001,1993-12-05,12/5/1993,Robert O'Brien,1659 Elm Court,Philadelphia,PA,19178,(215) 555-0857,"
      "Credit Card,Discover,**** **** 0651,5/97,6,148296.50,14829650,8897.79,889779,99.99,9999";
  const std::vector<std::string> records = csvRecords(runExport(ExportFormat::kCsv).output);
  // The header and 58 rows. Records 1 to 6 belong to the first invoice, 7 to the second, 8 to the
  // third, which has no lines, and 9 to 58 to the fourth.
  ASSERT_EQ(records.size(), 59u);
  EXPECT_EQ(records[1], firstInvoice +
                            ",1,0,Category 0,0,\"Claw hammer, 16 oz, fibreglass handle\",10.00,1000,1,"
                            "10.00,1000");
  EXPECT_EQ(records[5], firstInvoice + ",5,7,,0,,0.00,0,1,0.00,0");
  EXPECT_EQ(records[7],
            "2,10002,1993-12-05,12/5/1993,James Schr\xC3\xB6"
            "der,1659 Elm Court,Buffalo,NY,19178,"
            "(215) 555-0857,Check,,,,1,9.90,990,0.00,0,9.90,990,1,1,Category 1,1,\"Pi\xC3\xB1"
            "ata cookie cutters, 6 shapes\",4.95,495,2,9.90,990");
  // The invoice without lines: one record, its ten line columns empty.
  const std::string emptyInvoice =
      "3,10003,1993-12-05,12/5/1993,Ana Lima,1659 Elm Court,Philadelphia,PA,19178,"
      "(215) 555-0857,Money Order,,,,0,0.00,0,0.00,0,0.00,0";
  // Ten commas: one in front of each of the ten empty line columns, so the row has as many fields
  // as the others.
  EXPECT_EQ(records[8], emptyInvoice + ",,,,,,,,,,");
  EXPECT_TRUE(records[58].starts_with("4,10004,")) << records[58];
  EXPECT_NE(records[58].find(",50,1,Category 1,1,"), std::string::npos) << records[58];

  const std::vector<std::string> invoiceRecords =
      csvRecords(runExport(ExportFormat::kCsv, ExportRows::kInvoices).output);
  ASSERT_EQ(invoiceRecords.size(), 5u);
  EXPECT_EQ(invoiceRecords[1], firstInvoice);
  // With rows of invoices the same invoice ends at total_cents, without the commas of the line
  // columns.
  EXPECT_EQ(invoiceRecords[3], emptyInvoice);
}

// Every text loses the blanks at its end (the catalogue pads item names to
// the screen's column), in every form; the blanks inside stay.
TEST(StoreExport, TextsLoseTheirTrailingBlanks) {
  ScratchDirectory directory;
  StoreConfig settings = testing::storeSettings();
  setFieldText(settings.cardNames[1], "MasterCard   ");
  writeSettings(settings);
  CategoryHeader header;
  setFieldText(header.name, "Garden  tools   ");
  header.itemCount = 1;
  // A category file is its header followed directly by its items, and itemCount has to agree with
  // the number of items appended.
  writeFile(categoryFileName(0), bytesOf(header) + bytesOf(testing::item("Rake,  wide             ", 1599)));
  Invoice invoice = customerInvoice(5, "Ana  Lima    ", "PA");
  // A field of blanks alone must come out empty: "" in JSON, and nothing between its two commas in
  // the CSV.
  setFieldText(invoice.city, "   ");
  invoice.paymentFlags = kPayCreditCard;
  // The card type is an index from 0 into the store's card names, so 1 picks the padded
  // "MasterCard" set above.
  invoice.cardType = 1;
  setFieldText(invoice.cardNumber, "5100 0000 0000 0001  ");
  invoice.expirationMonth = 12;
  invoice.expirationYear = 5;
  addLine(invoice, 0, 0, 1);
  writeSales({invoice});

  const json object = jsonLines(runExport(ExportFormat::kJsonl).output).at(0);
  EXPECT_EQ(object["name"], "Ana  Lima");
  EXPECT_EQ(object["state"], "PA");
  EXPECT_EQ(object["city"], "");
  EXPECT_EQ(object["card_type"], "MasterCard");
  EXPECT_EQ(object["card_number"], "**** **** **** 0001");
  EXPECT_EQ(object["expiration"], "12/ 5");  // the blank inside stays
  EXPECT_EQ(object["lines"][0]["category_name"], "Garden  tools");
  EXPECT_EQ(object["lines"][0]["item_name"], "Rake,  wide");
  const std::vector<std::string> records = csvRecords(runExport(ExportFormat::kCsv).output);
  ASSERT_EQ(records.size(), 2u);
  // The price 15.99 at 6 percent gives a tax of 0.9594, shown as 0.96. The total stays at 0.00
  // because the stored one is written. The item name is quoted for its comma, not for its blanks.
  EXPECT_EQ(records[1],
            "1,5,1993-12-05,12/5/1993,Ana  Lima,1659 Elm Court,,PA,19178,(215) 555-0857,Credit Card,"
            "MasterCard,**** **** **** 0001,12/ 5,1,15.99,1599,0.96,96,0.00,0,1,0,Garden  tools,0,"
            "\"Rake,  wide\",15.99,1599,1,15.99,1599");
}

// A store naming more categories than the catalogue keeps: every line of
// every invoice still has its own category's and item's texts, across the
// invoices during which the catalogue fills up.
TEST(StoreExport, AStoreOfMoreCategoriesThanTheCatalogueKeepsExportsRight) {
  ScratchDirectory directory;
  constexpr int kCategories = static_cast<int>(ExportCatalog::kMaxKeptCategories) + 76;
  for (int number = 0; number < kCategories; ++number) {
    // The second item is priced at the category's own number in cents, so a price taken from
    // another category shows up as a wrong number.
    writeCategory(static_cast<std::uint16_t>(number), {testing::item("first of " + std::to_string(number), 100),
                                                       testing::item("second of " + std::to_string(number), number)});
  }
  std::vector<Invoice> invoices;
  int next = 0;
  // One invoice more than the whole quotient gives over 2 * kCategories lines, so each category is
  // named at least twice, the second time after all of them have been seen. With 120 categories
  // and 50 lines it would be 240 / 50 + 1 = 5 invoices, 250 lines.
  for (int n = 0; n < 2 * kCategories / kMaxInvoiceLines + 1; ++n) {
    Invoice invoice = customerInvoice(static_cast<std::uint32_t>(n), "A", "NY");
    for (int k = 0; k < kMaxInvoiceLines; ++k, ++next) {
      // The running count goes on across invoices, so consecutive lines name consecutive
      // categories and start again at 0 after the last.
      addLine(invoice, static_cast<std::uint16_t>(next % kCategories), 1, 1);
    }
    invoices.push_back(invoice);
  }
  writeSales(invoices);
  const ExportRun run = runExport(ExportFormat::kJsonl);
  ASSERT_EQ(run.status, ExportResult::kWritten);
  const std::vector<json> objects = jsonLines(run.output);
  ASSERT_EQ(objects.size(), invoices.size());
  int line = 0;
  for (const json& object : objects) {
    for (const json& item : object["lines"]) {
      // Repeats the count of the writing loop, which ties each exported line to the category it
      // was given.
      const int number = line++ % kCategories;
      ASSERT_EQ(item["category"], number);
      EXPECT_EQ(item["category_name"], "Category " + std::to_string(number));
      EXPECT_EQ(item["item_name"], "second of " + std::to_string(number));
      EXPECT_EQ(item["unit_price_cents"], number);
    }
  }
  // Catches lines dropped at the end of an invoice, which the comparisons inside the loop would
  // not miss.
  EXPECT_EQ(line, next);
}

TEST(StoreExport, BrokenRecordsAreExportedWithTheScreensMends) {
  ScratchDirectory directory;
  writeSettings(testing::storeSettings());
  writeCategory(0, {testing::item("Claw hammer", 1000)});

  Invoice broken = customerInvoice(77, "", "PA");
  // Every field full to its width, with no NUL: read to the width, no further.
  std::memset(broken.customerName, 'N', sizeof broken.customerName);
  broken.customerName[0] = '\x01';  // control bytes show as their symbols
  broken.customerName[1] = '\x0A';
  broken.customerName[2] = '\x0D';
  broken.customerName[3] = '\x7F';
  broken.customerName[4] = '\xFF';
  broken.customerName[5] = ',';
  broken.customerName[6] = '"';
  std::memcpy(broken.state, "PAX", 3);
  // The high bits are set beside the payment flag; the export must still read the payment as
  // "Credit Card".
  broken.paymentFlags = 0xE0 | kPayCreditCard;
  broken.cardType = 9;  // names no card of the store
  std::memset(broken.cardNumber, '9', sizeof broken.cardNumber);
  broken.expirationMonth = 255;
  broken.expirationYear = 0;
  broken.date = {};
  broken.date.month = 2;
  broken.date.day = 30;
  broken.date.year = 1993;
  // Category 0, item 0, quantity 2 in all the lines, so the damaged count decides how many of them
  // add to the subtotal.
  for (auto& line : broken.lines) line = {0, 0, 2};
  broken.lineCount = 999;  // counts as 50

  Invoice cut = customerInvoice(78, "Ana Lima", "PA");
  addLine(cut, 0, 0, 1);
  cut.lineCount = 40;  // the lines behind the end of the file read as zeros: 40 lines of item 0
  // The header counts 3 records over 2, which gives the report its missing record 3 besides the
  // one cut short.
  std::string bytes = salesFile(3, {broken, cut});
  bytes.resize(kSalesHeaderSize + sizeof(Invoice) + 300);  // ends inside record 1's lines
  writeFile(kSalesFileName, bytes);

  const std::vector<testing::ShownTotals> shown = shownTotals(2);
  ASSERT_EQ(shown.size(), 2u);
  const ExportRun run = runExport(ExportFormat::kJsonl);
  EXPECT_EQ(run.status, ExportResult::kDamaged);
  // The report tells damage to the sales file first and then what was mended inside the invoices.
  // Both invoices are exported all the same.
  EXPECT_EQ(run.errors,
            "tesselink: QZSALES.DAT: 1 record cut short by the end of the file, completed with zeros (first: "
            "record 2, invoice 78)\n"
            "tesselink: QZSALES.DAT: 1 record of the header's count missing, not read (first: record 3)\n"
            "tesselink: 1 invoice with a line count above 50, read as 50 (first: record 1, invoice 77)\n"
            "tesselink: 1 invoice paid by a card type above 4, given no card name (first: record 1, invoice 77)\n");
  const std::vector<json> objects = jsonLines(run.output);
  ASSERT_EQ(objects.size(), 2u);

  const json& first = objects[0];
  // Control bytes appear as their code page 437 symbols in UTF-8: 0x01, 0x0A, 0x0D and 0x7F as a
  // smiley, an inverse circle, a note and a house, and 0xFF as a no-break space. Seven bytes of
  // the field were replaced, so 61 of the N's remain.
  EXPECT_EQ(first["name"], "\xE2\x98\xBA\xE2\x97\x99\xE2\x99\xAA\xE2\x8C\x82\xC2\xA0,\"" + std::string(61, 'N'));
  EXPECT_EQ(first["state"], "PAX");
  EXPECT_TRUE(first["date"].is_null());
  EXPECT_EQ(first["stored_date"], (json{{"month", 2}, {"day", 30}, {"year", 1993}}));
  EXPECT_EQ(first["payment"], "Credit Card");
  // Empty rather than null: the invoice is paid by card, only the card has no name. Null is kept
  // for invoices paid in another way.
  EXPECT_EQ(first["card_type"], "");
  // The field has no NUL and is read to its width of 30 characters, of which the last four stay
  // visible.
  EXPECT_EQ(first["card_number"], std::string(26, '*') + "9999");
  EXPECT_EQ(first["expiration"], "255/ 0");
  EXPECT_EQ(first["line_count"], 50);
  EXPECT_EQ(first["lines"].size(), 50u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(objects[i]["subtotal"], shown[i].subtotal) << i;
    EXPECT_EQ(objects[i]["tax"], shown[i].tax) << i;
    EXPECT_EQ(objects[i]["total"], shown[i].total) << i;
  }
  // The count of 999 is read as 50, so 50 lines of 2 at 10.00.
  EXPECT_EQ(first["subtotal"], "1000.00");
  EXPECT_EQ(first["tax"], "0.00");  // "PAX" is not the home state

  const json& second = objects[1];
  EXPECT_EQ(second["invoice_number"], 78);
  EXPECT_EQ(second["lines"].size(), 40u);
  // The zeros filled in are a valid line of category 0, item 0, so the name and price are found;
  // the quantity of 0 is what makes the amount 0.00.
  EXPECT_EQ(second["lines"][39], (json{{"line", 40},
                                       {"category", 0},
                                       {"category_name", "Category 0"},
                                       {"item", 0},
                                       {"item_name", "Claw hammer"},
                                       {"unit_price", "10.00"},
                                       {"unit_price_cents", 1000},
                                       {"quantity", 0},
                                       {"line_amount", "0.00"},
                                       {"line_amount_cents", 0}}));
  EXPECT_EQ(second["total"], "0.00");

  // The CSV quotes the name for its comma and quote.
  const std::vector<std::string> records = csvRecords(runExport(ExportFormat::kCsv).output);
  ASSERT_EQ(records.size(), 1u + 50 + 40);
  // The impossible 2/30 leaves the date column empty while stored_date still shows it. Inside the
  // quoted name the double quote is doubled.
  EXPECT_TRUE(
      records[1].starts_with("1,77,,2/30/1993,\"\xE2\x98\xBA\xE2\x97\x99\xE2\x99\xAA\xE2\x8C\x82\xC2\xA0,\"\"N"))
      << records[1];
}

TEST(StoreExport, NoInvoicesGiveTheHeaderRowAloneOrNothing) {
  ScratchDirectory directory;
  // Three ways to have no invoices: an empty file, one cut off inside its header, and a header
  // counting 0 although a record follows. Only the empty file counts as undamaged.
  const struct {
    std::string sales;
    const char* damage;  // the damage report, "" for none
  } cases[] = {
      {std::string(), ""},
      // The count's low byte alone says one invoice; there is none.
      {std::string(1, '\x01'),
       "tesselink: QZSALES.DAT: 1 record of the header's count missing, not read (first: "
       "record 1)\n"},
      {salesFile(0, {customerInvoice(1, "A", "PA")}),
       "tesselink: QZSALES.DAT: the header counts 0 invoices over 1 record, none read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sales.size()) + " bytes");
    writeFile(kSalesFileName, c.sales);
    const ExportRun csv = runExport(ExportFormat::kCsv);
    const ExportRun invoiceRows = runExport(ExportFormat::kCsv, ExportRows::kInvoices);
    const ExportRun jsonl = runExport(ExportFormat::kJsonl);
    const ExportResult status = *c.damage == '\0' ? ExportResult::kWritten : ExportResult::kDamaged;
    EXPECT_EQ(invoiceRows.status, status);
    EXPECT_EQ(invoiceRows.output, csvHeader(ExportRows::kInvoices) + "\r\n");
    EXPECT_EQ(jsonl.errors, c.damage);
    EXPECT_EQ(csv.status, status);
    EXPECT_EQ(csv.output, csvHeader() + "\r\n");
    EXPECT_EQ(jsonl.status, status);
    // JSON Lines has no header, so no invoices means no bytes at all.
    EXPECT_EQ(jsonl.output, "");
  }
}

TEST(StoreExport, SalesFileThatCannotBeOpenedEndsWithItsMessage) {
  ScratchDirectory directory;
  const ExportRun run = runExport(ExportFormat::kCsv);
  EXPECT_EQ(run.status, ExportResult::kSalesFileMissing);
  EXPECT_EQ(run.errors, "tesselink: QZSALES.DAT file not found.\n");
  // Not even the CSV header is written, so a failed start leaves no output that looks like an
  // empty store.
  EXPECT_EQ(run.output, "");

  testing::expectWithEveryOddFile({kSalesFileName}, [] {
    const ExportRun odd = runExport(ExportFormat::kJsonl);
    return odd.status == ExportResult::kSalesFileMissing && odd.errors == "tesselink: QZSALES.DAT file not found.\n" &&
           odd.output.empty();
  });
  // The other files, odd, count as missing: the defaults, the default item.
  // (The odd files that are links to devices also lead out of the store,
  // which the report tells on a line of its own, first.)
  testing::expectWithEveryOddFile({kConfigFileName, "CAT.000"}, [] {
    Invoice invoice = customerInvoice(5, "Ana Lima", "PA");
    addLine(invoice, 0, 0, 2);
    writeSales({invoice});
    ExportRun odd = runExport(ExportFormat::kCsv);
    if (odd.errors.find("outside the store's directory, followed") != std::string::npos) {
      // Drops the first line with its LF, so the comparison below is the same for all kinds of odd
      // file.
      odd.errors.erase(0, odd.errors.find('\n') + 1);
    }
    return odd.status == ExportResult::kDamaged &&
           odd.errors ==
               "tesselink: 1 invoice with lines of a category file that is not a regular file (CAT.000), "
               "given an empty item priced 0.00 (first: record 1, invoice 5)\n" &&
           odd.output.ends_with(",0.00,0,0.00,0,0.00,0,1,0,,0,,0.00,0,2,0.00,0\r\n");
  });
}

TEST(StoreExport, WriteErrorEndsTheExportWithItsMessageAndStatus3) {
  ScratchDirectory directory;
  writeInvoiceStore();

  ExportTarget full;
  // On Linux each write to /dev/full fails with ENOSPC, which gives the message expected below.
  // runExport is not used because it would put its own file in place of this descriptor.
  full.output = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full.output, 0);
  full.error = ::open("export.err", O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(exportResult(options(ExportFormat::kCsv), full), ExportResult::kWriteFailed);
  ::close(full.output);
  ::close(full.error);
  EXPECT_EQ(readFile("export.err"), "tesselink: cannot write the export: No space left on device\n");

  // A pipe whose reader has gone (`export | head`): with SIGPIPE ignored,
  // as the command does, the write fails with EPIPE, and the export ends
  // without a word.
  struct sigaction ignore {
  }, previous{};
  // This has to be in place before the export writes: the default action of SIGPIPE would end the
  // whole test process. The earlier action is put back after the run.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  ExportTarget closed;
  closed.output = pipeFds[1];
  closed.error = ::open("export.err", O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(exportResult(options(ExportFormat::kJsonl), closed), ExportResult::kWriteFailed);
  ::close(pipeFds[1]);
  ::close(closed.error);
  ::sigaction(SIGPIPE, &previous, nullptr);
  // O_TRUNC emptied the file that held the message of the full device, so an empty text here
  // belongs to this second run alone.
  EXPECT_EQ(readFile("export.err"), "");
}

TEST(StoreExport, ProgressLineComesAfterASecondAndEndsWithTheCount) {
  ScratchDirectory directory;
  std::vector<Invoice> invoices(300, customerInvoice(1, "Ana Lima", "PA"));
  writeSales(invoices);

  // Each reading of the clock finds it 0.4 s later: the start, then at 64,
  // 128, 192 and 256 invoices.
  const auto slowClock = [] {
    // The count is shared through a pointer, so copies of the clock go on with one count instead
    // of each starting at zero. That is also why `quiet` below is given a new clock rather than
    // the one copied from `slow`.
    auto ticks = std::make_shared<int>(0);
    return [ticks] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(400 * (*ticks)++)); };
  };
  ExportTarget slow;
  slow.showProgress = true;
  slow.now = slowClock();
  // The readings are 0 ms at the start, then 400, 800, 1200 and 1600. The line first appears at
  // 192 invoices, when more than a second has passed, and again at 256, then ends with the full
  // count and a LF. Each text starts with CR to overwrite the one before.
  EXPECT_EQ(runExport(options(ExportFormat::kJsonl), slow).errors,
            "\rtesselink: exported 192 of 300 invoices\rtesselink: exported 256 of 300 invoices"
            "\rtesselink: exported 300 of 300 invoices\n");

  ExportTarget quiet = slow;
  quiet.showProgress = false;
  quiet.now = slowClock();
  EXPECT_EQ(runExport(options(ExportFormat::kJsonl), quiet).errors, "");

  ExportTarget fast;
  fast.showProgress = true;
  // Time stands still, so the first second never passes; such a run writes no closing count
  // either.
  fast.now = [] { return std::chrono::steady_clock::time_point(); };
  EXPECT_EQ(runExport(options(ExportFormat::kJsonl), fast).errors, "");
}

// Items from the cache equal those of the viewer's own load into one
// Category, whatever was loaded before, and each file is read once.
TEST(CategoryCache, GivesTheViewersItemsAndReadsEachCategoryOnce) {
  ScratchDirectory directory;
  testing::writeCategoriesOfEveryShape({testing::item("Claw hammer", 1000), testing::item("Paint brush", 250)});
  StoreConfig config;
  CategoryCache cache(config);
  StoreConfig viewerConfig;
  FileStream viewerStream;
  Category viewerCategory;
  // clang-format off
  const std::pair<std::uint16_t, std::uint16_t> requests[] = {
      {0, 1}, {4, 2}, {2, 0}, {0, 0}, {3, 1}, {1, 0}, {3, 4}, {4, 99}, {4, 100}, {2, 3}, {0, 7}, {3, 0}, {4, 0}};
  // clang-format on
  for (const auto& [number, index] : requests) {
    // The viewer's side loads into the same Category for each request, so the requests jump
    // between categories and come back, to show whether contents of an earlier load affect an
    // item.
    loadCategory(viewerStream, viewerConfig, viewerCategory, number);
    // Compares the raw bytes of the items, so text behind a name's NUL would count as a difference
    // too.
    EXPECT_EQ(bytesOf(cache.item(number, index)), bytesOf(itemAt(viewerCategory, index)))
        << "category " << number << " item " << index;
  }
  // The requests name five categories, one of them without a file, and come back to several of
  // them; loads() must not count those returns or the missing file.
  EXPECT_EQ(cache.loads(), 4u) << "every file once; the missing one never";

  // Thousands of categories without files take nothing from what it holds.
  for (std::uint16_t number = 100; number < 100 + CategoryCache::kMaxHeldCategories; ++number) {
    EXPECT_EQ(bytesOf(cache.item(number, 0)), bytesOf(CatalogItem{}));
  }
  // Asks again for items loaded before the run of missing categories, to show that those requests
  // neither displaced nor changed them.
  EXPECT_EQ(fieldText(cache.item(0, 1).name), "Paint brush");
  EXPECT_EQ(fieldText(cache.item(4, 2).name), "C");
}

}  // namespace
}  // namespace tesselink
