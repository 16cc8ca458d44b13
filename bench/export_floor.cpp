/*
 * Turns a store's settings, category and sales files into export text in three forms, or into
 * SQLite rows, with one reader, Floor, behind both writers. For each invoice in file order,
 * Floor::record hands out a copy, Floor::figure works out its amounts, dates and texts into a
 * reused Figures, and then a form's function or the bound statements write them. Figures holds
 * pointers and views into Floor, so it is good only until the next record call. The text functions
 * take the place to write at and return the place just behind what they wrote, so calls chain
 * through `at`.
 */
#include "bench/export_floor.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/write_all.h"
#include "date/julian_day.h"
#include "export/sqlite_export.h"
#include "number/decimal_number.h"
#include "number/money_format.h"
#include "sales/invoice.h"
#include "store/category.h"
#include "store/store_config.h"

namespace export_floor {

namespace {

using namespace tesselink;

// The output is flushed between invoices once this much is held, so a write can be larger than
// this by part of an invoice.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// True says that the file could be opened; bytes then holds what was read, which is nothing when
// its size cannot be told.
bool readWhole(const std::string& name, std::string& bytes) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bytes.resize(::fstat(fd, &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0);
  std::size_t got = 0;
  // A single read may give fewer bytes than asked for, so the loop goes on until the size is
  // reached or a read gives nothing or fails.
  for (ssize_t more; got < bytes.size() && (more = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;) {
    got += static_cast<std::size_t>(more);
  }
  // Cuts off the zero bytes that resize made for the part that was not read.
  bytes.resize(got);
  ::close(fd);
  return true;
}

// The field up to its first NUL, or all of its width when it has none. Trailing spaces stay, which
// matters where two fields are compared.
std::string_view untrimmed(const char* field, std::size_t width) {
  std::size_t length = 0;
  while (length < width && field[length] != '\0') ++length;
  return {field, length};
}

// As untrimmed, with the trailing spaces dropped as well: "Oslo  " gives "Oslo", and a field of
// spaces gives an empty view. The view points into the field and lives no longer than it does.
std::string_view trimmed(const char* field, std::size_t width) {
  std::size_t length = 0;
  while (length < width && field[length] != '\0') ++length;
  while (length > 0 && field[length - 1] == ' ') --length;
  return {field, length};
}

// The output is written through a pointer into room made ahead: each piece
// is a memcpy or a conversion in place, with no check of room per value.
template <std::size_t N>
char* lit(char* at, const char (&text)[N]) {
  // N counts the literal's terminating NUL, which must not reach the output, so N - 1 bytes are
  // copied.
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

char* bytes(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

template <typename Integer>
char* number(char* at, Integer value) {
  // The longest 64-bit integer takes 20 characters, so 24 always hold it and the error code needs
  // no look.
  return std::to_chars(at, at + 24, value).ptr;
}

// A text without comma or quote is converted in one call and written bare. Otherwise it is wrapped
// in quotes with its own quotes doubled: 6" pipe becomes "6"" pipe".
char* csvText(char* at, std::string_view text) {
  if (text.find_first_of(",\"") == std::string_view::npos) return writeCp437AsUtf8(at, text);
  *at++ = '"';
  // Goes one character at a time, since a quote may have to be put in before any of them.
  for (const char c : text) {
    if (c == '"') *at++ = '"';
    at = writeCp437AsUtf8(at, std::string_view(&c, 1));
  }
  *at++ = '"';
  return at;
}

// Writes the text in quotes with a backslash before each quote and backslash. The runs between
// them are converted whole: for a"b the run a is written, then \", and the tail b after the loop.
char* jsonText(char* at, std::string_view text) {
  *at++ = '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"' && text[i] != '\\') continue;
    at = writeCp437AsUtf8(at, text.substr(start, i - start));
    *at++ = '\\';
    *at++ = text[i];
    start = i + 1;
  }
  at = writeCp437AsUtf8(at, text.substr(start));
  *at++ = '"';
  return at;
}

// A text made once (a category's or an item's part of a row) into a string.
template <typename Write>
void made(std::string& out, std::string_view text, Write&& write) {
  const std::size_t start = out.size();
  // A code page 437 character takes at most three bytes in UTF-8, an escaped quote or backslash
  // two, and the quotes around the text two more. A text of 2 characters thus gets room for 8
  // bytes.
  out.resize(start + 3 * text.size() + 2);
  // Cuts the string back to where the writer stopped. The writer works straight in the string's
  // storage, so it must not resize `out` itself.
  out.resize(static_cast<std::size_t>(write(out.data() + start, text) - out.data()));
}

// An amount: its text and its cents (the text's digits).
struct Money {
  char text[160];
  std::size_t length = 0;
  // False when the text is not a plain amount with two decimals below the limit in set; cents then
  // means nothing, and the writers give an empty field or null for it.
  bool hasCents = false;
  std::int64_t cents = 0;

  // The cents come from the formatted text and not from the value, so the two cannot disagree in
  // rounding. "-12.50" gives the digits 1250 and the cents -1250.
  void set(Extended value) {
    length = formatMoney(text, sizeof text, value, 0);
    hasCents = false;
    std::int64_t digits = 0;
    const std::size_t first = text[0] == '-' ? 1 : 0;
    // The shortest text with cents is like "0.00", four characters behind any minus sign. The
    // length is tested first, which keeps text[length - 3] inside the text.
    if (length < first + 4 || text[length - 3] != '.') return;
    for (std::size_t i = first; i < length; ++i) {
      if (text[i] == '.') continue;
      if (text[i] < '0' || text[i] > '9') return;
      digits = digits * 10 + (text[i] - '0');
      // Below 2^53 a double holds every whole number exactly, so the cents survive the conversion
      // in money. Stopping here also keeps the next digits * 10 far from overflow.
      if (digits >= (std::int64_t{1} << 53)) return;
    }
    hasCents = true;
    cents = first ? -digits : digits;
  }
  std::string_view view() const { return {text, length}; }
};

// Writes two columns, each led by its comma: the text, then the cents. Without cents the second
// column stays empty but keeps its comma, so the columns behind it do not shift.
char* csvMoney(char* at, const Money& money) {
  *at++ = ',';
  at = bytes(at, money.view());
  *at++ = ',';
  return money.hasCents ? number(at, money.cents) : at;
}

// `name` is ,"NAME":" and `cents` ","NAME_cents":
template <std::size_t N, std::size_t M>
char* jsonMoney(char* at, const char (&name)[N], const char (&cents)[M], const Money& money) {
  // The quotes around the amount are in the two literals: `name` ends with the opening one and
  // `cents` begins with the closing one.
  at = lit(at, name);
  at = bytes(at, money.view());
  at = lit(at, cents);
  return money.hasCents ? number(at, money.cents) : lit(at, "null");
}

// Takes a value through DecimalNumber, so that toExtended gives it back as that type can hold it.
// figure does this after each product and sum, since the rounding of one step goes into the next.
DecimalNumber stored(Extended value) {
  DecimalNumber number;
  number.fromExtended(value, kUnlimitedDecimals);
  return number;
}

// A catalog item with its output made ahead: makeRow fills `row` from name and priceText, so both
// must be set before it is called.
struct Item {
  Extended price = 0;
  Money priceText;
  std::string name;  // code page 437, trimmed
  std::string row;   // CSV or JSON: the item's columns behind its index
};

// A category file as loaded by Floor::at. Lines point at its items, so the vector must not be
// resized once at has returned it.
struct Category_ {
  std::string name;
  std::string row;  // the category's columns behind its number
  std::vector<Item> items;
};

// One invoice's figures and texts, as every form writes them.
struct Figures {
  std::uint32_t position = 0;
  int lines = 0;
  // These point into Floor's categories, or at its none_ item, and own nothing. Just the first
  // `lines` entries belong to the current invoice; those behind are left from earlier ones.
  const Category_* categories[kMaxInvoiceLines] = {};
  const Item* items[kMaxInvoiceLines] = {};
  Money amounts[kMaxInvoiceLines];
  Money subtotal, tax, total;
  // Tells whether `date` was filled for this invoice. When false, `date` still holds an earlier
  // invoice's text and must not be written.
  bool dated = false;
  char date[16] = {};
  char storedDate[32] = {};
  const char* payment = "";
  // Guards cardName, cardNumber and expiration in the same way: they are set only for a card
  // payment.
  bool card = false;
  std::string_view cardName;
  std::string cardNumber;
  char expiration[8] = {};
  std::string_view texts[6];  // name, address, city, state, zip, phone
};

// The store, read as the loop goes: the settings, each category file whole
// when a line first names it, the sales file in blocks.
class Floor {
 public:
  explicit Floor(bool json) : json_(json) {
    std::string bytes;
    // Copies no more than the file holds and no more than the struct takes, so a short file leaves
    // the remaining settings as they were constructed.
    if (readWhole(kConfigFileName, bytes)) std::memcpy(&config_, bytes.data(), std::min(bytes.size(), sizeof config_));
    // none_ stands in for a line whose item number is not in its category: price zero and an empty
    // name. Its row is made once here, after its price text, in the form json_ asks for.
    none_.priceText.set(0);
    makeRow(none_);
    sales_ = ::open(kSalesFileName, O_RDONLY | O_CLOEXEC);
    SalesFileHeader header;
    ok_ = sales_ >= 0 && ::read(sales_, &header, sizeof header) == static_cast<ssize_t>(sizeof header);
    invoiceCount_ = ok_ ? header.invoiceCount : 0;
  }
  ~Floor() {
    if (sales_ >= 0) ::close(sales_);
  }
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  bool ok() const { return ok_; }

  std::size_t invoiceCount() const { return invoiceCount_; }

  // The records one after the other, read in blocks of 256 into one buffer.
  const Invoice& record(std::size_t n) {
    constexpr std::size_t kBlock = 256;
    if (n % kBlock == 0) {
      block_.resize(kBlock * sizeof(Invoice));
      std::size_t got = 0;
      // The last block may be shorter: of 65,535 records the block from 65,280 on has 255. Asking
      // for just the records that the header counts leaves out bytes behind them.
      const std::size_t wanted = std::min(kBlock, invoiceCount_ - n) * sizeof(Invoice);
      for (ssize_t more; got < wanted && (more = ::read(sales_, block_.data() + got, wanted - got)) > 0;) {
        got += static_cast<std::size_t>(more);
      }
    }
    std::memcpy(&invoice_, block_.data() + n % kBlock * sizeof(Invoice), sizeof invoice_);
    return invoice_;
  }

  // Fills `out` for one invoice and loads each category a line names. The views in `out` point
  // into `invoice` and the settings, so `invoice` must outlive their use.
  void figure(Figures& out, const Invoice& invoice, std::uint32_t position) {
    out.position = position;
    // The count comes from the file and is held to the size of the arrays here; the line loops of
    // all the forms run on out.lines for that reason.
    out.lines = invoice.lineCount > kMaxInvoiceLines ? kMaxInvoiceLines : invoice.lineCount;
    Extended subtotal = 0;
    for (int i = 0; i < out.lines; ++i) {
      const InvoiceLine line = invoice.lines[i];
      const Category_& category = at(line.category);
      const Item& item = line.item < category.items.size() ? category.items[line.item] : none_;
      out.categories[i] = &category;
      out.items[i] = &item;
      const Extended amount = stored(item.price * static_cast<Extended>(line.quantity)).toExtended();
      out.amounts[i].set(amount);
      // The sum is put through DecimalNumber after every line, so the lines must be added in their
      // order and from the already rounded amounts.
      subtotal = stored(subtotal + amount).toExtended();
    }
    out.subtotal.set(subtotal);
    // Tax is worked out only when the customer's state equals the store's home state. The
    // comparison takes in trailing spaces, so "CA" and "CA " count as different and give a tax of
    // zero.
    const bool taxed = untrimmed(invoice.state, 3) == untrimmed(config_.homeState, 3);
    out.tax.set(taxed ? stored(subtotal * config_.taxRate.toExtended()).toExtended() : Extended{0});
    // The total is the one stored in the invoice, not subtotal plus tax, so the three columns need
    // not add up.
    out.total.set(invoice.total.toExtended());

    const StoredDate date = invoice.date;
    const int year = date.year;
    // The Gregorian calendar begins on 15 October 1582. An invoice of 10/14/1582 gets no `date`,
    // but its stored date is still written as it stands. Years above 9999 are left out too, as
    // they do not fit the four digits.
    const bool gregorian = year > 1582 || (year == 1582 && (date.month > 10 || (date.month == 10 && date.day >= 15)));
    out.dated = isValidDate(date.day, date.month, date.year) && gregorian && year <= 9999;
    if (out.dated) {
      const auto put = [&](int at, int value, int digits) {
        // Fills the digits from the right, with leading zeros: month 7 at place 5 with 2 digits
        // puts '7' at 6 and '0' at 5.
        for (int k = digits - 1; k >= 0; --k, value /= 10) out.date[at + k] = static_cast<char>('0' + value % 10);
      };
      put(0, year, 4);
      out.date[4] = '-';
      put(5, date.month, 2);
      out.date[7] = '-';
      put(8, date.day, 2);
      out.date[10] = '\0';
    }
    // The limit of 31 leaves the last of the 32 bytes for the closing NUL. Month, day and year are
    // written without leading zeros, whether or not they make a valid date.
    char* end = std::to_chars(out.storedDate, out.storedDate + 31, unsigned{date.month}).ptr;
    *end++ = '/';
    end = std::to_chars(end, out.storedDate + 31, unsigned{date.day}).ptr;
    *end++ = '/';
    *std::to_chars(end, out.storedDate + 31, year).ptr = '\0';

    out.texts[0] = trimmed(invoice.customerName, sizeof invoice.customerName);
    out.texts[1] = trimmed(invoice.address, sizeof invoice.address);
    out.texts[2] = trimmed(invoice.city, sizeof invoice.city);
    out.texts[3] = trimmed(invoice.state, sizeof invoice.state);
    out.texts[4] = trimmed(invoice.zip, sizeof invoice.zip);
    out.texts[5] = trimmed(invoice.phone, sizeof invoice.phone);
    const std::uint8_t flags = invoice.paymentFlags;
    out.card = (flags & kPayCreditCard) != 0;
    // Several flags may be set at once, and the first match in this order wins, the card before
    // all others. With none of them set the text is empty.
    out.payment = out.card                 ? "Credit Card"
                  : flags & kPayCheck      ? "Check"
                  : flags & kPayCod        ? "COD"
                  : flags & kPayMoneyOrder ? "Money Order"
                  : flags & kPayCash       ? "Cash"
                                           : "";
    if (out.card) {
      out.cardName = invoice.cardType < kCardNameCount ? trimmed(config_.cardNames[invoice.cardType], kCardNameSize)
                                                       : std::string_view();
      out.cardNumber = trimmed(invoice.cardNumber, sizeof invoice.cardNumber);
      int kept = 0;
      // Goes from the last character to the first, keeping the last four digits and turning each
      // earlier digit into '*'. Other characters stay, so 12-345678 becomes **-**5678.
      for (std::size_t i = out.cardNumber.size(); i-- > 0;) {
        if (out.cardNumber[i] < '0' || out.cardNumber[i] > '9') continue;
        if (kept < 4) {
          ++kept;
        } else {
          out.cardNumber[i] = '*';
        }
      }
      std::snprintf(out.expiration, sizeof out.expiration, "%u/%u", unsigned{invoice.expirationMonth},
                    unsigned{invoice.expirationYear});
    }
  }

  // The invoice's columns, CSV, behind the invoice's own row or before each
  // line's columns.
  char* csvHead(char* at, const Invoice& invoice, const Figures& in) {
    at = number(at, in.position);
    *at++ = ',';
    at = number(at, invoice.invoiceNumber);
    *at++ = ',';
    // An undated invoice, or one not paid by card, leaves its columns empty but still writes their
    // commas.
    if (in.dated) at = bytes(at, std::string_view(in.date, 10));
    *at++ = ',';
    at = bytes(at, in.storedDate);
    for (const std::string_view text : in.texts) {
      *at++ = ',';
      at = csvText(at, text);
    }
    *at++ = ',';
    at = bytes(at, in.payment);
    *at++ = ',';
    if (in.card) at = csvText(at, in.cardName);
    *at++ = ',';
    if (in.card) at = csvText(at, in.cardNumber);
    *at++ = ',';
    if (in.card) at = bytes(at, in.expiration);
    *at++ = ',';
    at = number(at, in.lines);
    at = csvMoney(at, in.subtotal);
    at = csvMoney(at, in.tax);
    return csvMoney(at, in.total);
  }

  char* csv(char* at, const Invoice& invoice, const Figures& in) {
    // The invoice's columns are the same in each of its rows, so they are converted once into
    // head_ and then copied.
    const std::string_view head(head_, static_cast<std::size_t>(csvHead(head_, invoice, in) - head_));
    if (in.lines == 0) {
      at = bytes(at, head);
      // An invoice without lines still gets a row, with one comma for each of the ten empty line
      // columns.
      return lit(at, ",,,,,,,,,,\r\n");
    }
    for (int i = 0; i < in.lines; ++i) {
      const InvoiceLine line = invoice.lines[i];
      at = bytes(at, head);
      *at++ = ',';
      at = number(at, i + 1);
      *at++ = ',';
      at = number(at, line.category);
      // The category's row brings its own leading comma, and so does the item's below, so none is
      // written before them.
      at = bytes(at, in.categories[i]->row);
      *at++ = ',';
      at = number(at, line.item);
      at = bytes(at, in.items[i]->row);
      *at++ = ',';
      at = number(at, line.quantity);
      at = csvMoney(at, in.amounts[i]);
      at = lit(at, "\r\n");
    }
    return at;
  }

  char* csvInvoice(char* at, const Invoice& invoice, const Figures& in) {
    return lit(csvHead(at, invoice, in), "\r\n");
  }

  char* jsonl(char* at, const Invoice& invoice, const Figures& in) {
    at = lit(at, "{\"position\":");
    at = number(at, in.position);
    at = lit(at, ",\"invoice_number\":");
    at = number(at, invoice.invoiceNumber);
    at = lit(at, ",\"date\":");
    if (in.dated) {
      *at++ = '"';
      at = bytes(at, std::string_view(in.date, 10));
      *at++ = '"';
    } else {
      at = lit(at, "null");
    }
    const StoredDate date = invoice.date;
    at = lit(at, ",\"stored_date\":{\"month\":");
    at = number(at, date.month);
    at = lit(at, ",\"day\":");
    at = number(at, date.day);
    at = lit(at, ",\"year\":");
    at = number(at, date.year);
    *at++ = '}';
    static constexpr std::string_view kNames[] = {
        ",\"name\":", ",\"address\":", ",\"city\":", ",\"state\":", ",\"zip\":", ",\"phone\":"};
    for (int k = 0; k < 6; ++k) {
      at = bytes(at, kNames[k]);
      at = jsonText(at, in.texts[k]);
    }
    at = lit(at, ",\"payment\":\"");
    at = bytes(at, in.payment);
    *at++ = '"';
    if (in.card) {
      at = lit(at, ",\"card_type\":");
      at = jsonText(at, in.cardName);
      at = lit(at, ",\"card_number\":");
      at = jsonText(at, in.cardNumber);
      at = lit(at, ",\"expiration\":\"");
      at = bytes(at, in.expiration);
      *at++ = '"';
    } else {
      at = lit(at, ",\"card_type\":null,\"card_number\":null,\"expiration\":null");
    }
    at = lit(at, ",\"line_count\":");
    at = number(at, in.lines);
    at = jsonMoney(at, ",\"subtotal\":\"", "\",\"subtotal_cents\":", in.subtotal);
    at = jsonMoney(at, ",\"tax\":\"", "\",\"tax_cents\":", in.tax);
    at = jsonMoney(at, ",\"total\":\"", "\",\"total_cents\":", in.total);
    at = lit(at, ",\"lines\":[");
    for (int i = 0; i < in.lines; ++i) {
      const InvoiceLine line = invoice.lines[i];
      at = i == 0 ? lit(at, "{\"line\":") : lit(at, ",{\"line\":");
      at = number(at, i + 1);
      at = lit(at, ",\"category\":");
      at = number(at, line.category);
      at = bytes(at, in.categories[i]->row);
      at = lit(at, ",\"item\":");
      at = number(at, line.item);
      *at++ = ',';
      // The item's JSON row has no leading comma, unlike its CSV row, so one is written before it.
      // The category's row above begins with its own.
      at = bytes(at, in.items[i]->row);
      at = lit(at, ",\"quantity\":");
      at = number(at, line.quantity);
      at = jsonMoney(at, ",\"line_amount\":\"", "\",\"line_amount_cents\":", in.amounts[i]);
      *at++ = '}';
    }
    return lit(at, "]}\n");
  }

 private:
  void makeRow(Item& item) const {
    char row[1024];
    char* at = row;
    if (!json_) {
      *at++ = ',';
      at = csvText(at, item.name);
      at = csvMoney(at, item.priceText);
    } else {
      at = lit(at, "\"item_name\":");
      at = jsonText(at, item.name);
      at = jsonMoney(at, ",\"unit_price\":\"", "\",\"unit_price_cents\":", item.priceText);
    }
    item.row.assign(row, at);
  }

  // Loads the category on its first use and gives the same object from then on. A file that is
  // absent or shorter than its header also fills the slot, with no name or items, so it is not
  // tried again and its lines take none_.
  const Category_& at(std::uint16_t number) {
    std::unique_ptr<Category_>& slot = categories_[number];
    if (!slot) {
      slot = std::make_unique<Category_>();
      std::string bytes;
      if (readWhole(categoryFileName(number), bytes) && bytes.size() >= sizeof(CategoryHeader)) {
        CategoryHeader header;
        std::memcpy(&header, bytes.data(), sizeof header);
        slot->name = trimmed(header.name, sizeof header.name);
        // The count from the file is held to kMaxItems before it sizes anything.
        const std::size_t count = std::min<std::size_t>(header.itemCount, kMaxItems);
        slot->items.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
          CatalogItem record;
          std::memcpy(&record, bytes.data() + sizeof header + i * sizeof record, sizeof record);
          Item& item = slot->items[i];
          item.price = record.price.toExtended();
          item.priceText.set(item.price);
          item.name = trimmed(record.name, sizeof record.name);
          makeRow(item);
        }
      }
      slot->row = json_ ? ",\"category_name\":" : ",";
      if (json_) {
        made(slot->row, slot->name, jsonText);
      } else {
        made(slot->row, slot->name, csvText);
      }
    }
    return *slot;
  }

  bool json_;
  bool ok_ = false;
  StoreConfig config_;
  int sales_ = -1;
  std::size_t invoiceCount_ = 0;
  std::string block_;
  Invoice invoice_{};
  Item none_;
  // One slot for every value of a 16-bit number, so a line's category is an index without a test.
  // The pointers keep each category in its place.
  std::vector<std::unique_ptr<Category_>> categories_ = std::vector<std::unique_ptr<Category_>>(65536);
  char head_[8192];  // the CSV invoice columns of a sound store's invoice
};

const char* const kCsvHeader =
    "position,invoice_number,date,stored_date,name,address,city,state,zip,phone,payment,card_type,card_number,"
    "expiration,line_count,subtotal,subtotal_cents,tax,tax_cents,total,total_cents,line,category,category_name,"
    "item,item_name,unit_price,unit_price_cents,quantity,line_amount,line_amount_cents\r\n";
const char* const kCsvInvoicesHeader =
    "position,invoice_number,date,stored_date,name,address,city,state,zip,phone,payment,card_type,card_number,"
    "expiration,line_count,subtotal,subtotal_cents,tax,tax_cents,total,total_cents\r\n";

// More than the bytes of any one invoice of a sound store in any form: 50
// rows of lines, each well under 2 KiB.
constexpr std::size_t kInvoiceRoom = std::size_t{256} << 10;

}  // namespace

bool writeExport(Form form, int fd) {
  Floor floor(form == Form::kJsonl);
  if (!floor.ok()) return false;
  // One buffer, reused: flushed once it holds kFlushBytes, with room behind
  // for one more invoice.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kFlushBytes + kInvoiceRoom);
  char* const start = buffer.get();
  char* at = start;
  // JSON lines have no header; the two CSV forms begin with theirs, which is written even when the
  // store has no invoices.
  if (form == Form::kCsv) at = bytes(at, kCsvHeader);
  if (form == Form::kCsvInvoices) at = bytes(at, kCsvInvoicesHeader);
  const auto figures = std::make_unique<Figures>();
  const std::size_t count = floor.invoiceCount();
  for (std::size_t n = 0; n < count; ++n) {
    const Invoice& invoice = floor.record(n);
    // Positions count from 1 in the order of the sales file.
    floor.figure(*figures, invoice, static_cast<std::uint32_t>(n + 1));
    switch (form) {
      case Form::kCsv: at = floor.csv(at, invoice, *figures); break;
      case Form::kCsvInvoices: at = floor.csvInvoice(at, invoice, *figures); break;
      case Form::kJsonl: at = floor.jsonl(at, invoice, *figures); break;
    }
    if (static_cast<std::size_t>(at - start) >= kFlushBytes) {
      if (writeAll(fd, start, static_cast<std::size_t>(at - start)) != 0) return false;
      at = start;
    }
  }
  // Writes what is left since the last flush; for a small store this is the whole output.
  return writeAll(fd, start, static_cast<std::size_t>(at - start)) == 0;
}

namespace {

// The statements of the four tables, and the texts bound to them.
struct Database {
  sqlite3* db = nullptr;
  sqlite3_stmt* category = nullptr;
  sqlite3_stmt* item = nullptr;
  sqlite3_stmt* invoice = nullptr;
  sqlite3_stmt* line = nullptr;
  std::string texts[10];

