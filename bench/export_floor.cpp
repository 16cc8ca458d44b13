/*
 * Writes the benchmark's store out as CSV, JSON lines or rows of an SQLite database in one plain
 * loop over the invoices. For each invoice, writeExport and writeDatabase call Floor::record and
 * then Floor::figure, which fills one reused Figures with the amounts, dates and masked card
 * number. The stream forms append that to a buffer written out in large pieces, while the database
 * form binds it to prepared inserts. Figures holds pointers and views into the Floor and its
 * current record, so an invoice must be written out before the next record is fetched. Category
 * files are loaded on first use and kept with their column texts ready made.
 */
#include "bench/export_floor.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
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

// The buffer is tested against this size after a whole invoice has been added, so a write can be
// larger than 1 MiB by up to one invoice.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// The size comes from fstat, and the loop goes on after short reads until that size is reached or
// a read gives nothing more. True means just that the file was opened: `bytes` is cut to what was
// really read and may be empty.
bool readWhole(const std::string& name, std::string& bytes) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bytes.resize(::fstat(fd, &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0);
  std::size_t got = 0;
  for (ssize_t more; got < bytes.size() && (more = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;) {
    got += static_cast<std::size_t>(more);
  }
  bytes.resize(got);
  ::close(fd);
  return true;
}

// Ends at the first NUL or at the full width, so a field filled to its last byte needs no
// terminator. Trailing spaces stay part of the text, which matters where figure() compares states.
std::string_view untrimmed(const char* field, std::size_t width) {
  std::size_t length = 0;
  while (length < width && field[length] != '\0') ++length;
  return {field, length};
}

// As untrimmed, then drops trailing spaces: "AB  " gives "AB", and a field of spaces gives an
// empty view. The view points into the field itself and is good only as long as the field is.
std::string_view trimmed(const char* field, std::size_t width) {
  std::size_t length = 0;
  while (length < width && field[length] != '\0') ++length;
  while (length > 0 && field[length - 1] == ' ') --length;
  return {field, length};
}

template <typename Integer>
void number(std::string& out, Integer value) {
  // The longest 64-bit integer takes 20 characters, sign included, so to_chars cannot run out of
  // room here.
  char digits[24];
  out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + 24, value).ptr - digits));
}

// Quotes the text only when it holds a comma or a quote, and doubles the quotes inside: 5" pipe
// becomes "5"" pipe". The test runs on the code page 437 bytes, one byte a character, so
// converting them one at a time splits nothing.
void csvText(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"") == std::string_view::npos) {
    appendCp437AsUtf8(out, text);
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    appendCp437AsUtf8(out, std::string_view(&c, 1));
  }
  out += '"';
}

void jsonText(std::string& out, std::string_view text) {
  out += '"';
  // `start` is where the run not yet written begins. For a"b the quote at index 1 sends out a,
  // then the escaped quote, and start becomes 2; the b follows after the loop. Runs are converted
  // whole instead of byte by byte.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"' && text[i] != '\\') continue;
    appendCp437AsUtf8(out, text.substr(start, i - start));
    out += '\\';
    out += text[i];
    start = i + 1;
  }
  appendCp437AsUtf8(out, text.substr(start));
  out += '"';
}

// An amount: its text and its cents (the text's digits).
struct Money {
  char text[160];
  std::size_t length = 0;
  bool hasCents = false;
  std::int64_t cents = 0;

  // The cents are read back from the formatted text and not computed from the value, so the two
  // can never disagree over rounding. "-12.34" has first = 1 and its point three from the end,
  // giving digits 1234 and cents -1234. Where the text has another shape, hasCents stays false and
  // the text stands alone.
  void set(Extended value) {
    length = formatMoney(text, sizeof text, value, 0);
    hasCents = false;
    std::int64_t digits = 0;
    const std::size_t first = text[0] == '-' ? 1 : 0;
    if (length < first + 4 || text[length - 3] != '.') return;
    for (std::size_t i = first; i < length; ++i) {
      if (text[i] == '.') continue;
      if (text[i] < '0' || text[i] > '9') return;
      digits = digits * 10 + (text[i] - '0');
      // Stops at 2^53, up to which a double holds every integer exactly. Testing after each digit
      // also keeps the multiplication by ten far from overflowing 64 bits.
      if (digits >= (std::int64_t{1} << 53)) return;
    }
    hasCents = true;
    cents = first ? -digits : digits;
  }
  // Points into this object's own array, so the view ends with the Money or its next set().
  std::string_view view() const { return {text, length}; }
};

// Fills two columns, each with its comma in front. Without cents the second stays empty but keeps
// its comma, so the columns behind it do not shift.
void csvMoney(std::string& out, const Money& money) {
  out += ',';
  out += money.view();
  out += ',';
  if (money.hasCents) number(out, money.cents);
}

// For "subtotal" and 12.50 this adds ,"subtotal":"12.50","subtotal_cents":1250, or null for the
// cents when there are none. The name goes in unescaped, so it must be a plain key.
void jsonMoney(std::string& out, const char* name, const Money& money) {
  out += ",\"";
  out += name;
  out += "\":\"";
  out += money.view();
  out += "\",\"";
  out += name;
  out += "_cents\":";
  if (money.hasCents) {
    number(out, money.cents);
  } else {
    out += "null";
  }
}

// Takes a value through DecimalNumber with no limit set on its decimals. figure() turns the result
// straight back, so that each product and each running sum is carried as DecimalNumber holds it
// and not with the extra digits of Extended.
DecimalNumber stored(Extended value) {
  DecimalNumber number;
  number.fromExtended(value, kUnlimitedDecimals);
  return number;
}

struct Item {
  Extended price = 0;
  Money priceText;
  std::string name;  // code page 437, trimmed
  // The CSV form starts with its comma; the JSON form does not, and jsonl() puts the comma in
  // front.
  std::string row;   // CSV or JSON: the item's columns behind its index
};

struct Category_ {
  std::string name;
  // Starts with a comma in both forms, unlike an item's row.
  std::string row;  // the category's columns behind its number
  std::vector<Item> items;
};

// One invoice's figures and texts, as every form writes them.
struct Figures {
  // One object serves all invoices, and figure() does not clear what an invoice lacks: the entries
  // past `lines`, `date` when not dated, and the card fields when `card` is false may still be
  // those of an earlier invoice. Test `lines`, `dated` and `card` before reading them.
  std::uint32_t position = 0;
  int lines = 0;
  const Category_* categories[kMaxInvoiceLines] = {};
  const Item* items[kMaxInvoiceLines] = {};
  Money amounts[kMaxInvoiceLines];
  Money subtotal, tax, total;
  bool dated = false;
  char date[16] = {};
  char storedDate[32] = {};
  const char* payment = "";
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
  // `json` settles the form of the rows made for items and categories, so one Floor serves one
  // form. Without a settings file config_ keeps its defaults, and a short file replaces just its
  // first bytes.
  explicit Floor(bool json) : json_(json) {
    std::string bytes;
    if (readWhole(kConfigFileName, bytes)) std::memcpy(&config_, bytes.data(), std::min(bytes.size(), sizeof config_));
    none_.priceText.set(0);
    makeRow(none_);
    sales_ = ::open(kSalesFileName, O_RDONLY | O_CLOEXEC);
    SalesFileHeader header;
    // Reading the header leaves the file position at the first record, where record() carries on.
    ok_ = sales_ >= 0 && ::read(sales_, &header, sizeof header) == static_cast<ssize_t>(sizeof header);
    invoiceCount_ = ok_ ? header.invoiceCount : 0;
  }
  ~Floor() {
    if (sales_ >= 0) ::close(sales_);
  }
  // A copy would close the same descriptor a second time.
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  bool ok() const { return ok_; }

  std::size_t invoiceCount() const { return invoiceCount_; }

  // The records one after the other, read in blocks of 256 into one buffer.
  const Invoice& record(std::size_t n) {
    constexpr std::size_t kBlock = 256;
    // The records must be asked for as 0, 1, 2 and so on: a multiple of 256 reads the next block
    // from wherever the file stands, and other numbers just index into it. Record 300 is slot 44
    // of the block read at 256.
    if (n % kBlock == 0) {
      block_.resize(kBlock * sizeof(Invoice));
      std::size_t got = 0;
      // The last block may be short: of 65,535 records, 255 are left at n = 65,280.
      const std::size_t wanted = std::min(kBlock, invoiceCount_ - n) * sizeof(Invoice);
      for (ssize_t more; got < wanted && (more = ::read(sales_, block_.data() + got, wanted - got)) > 0;) {
        got += static_cast<std::size_t>(more);
      }
    }
    // Each call overwrites the same invoice_, so the reference returned before, and the views
    // figure() took from it, then show the new record.
    std::memcpy(&invoice_, block_.data() + n % kBlock * sizeof(Invoice), sizeof invoice_);
    return invoice_;
  }