  // The statements must go before the connection, as sqlite3_close refuses while any is left open.
  // Both calls take null, so this also holds when the setup stopped halfway.
  ~Database() {
    for (sqlite3_stmt* statement : {category, item, invoice, line}) sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  // Converts into slot k and returns a view of it. Texts are bound without a copy, so each text of
  // one row needs a slot of its own, left alone until the row is stepped.
  std::string_view utf8(int k, std::string_view cp437) {
    texts[k].clear();
    appendCp437AsUtf8(texts[k], cp437);
    return texts[k];
  }
};

void text(sqlite3_stmt* statement, int column, std::string_view value) {
  // SQLITE_STATIC makes SQLite keep the pointer and take no copy: the bytes must stay as they are
  // until the statement has been stepped.
  sqlite3_bind_text(statement, column, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}

// The amount's number, cents and text, as the export's tables take them.
void money(sqlite3_stmt* statement, int column, const Money& value) {
  // Fills three columns from `column` on: number, cents and text. With cents the text is NULL;
  // without them the cents are NULL and the text is kept. 12.50 is bound as 12.5, 1250 and NULL.
  if (value.hasCents) {
    sqlite3_bind_double(statement, column, static_cast<double>(value.cents) / 100);
    sqlite3_bind_int64(statement, column + 1, value.cents);
    sqlite3_bind_null(statement, column + 2);
    return;
  }
  const std::string_view amount = value.view();
  double number = 0;
  const auto [end, error] = std::from_chars(amount.data(), amount.data() + amount.size(), number);
  // The number is taken only when the whole text is a finite one; otherwise it is NULL and the
  // text alone carries the amount.
  if (error == std::errc() && end == amount.data() + amount.size() && std::isfinite(number)) {
    sqlite3_bind_double(statement, column, number);
  } else {
    sqlite3_bind_null(statement, column);
  }
  sqlite3_bind_null(statement, column + 1);
  text(statement, column + 2, amount);
}

// Runs an insert, which gives SQLITE_DONE when it worked, and makes the statement ready for the
// next row. A reset keeps the bound values, so a column not bound again repeats its last one.
bool step(sqlite3_stmt* statement) {
  const int result = sqlite3_step(statement);
  sqlite3_reset(statement);
  return result == SQLITE_DONE;
}

}  // namespace

tesselink::Status writeDatabase(const char* path) {
  Floor floor(false);
  Database d;
  const auto failed = [&] { return tesselink::Status::failure(d.db ? sqlite3_errmsg(d.db) : "cannot open"); };
  // Without the create flag SQLite does not make a missing file, so `path` must be there already.
  if (!floor.ok() || sqlite3_open_v2(path, &d.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return failed();
  // The tables must be made before the inserts are prepared, since a statement is compiled against
  // tables that exist.
  if (sqlite3_exec(d.db, kSqliteSettings, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(d.db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(d.db, kSqliteTables, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(d.db, "INSERT INTO categories VALUES (?, ?, ?, ?);", -1, &d.category, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(d.db, "INSERT INTO items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", -1, &d.item, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v2(
          d.db,
          "INSERT INTO invoices VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
          -1, &d.invoice, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(d.db, "INSERT INTO lines VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", -1, &d.line,
                         nullptr) != SQLITE_OK) {
    return failed();
  }
  // The one store, 1, in the first column of every row.
  const std::string storeRow =
      "INSERT INTO stores VALUES (1, '.', 437, " + std::to_string(floor.invoiceCount()) + ", '2027-01-03T00:00:00Z');";
  if (sqlite3_exec(d.db, storeRow.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed();
  // Bound once for all rows, as step's reset does not clear it.
  for (sqlite3_stmt* statement : {d.category, d.item, d.invoice, d.line}) sqlite3_bind_int(statement, 1, 1);

  // The benchmark's store holds CAT.000 to CAT.nnn without gaps.
  std::string bytes;
  // Ends at the first number whose file does not open. The counter is wider than 16 bits, so it
  // can pass 65,535 and end the loop.
  for (unsigned number = 0;
       number <= UINT16_MAX && readWhole(categoryFileName(static_cast<std::uint16_t>(number)), bytes); ++number) {
    CategoryHeader header;
    std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof header));
    const std::size_t count = std::min<std::size_t>(header.itemCount, kMaxItems);
    sqlite3_bind_int(d.category, 2, static_cast<int>(number));
    text(d.category, 3, d.utf8(0, trimmed(header.name, sizeof header.name)));
    sqlite3_bind_int(d.category, 4, static_cast<int>(count));
    if (!step(d.category)) return failed();
    for (std::size_t i = 0; i < count; ++i) {
      CatalogItem record;
      std::memcpy(&record, bytes.data() + sizeof header + i * sizeof record, sizeof record);
      Money price;
      price.set(record.price.toExtended());
      sqlite3_bind_int(d.item, 2, static_cast<int>(number));
      sqlite3_bind_int(d.item, 3, static_cast<int>(i));
      text(d.item, 4, d.utf8(0, trimmed(record.name, sizeof record.name)));
      money(d.item, 5, price);
      // The name is in slot 0 and still bound for this row, so the notes take the slots from 1 on.
      for (int k = 0; k < kNoteLines; ++k) text(d.item, 8 + k, d.utf8(1 + k, trimmed(record.notes[k], 80)));
      if (!step(d.item)) return failed();
    }
  }

  const auto figures = std::make_unique<Figures>();
  const std::size_t count = floor.invoiceCount();
  for (std::size_t n = 0; n < count; ++n) {
    const Invoice& invoice = floor.record(n);
    Figures& in = *figures;
    floor.figure(in, invoice, static_cast<std::uint32_t>(n + 1));
    sqlite3_bind_int64(d.invoice, 2, in.position);
    sqlite3_bind_int64(d.invoice, 3, invoice.invoiceNumber);
    // Both branches bind the column, since the reused statement would otherwise keep the date of
    // the invoice before.
    if (in.dated) {
      text(d.invoice, 4, in.date);
    } else {
      sqlite3_bind_null(d.invoice, 4);
    }
    text(d.invoice, 5, in.storedDate);
    for (int k = 0; k < 6; ++k) text(d.invoice, 6 + k, d.utf8(k, in.texts[k]));
    text(d.invoice, 12, in.payment);
    if (in.card) {
      text(d.invoice, 13, d.utf8(6, in.cardName));
      text(d.invoice, 14, d.utf8(7, in.cardNumber));
      text(d.invoice, 15, in.expiration);
    } else {
      for (int column = 13; column <= 15; ++column) sqlite3_bind_null(d.invoice, column);
    }
    sqlite3_bind_int(d.invoice, 16, in.lines);
    // Each amount takes three columns, hence the steps from 17 to 20 to 23.
    money(d.invoice, 17, in.subtotal);
    money(d.invoice, 20, in.tax);
    money(d.invoice, 23, in.total);
    if (!step(d.invoice)) return failed();
    for (int i = 0; i < in.lines; ++i) {
      const InvoiceLine line = invoice.lines[i];
      sqlite3_bind_int64(d.line, 2, in.position);
      sqlite3_bind_int(d.line, 3, i + 1);
      sqlite3_bind_int(d.line, 4, line.category);
      sqlite3_bind_int(d.line, 5, line.item);
      money(d.line, 6, in.items[i]->priceText);
      sqlite3_bind_int(d.line, 9, line.quantity);
      money(d.line, 10, in.amounts[i]);
      if (!step(d.line)) return failed();
    }
  }
  // The views are made after the rows and still inside the transaction, which the COMMIT then ends
  // as one.
  if (sqlite3_exec(d.db, kSqliteViews, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(d.db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return failed();
  }
  // Flushed to the disk as the export flushes its database before the rename.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return synced ? tesselink::Status::ok() : tesselink::Status::failure("cannot flush");
}

}  // namespace export_floor