  // Works out the amounts from the category files' prices and the line quantities, then the date,
  // texts and payment. The result points into `invoice`, the cached categories and config_, so it
  // is good until the next record().
  void figure(Figures& out, const Invoice& invoice, std::uint32_t position) {
    out.position = position;
    out.lines = invoice.lineCount > kMaxInvoiceLines ? kMaxInvoiceLines : invoice.lineCount;
    Extended subtotal = 0;
    for (int i = 0; i < out.lines; ++i) {
      const InvoiceLine line = invoice.lines[i];
      const Category_& category = at(line.category);
      const Item& item = line.item < category.items.size() ? category.items[line.item] : none_;
      out.categories[i] = &category;
      out.items[i] = &item;
      // The product is stored before it is added, and the sum is stored again after each line.
      // Adding the unrounded products, or storing once at the end, could give other digits.
      const Extended amount = stored(item.price * static_cast<Extended>(line.quantity)).toExtended();
      out.amounts[i].set(amount);
      subtotal = stored(subtotal + amount).toExtended();
    }
    out.subtotal.set(subtotal);
    // Tax is charged when the customer's state equals the home state, trailing spaces included:
    // "TX" and "TX " do not match, and the tax is then zero.
    const bool taxed = untrimmed(invoice.state, 3) == untrimmed(config_.homeState, 3);
    out.tax.set(taxed ? stored(subtotal * config_.taxRate.toExtended()).toExtended() : Extended{0});
    // The total is the one kept in the invoice, not subtotal plus tax, so the three need not add
    // up.
    out.total.set(invoice.total.toExtended());

    const StoredDate date = invoice.date;
    const int year = date.year;
    // The Gregorian calendar starts on 15 October 1582. An earlier date is left undated and
    // appears only as stored_date.
    const bool gregorian = year > 1582 || (year == 1582 && (date.month > 10 || (date.month == 10 && date.day >= 15)));
    out.dated = isValidDate(date.day, date.month, date.year) && gregorian && year <= 9999;
    if (out.dated) {
      const auto put = [&](int at, int value, int digits) {
        // Fills from the last digit back, so short values get leading zeros: put(5, 3, 2) writes
        // 03 at places 5 and 6. The limit of 9999 above lets the year fit its four places.
        for (int k = digits - 1; k >= 0; --k, value /= 10) out.date[at + k] = static_cast<char>('0' + value % 10);
      };
      put(0, year, 4);
      out.date[4] = '-';
      put(5, date.month, 2);
      out.date[7] = '-';
      put(8, date.day, 2);
      out.date[10] = '\0';
    }
    // The date as the record has it, valid or not, in month/day/year order without leading zeros,
    // such as 3/7/1995.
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
    // More than one flag may be set; the first match in this order wins, and with none of them the
    // text is empty.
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
      // Goes from the end to the front, keeps the last four digits and turns the earlier ones into
      // stars. Other characters stay and do not count: 1234-5678-9012 becomes ****-****-9012.
      int kept = 0;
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

  void csv(std::string& out, const Invoice& invoice, const Figures& in) {
    // The 21 invoice columns are the same on each row of an invoice, so they are made once and
    // copied in front of each line. The member string keeps its capacity from one invoice to the
    // next.
    std::string& head = head_;
    head.clear();
    number(head, in.position);
    head += ',';
    number(head, invoice.invoiceNumber);
    head += ',';
    if (in.dated) head += in.date;
    head += ',';
    head += in.storedDate;
    for (const std::string_view text : in.texts) {
      head += ',';
      csvText(head, text);
    }
    head += ',';
    head += in.payment;
    head += ',';
    if (in.card) csvText(head, in.cardName);
    head += ',';
    if (in.card) csvText(head, in.cardNumber);
    head += ',';
    if (in.card) head += in.expiration;
    head += ',';
    number(head, in.lines);
    csvMoney(head, in.subtotal);
    csvMoney(head, in.tax);
    csvMoney(head, in.total);
    // An invoice without lines still gets one row, with the ten line columns empty.
    if (in.lines == 0) {
      out += head;
      out += ",,,,,,,,,,\r\n";
    }
    for (int i = 0; i < in.lines; ++i) {
      const InvoiceLine line = invoice.lines[i];
      out += head;
      out += ',';
      number(out, i + 1);
      out += ',';
      number(out, line.category);
      out += in.categories[i]->row;
      out += ',';
      number(out, line.item);
      out += in.items[i]->row;
      out += ',';
      number(out, line.quantity);
      csvMoney(out, in.amounts[i]);
      out += "\r\n";
    }
  }

  void jsonl(std::string& out, const Invoice& invoice, const Figures& in) {
    out += "{\"position\":";
    number(out, in.position);
    out += ",\"invoice_number\":";
    number(out, invoice.invoiceNumber);
    out += ",\"date\":";
    if (in.dated) {
      out += '"';
      out += in.date;
      out += '"';
    } else {
      out += "null";
    }
    const StoredDate date = invoice.date;
    out += ",\"stored_date\":{\"month\":";
    number(out, date.month);
    out += ",\"day\":";
    number(out, date.day);
    out += ",\"year\":";
    number(out, date.year);
    out += '}';
    // The keys stand in the order of Figures::texts and must change together with it.
    static constexpr const char* kNames[] = {
        ",\"name\":", ",\"address\":", ",\"city\":", ",\"state\":", ",\"zip\":", ",\"phone\":"};
    for (int k = 0; k < 6; ++k) {
      out += kNames[k];
      jsonText(out, in.texts[k]);
    }
    out += ",\"payment\":\"";
    out += in.payment;
    out += '"';
    if (in.card) {
      out += ",\"card_type\":";
      jsonText(out, in.cardName);
      out += ",\"card_number\":";
      jsonText(out, in.cardNumber);
      out += ",\"expiration\":\"";
      out += in.expiration;
      out += '"';
    } else {
      // The keys stay in place with null, so that each object has the same members whatever the
      // payment.
      out += ",\"card_type\":null,\"card_number\":null,\"expiration\":null";
    }
    out += ",\"line_count\":";
    number(out, in.lines);
    jsonMoney(out, "subtotal", in.subtotal);
    jsonMoney(out, "tax", in.tax);
    jsonMoney(out, "total", in.total);
    out += ",\"lines\":[";
    for (int i = 0; i < in.lines; ++i) {
      const InvoiceLine line = invoice.lines[i];
      out += i == 0 ? "{\"line\":" : ",{\"line\":";
      number(out, i + 1);
      out += ",\"category\":";
      number(out, line.category);
      out += in.categories[i]->row;
      out += ",\"item\":";
      number(out, line.item);
      // The item's JSON row has no comma of its own, while the category's row above brings one.
      out += ',';
      out += in.items[i]->row;
      out += ",\"quantity\":";
      number(out, line.quantity);
      jsonMoney(out, "line_amount", in.amounts[i]);
      out += '}';
    }
    out += "]}\n";
  }

 private:
  // Needs name and priceText set beforehand. The first assignment replaces any earlier row.
  void makeRow(Item& item) const {
    if (!json_) {
      item.row = ',';
      csvText(item.row, item.name);
      csvMoney(item.row, item.priceText);
    } else {
      item.row = "\"item_name\":";
      jsonText(item.row, item.name);
      jsonMoney(item.row, "unit_price", item.priceText);
    }
  }

  // Loads a category on first use and keeps it, so its file is read once however many lines name
  // it. A file that is missing or shorter than its header leaves an empty category, which is kept
  // too; its lines then get none_. The items are not resized after loading, so the pointers in
  // Figures stay good.
  const Category_& at(std::uint16_t number) {
    std::unique_ptr<Category_>& slot = categories_[number];
    if (!slot) {
      slot = std::make_unique<Category_>();
      std::string bytes;
      if (readWhole(categoryFileName(number), bytes) && bytes.size() >= sizeof(CategoryHeader)) {
        CategoryHeader header;
        std::memcpy(&header, bytes.data(), sizeof header);
        slot->name = trimmed(header.name, sizeof header.name);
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
        jsonText(slot->row, slot->name);
      } else {
        csvText(slot->row, slot->name);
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
  // One slot for each 16-bit category number, so at() needs no range check.
  std::vector<std::unique_ptr<Category_>> categories_ = std::vector<std::unique_ptr<Category_>>(65536);
  std::string head_;
};

// The column order must match what csv() writes: 21 columns for the invoice, then ten for the
// line.
const char* const kCsvHeader =
    "position,invoice_number,date,stored_date,name,address,city,state,zip,phone,payment,card_type,card_number,"
    "expiration,line_count,subtotal,subtotal_cents,tax,tax_cents,total,total_cents,line,category,category_name,"
    "item,item_name,unit_price,unit_price_cents,quantity,line_amount,line_amount_cents\r\n";

}  // namespace

bool writeExport(Form form, int fd) {
  Floor floor(form == Form::kJsonl);
  if (!floor.ok()) return false;
  std::string out;
  out.reserve(kFlushBytes + (std::size_t{64} << 10));
  // The assignment keeps the capacity reserved above.
  if (form == Form::kCsv) out = kCsvHeader;
  const auto figures = std::make_unique<Figures>();
  const std::size_t count = floor.invoiceCount();
  for (std::size_t n = 0; n < count; ++n) {
    const Invoice& invoice = floor.record(n);
    floor.figure(*figures, invoice, static_cast<std::uint32_t>(n + 1));
    if (form == Form::kCsv) {
      floor.csv(out, invoice, *figures);
    } else {
      floor.jsonl(out, invoice, *figures);
    }
    // Tested between invoices, so no row is split by the test; clear() keeps the buffer's memory
    // for the next piece.
    if (out.size() >= kFlushBytes) {
      if (writeAll(fd, out) != 0) return false;
      out.clear();
    }
  }
  return writeAll(fd, out) == 0;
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

  ~Database() {
    // The statements go first, since sqlite3_close refuses a connection that still has any. Both
    // calls accept null, so a Database only partly set up can be torn down too. Closing also rolls
    // back a transaction left open by an early return.
    for (sqlite3_stmt* statement : {category, item, invoice, line}) sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  // The view lasts until slot k is used again. Texts bound to the same row therefore need slots of
  // their own.
  std::string_view utf8(int k, std::string_view cp437) {
    texts[k].clear();
    appendCp437AsUtf8(texts[k], cp437);
    return texts[k];
  }
};

// SQLITE_STATIC makes SQLite keep the pointer and copy nothing, so the bytes must stay unchanged
// until step() has run the statement.
void text(sqlite3_stmt* statement, int column, std::string_view value) {
  sqlite3_bind_text(statement, column, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}

// Takes up two parameters, the text at `column` and the cents behind it; the next value is bound
// at column + 2.
void money(sqlite3_stmt* statement, int column, const Money& value) {
  text(statement, column, value.view());
  if (value.hasCents) {
    sqlite3_bind_int64(statement, column + 1, value.cents);
  } else {
    sqlite3_bind_null(statement, column + 1);
  }
}

// The reset makes the statement ready for the next row but does not clear its bindings. Each row
// must therefore bind all its parameters again, nulls included, or it would repeat the values of
// the row before.
bool step(sqlite3_stmt* statement) {
  const int result = sqlite3_step(statement);
  sqlite3_reset(statement);
  return result == SQLITE_DONE;
}

}  // namespace

bool writeDatabase(const char* path, std::string& error) {
  Floor floor(false);
  Database d;
  const auto failed = [&] {
    // The message is copied into `error` before the Database's destructor closes the connection
    // that owns it.
    error = d.db ? sqlite3_errmsg(d.db) : "cannot open";
    return false;
  };
  if (!floor.ok() || sqlite3_open_v2(path, &d.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return failed();
  // The order counts: the inserts can be prepared only once their tables exist. One transaction
  // around the tables and rows spares a commit for each insert.
  if (sqlite3_exec(d.db, kSqliteSettings, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(d.db, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(d.db, kSqliteTables, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(d.db, "INSERT INTO categories VALUES (?, ?, ?);", -1, &d.category, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(d.db, "INSERT INTO items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);", -1, &d.item, nullptr) !=
          SQLITE_OK ||
      sqlite3_prepare_v2(d.db,
                         "INSERT INTO invoices VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                         -1, &d.invoice, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(d.db, "INSERT INTO lines VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);", -1, &d.line, nullptr) !=
          SQLITE_OK) {
    return failed();
  }

  // The benchmark's store holds CAT.000 to CAT.nnn without gaps.
  std::string bytes;
  for (unsigned number = 0;
       number <= UINT16_MAX && readWhole(categoryFileName(static_cast<std::uint16_t>(number)), bytes); ++number) {
    CategoryHeader header;
    std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof header));
    const std::size_t count = std::min<std::size_t>(header.itemCount, kMaxItems);
    sqlite3_bind_int(d.category, 1, static_cast<int>(number));
    text(d.category, 2, d.utf8(0, trimmed(header.name, sizeof header.name)));
    sqlite3_bind_int(d.category, 3, static_cast<int>(count));
    if (!step(d.category)) return failed();
    for (std::size_t i = 0; i < count; ++i) {
      CatalogItem record;
      std::memcpy(&record, bytes.data() + sizeof header + i * sizeof record, sizeof record);
      Money price;
      price.set(record.price.toExtended());
      sqlite3_bind_int(d.item, 1, static_cast<int>(number));
      sqlite3_bind_int(d.item, 2, static_cast<int>(i));
      text(d.item, 3, d.utf8(0, trimmed(record.name, sizeof record.name)));
      money(d.item, 4, price);
      // The name has slot 0, so the notes take the slots from 1 on, and their columns start at 6,
      // behind the two of the price.
      for (int k = 0; k < kNoteLines; ++k) text(d.item, 6 + k, d.utf8(1 + k, trimmed(record.notes[k], 80)));
      if (!step(d.item)) return failed();
    }
  }

  const auto figures = std::make_unique<Figures>();
  const std::size_t count = floor.invoiceCount();
  for (std::size_t n = 0; n < count; ++n) {
    const Invoice& invoice = floor.record(n);
    Figures& in = *figures;
    floor.figure(in, invoice, static_cast<std::uint32_t>(n + 1));
    sqlite3_bind_int64(d.invoice, 1, in.position);
    sqlite3_bind_int64(d.invoice, 2, invoice.invoiceNumber);
    if (in.dated) {
      text(d.invoice, 3, in.date);
    } else {
      sqlite3_bind_null(d.invoice, 3);
    }
    text(d.invoice, 4, in.storedDate);
    for (int k = 0; k < 6; ++k) text(d.invoice, 5 + k, d.utf8(k, in.texts[k]));
    text(d.invoice, 11, in.payment);
    if (in.card) {
      // An unknown card type leaves a view with a null pointer, which SQLite would bind as NULL.
      // Passing it through utf8() makes it an empty text.
      text(d.invoice, 12, d.utf8(6, in.cardName));
      text(d.invoice, 13, d.utf8(7, in.cardNumber));
      text(d.invoice, 14, in.expiration);
    } else {
      for (int column = 12; column <= 14; ++column) sqlite3_bind_null(d.invoice, column);
    }
    sqlite3_bind_int(d.invoice, 15, in.lines);
    money(d.invoice, 16, in.subtotal);
    money(d.invoice, 18, in.tax);
    money(d.invoice, 20, in.total);
    if (!step(d.invoice)) return failed();
    for (int i = 0; i < in.lines; ++i) {
      const InvoiceLine line = invoice.lines[i];
      sqlite3_bind_int64(d.line, 1, in.position);
      sqlite3_bind_int(d.line, 2, i + 1);
      sqlite3_bind_int(d.line, 3, line.category);
      sqlite3_bind_int(d.line, 4, line.item);
      money(d.line, 5, in.items[i]->priceText);
      sqlite3_bind_int(d.line, 7, line.quantity);
      money(d.line, 8, in.amounts[i]);
      if (!step(d.line)) return failed();
    }
  }
  // The views are made inside the same transaction, so the commit brings in tables, rows and views
  // together or not at all.
  if (sqlite3_exec(d.db, kSqliteViews, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(d.db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return failed();
  }
  // Flushed to the disk as the export flushes its database before the rename.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  // Any descriptor of the file will do, as fsync flushes the file's data whoever wrote it.
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) error = "cannot flush";
  return synced;
}

}  // namespace export_floor
