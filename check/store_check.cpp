/*
 * Checks one store and hands each finding to a sink as soon as it is made. StoreCheck::run goes
 * through the config, then the sales file record by record, then the category files and file
 * names. The order matters: the totals need the config, and the checks for unused categories and
 * the code page need what the records left in categoryUsed_ and sample_. Findings go out through
 * say, which counts them and sets stopped_ when the sink refuses; run then returns a failure. Much
 * of the damage is detected by StorePass and CategoryCache and put into words here.
 */
#include "check/store_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/code_page.h"
#include "base/counted.h"
#include "base/progress_line.h"
#include "check/code_page_guess.h"
#include "date/julian_day.h"
#include "invoice/invoice_summary.h"
#include "number/money_format.h"
#include "sales/category_cache.h"
#include "sales/invoice_lines.h"
#include "sales/sales_file.h"
#include "sales/store_damage.h"
#include "sales/store_pass.h"
#include "store/category.h"
#include "store/file_state.h"
#include "store/store_config.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

using Position = std::optional<std::uint32_t>;

// The money format's exact digits, as a size to compare with a text's.
constexpr std::size_t kMoneyDigits = kMoneySignificantDigits;

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

std::string hexByte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", unsigned{byte});
  return text;
}

// The significant digits of an amount as the money format writes it
// ("0.05" has one); 0 for "inf", "-inf" and "nan".
std::size_t significantDigits(std::string_view text) {
  std::size_t digits = 0;
  // Zeros count only after the first other digit: "100.00" has five significant digits, "0.05" one
  // and "0.00" none.
  bool leading = true;
  for (const char c : text) {
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  return digits;
}

// The whole cents of an amount as the money format writes it, when it is a
// number of at most 18 digits.
std::optional<std::int64_t> shownCents(std::string_view text) {
  // The digits are counted before they are added up, since 18 of them stay below 10^18 and fit in
  // 64 bits, while a longer run could overflow.
  if (text.empty() || significantDigits(text) > kMoneyDigits) return std::nullopt;
  const bool negative = text.front() == '-';
  std::int64_t cents = 0;
  bool any = false;
  // Dropping the point gives cents because the money format writes two decimals: "-12.05" becomes
  // 1205 and then -1205. A letter, as in "inf" or "nan", ends the attempt.
  for (const char c : text.substr(negative ? 1 : 0)) {
    if (c == '.') continue;
    if (c < '0' || c > '9') return std::nullopt;
    cents = cents * 10 + (c - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  return negative ? -cents : cents;
}

// Cents as the money format writes them: "-12.05".
std::string centsText(std::int64_t cents) {
  const bool negative = cents < 0;
  // Negating in unsigned arithmetic also works for the smallest int64, whose positive value does
  // not fit in the signed type.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string digits = std::to_string(magnitude);
  // Padding to three digits leaves one before the point: 5 becomes "005" and then "0.05".
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, 1, '.');
  return negative ? "-" + digits : digits;
}

// The value a DecimalNumber holds, written out exactly as stored
// (mantissa x 10^(code - 147)): "0.06", "-1.5", "250".
std::string storedDecimalText(const DecimalNumber& number) {
  const ExtendedKind kind = classify(number.toExtended());
  if (kind == ExtendedKind::kNotANumber || kind == ExtendedKind::kRefused) return "nan";
  if (kind == ExtendedKind::kInfinity) return signBit(number.toExtended()) ? "-inf" : "inf";
  const std::int64_t mantissa = number.mantissa;
  const bool negative = mantissa < 0;
  std::string digits =
      std::to_string(negative ? 0 - static_cast<std::uint64_t>(mantissa) : static_cast<std::uint64_t>(mantissa));
  // kCodeInteger marks a mantissa that is the value itself, so no power of ten applies; other
  // codes have the bias taken off.
  const int exponent = number.exponentCode == kCodeInteger ? 0 : int{number.exponentCode} - kExponentBias;
  if (exponent >= 0) {
    if (digits != "0") digits.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const std::size_t places = static_cast<std::size_t>(-exponent);
    // The padding keeps a digit before the point. For mantissa 6 and exponent -2, two zeros are
    // added to give "006", and the point goes in after the first digit: "0.06".
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, 1, '.');
    while (digits.back() == '0') digits.pop_back();
    // The point is left over when the decimals were all zeros: "250.0" is cut to "250." and then
    // to "250".
    if (digits.back() == '.') digits.pop_back();
  }
  return negative && digits != "0" ? "-" + digits : digits;
}

// A field of a record that holds a text, and how the findings name it.
struct TextField {
  // The struct owns nothing: bytes and name point into the caller's record and string, which must
  // live until the message is built. bytes may lack a NUL, so width has to bound each read.
  const char* bytes;
  std::size_t width;
  const char* name;
};

std::string textWithoutNul(const TextField& field) {
  return field.name + std::string(" fills its ") + std::to_string(field.width) +
         " bytes with no NUL to end it; it is read as all " + std::to_string(field.width);
}

// Holds the state of one check. An object serves a single run, as the summary, the used
// categories, the list of numbers and stopped_ are not reset.
class StoreCheck {
 public:
  StoreCheck(const FindingSink& sink, const CheckProgress& progress)
      : sink_(sink), progress_(progress), categoryUsed_(std::size_t{UINT16_MAX} + 1) {}

  Result<CheckSummary> run(std::optional<StoreFiles> files) {
    // Without given files the current directory is taken as the store.
    StorePass pass =
        files ? StorePass(std::move(*files), StoreAccess::kReadable) : StorePass(".", StoreAccess::kReadable);
    // Kept in the object because checkTotals works out the tax of each invoice with it, also when
    // the file is missing and the values are defaults.
    config_ = pass.config();
    checkConfig(pass.configFile());
    if (!stopped_) checkSales(pass);
    if (!stopped_) checkCategoriesAndNames(pass);
    // The summary would look like that of a complete check, so after a refused finding the caller
    // gets a failure instead.
    if (stopped_) return Status::failure("the check's findings could not be written");
    return summary_;
  }

 private:
  // The one place that calls the sink. Once the sink has returned false it is not called again, so
  // the checks may go on saying findings without testing stopped_ after each one.
  void say(FindingCode code, std::string file, Position position, Position invoice, std::string message) {
    if (stopped_) return;
    Finding finding{code, std::move(file), position, invoice, std::move(message)};
    summary_.count(finding.level());
    if (!sink_(finding)) stopped_ = true;
  }

  // ---------------------------------------------------------------- QZ.CNF

  void checkConfig(const OpenedFile& file) {
    const std::uint64_t size = file.size;
    // Several checks define a function like this, which fills in the file and, where they are
    // known, the position and the invoice, so that the checks it is passed to give little more
    // than a code and a message.
    const auto here = [this](FindingCode code, std::string message) {
      say(code, kConfigFileName, std::nullopt, std::nullopt, std::move(message));
    };
    if (file.state != StoreFileState::kRead) {
      const std::string defaults =
          ", so the defaults apply: no home state (only invoices with an empty state are taxed), a tax rate of 0 "
          "and no card names";
      switch (file.state) {
        case StoreFileState::kNotRegular:
          return here(FindingCode::kConfigNotRegular, "it is not a regular file and is not read" + defaults);
        case StoreFileState::kUnreadable: return here(FindingCode::kConfigUnreadable, "it cannot be opened" + defaults);
        case StoreFileState::kMissing:
        case StoreFileState::kRead: return here(FindingCode::kConfigMissing, "there is no QZ.CNF" + defaults);
      }
    }
    // A file that is too short or too long does not end the check: config_ then holds what was
    // read, with defaults for the rest, and its fields are examined either way.
    if (size < sizeof(StoreConfig)) here(FindingCode::kConfigCutShort, configCutShort(size));
    if (size > sizeof(StoreConfig)) {
      here(FindingCode::kConfigBytesAfterRecord, "it holds " + counted(size - sizeof(StoreConfig), "byte") +
                                                     " after its " + std::to_string(sizeof(StoreConfig)) +
                                                     "-byte record; they are never read");
    }
    // memchr looks at the field's full width and no further, where strlen would run on past a
    // field with no NUL. The test for an empty text is in the else branch because a field filled
    // to its end is not empty.
    if (std::memchr(config_.homeState, '\0', sizeof config_.homeState) == nullptr) {
      here(FindingCode::kTextWithoutNul,
           textWithoutNul({config_.homeState, sizeof config_.homeState, "the home state"}));
    } else if (fieldText(config_.homeState).empty()) {
      here(FindingCode::kHomeStateEmpty, "the home state is empty, so only invoices with an empty state are taxed");
    }
    for (int k = 0; k < kCardNameCount; ++k) {
      // The string must outlive the calls below, as TextField keeps a pointer to its characters.
      const std::string name = "the name of card type " + std::to_string(k);
      if (std::memchr(config_.cardNames[k], '\0', kCardNameSize) == nullptr) {
        here(FindingCode::kTextWithoutNul, textWithoutNul({config_.cardNames[k], kCardNameSize, name.c_str()}));
      }
    }
    checkTaxRate(here);
  }

  // Which fields of the record a file of `size` bytes leaves (wholly or in
  // part) at their defaults.
  static std::string configCutShort(std::uint64_t size) {
    struct Field {
      std::size_t start;
      std::size_t end;
      std::string name;
    };
    // The entries stand in the order of the record, so the message lists them as they are stored.
    // The first three end where the next field starts. Reserved bytes have no entry.
    std::vector<Field> fields = {
        {offsetof(StoreConfig, categoryCount), offsetof(StoreConfig, currentCategory), "the category count"},
        {offsetof(StoreConfig, currentCategory), offsetof(StoreConfig, homeState), "the current category"},
        {offsetof(StoreConfig, homeState), offsetof(StoreConfig, cardNames), "the home state"}};
    for (int k = 0; k < kCardNameCount; ++k) {
      const std::size_t start = offsetof(StoreConfig, cardNames) + kCardNameSize * static_cast<std::size_t>(k);
      fields.push_back({start, start + kCardNameSize, "the name of card type " + std::to_string(k)});
    }
    fields.push_back(
        {offsetof(StoreConfig, paymentMethods), offsetof(StoreConfig, paymentMethods) + 1, "the payment methods"});
    fields.push_back(
        {offsetof(StoreConfig, taxRate), offsetof(StoreConfig, taxRate) + sizeof(DecimalNumber), "the tax rate"});
    std::vector<std::string> kept;
    for (const Field& field : fields) {
      // A field that ends at or before size was read whole. One that starts before size and ends
      // after it is marked "(in part)", and one that starts at size or later is wholly at its
      // default.
      if (field.end <= size) continue;
      kept.push_back(field.start < size ? field.name + " (in part)" : field.name);
    }
    const std::string start =
        "it holds " + std::to_string(size) + " of the record's " + std::to_string(sizeof(StoreConfig)) + " bytes; ";
    if (kept.empty()) return start + "only reserved bytes, which are never read, are missing";
    return start + "behind its end these keep their defaults: " + listed(kept);
  }

  template <typename Here>
  void checkTaxRate(const Here& here) {
    const Extended rate = config_.taxRate.toExtended();
    const std::string text = storedDecimalText(config_.taxRate);
    // The kind is settled before the comparisons below: for a rate that is not a number both would
    // be false, and it would pass without a finding.
    switch (classify(rate)) {
      case ExtendedKind::kNotANumber:
      case ExtendedKind::kRefused:
        return here(FindingCode::kTaxRateNotFinite,
                    "the tax rate is not a number, so every taxed invoice shows a tax of nan");
      case ExtendedKind::kInfinity:
        return here(FindingCode::kTaxRateNotFinite,
                    "the tax rate is infinite (" + text + "), so every taxed invoice shows a tax that is not a number");
      default: break;
    }
    // Rates from 0 to 1, both ends included, give no finding. A rate of 6 percent stored as 6
    // lands in the second branch.
    if (rate < 0) {
      here(FindingCode::kTaxRateNegative, "the tax rate is " + text + ", so taxed invoices show a tax below zero");
    } else if (rate > 1) {
      here(FindingCode::kTaxRateAboveOne,
           "the tax rate is " + text + ", more than the whole subtotal (a rate of 6 percent is stored as 0.06)");
    }
  }

  // ----------------------------------------------------------- QZSALES.DAT

  void checkSales(StorePass& pass) {
    // Without an opened sales file there is one finding here and salesRead_ stays false, so that
    // checkCategory does not call every category unused.
    if (!pass.salesOpened()) {
      const auto here = [this](FindingCode code, std::string message) {
        say(code, kSalesFileName, std::nullopt, std::nullopt, std::move(message));
      };
      switch (pass.salesFile().state) {
        case StoreFileState::kNotRegular:
          return here(FindingCode::kSalesFileNotRegular,
                      "it is not a regular file and is not read: there are no invoices");
        case StoreFileState::kUnreadable:
          return here(FindingCode::kSalesFileUnreadable, "it cannot be opened: there are no invoices");
        case StoreFileState::kMissing:
        case StoreFileState::kRead:
          return here(FindingCode::kSalesFileMissing, "there is no QZSALES.DAT: there are no invoices");
      }
    }
    salesRead_ = true;
    const std::uint16_t invoiceCount = pass.invoiceCount();
    checkSalesHeader(pass.damage().layout());

    ProgressLine progress(progress_.fd, progress_.shown, progress_.now, "checked", invoiceCount);
    numbers_.reserve(invoiceCount);
    while (!stopped_) {
      // Each call to next moves the pass on, and its position, damage and line items are then
      // those of the new record, so they are used before the next call. A null pointer ends the
      // loop.
      const Invoice* invoice = pass.next();
      if (invoice == nullptr) break;
      checkRecord(pass.position(), *invoice, pass.invoiceDamage(), pass.lineItems(), pass.categories());
      progress.update(pass.position());
    }
    progress.finish(pass.position());
    // After a refusal the loop has ended early, and the checks of the whole file would rest on a
    // part of its records.
    if (stopped_) return;
    // Comes before checkWholeSalesFile, which compares the file's size at the end of the pass with
    // its size at the start.
    pass.finish();
    summary_.invoices = pass.position();
    checkWholeSalesFile(pass.damage());
    checkNumbersReused();
  }

  void sayOnSales(FindingCode code, Position position, std::string message) {
    say(code, kSalesFileName, position, std::nullopt, std::move(message));
  }

  void checkSalesHeader(const SalesFileLayout& layout) {
    // This does not return: a header cut short can leave a count of 0, and the finding for that
    // then follows as well.
    if (layout.headerCutShort()) {
      sayOnSales(FindingCode::kSalesHeaderCutShort, std::nullopt,
                 "the file holds " + counted(layout.fileSize, "byte") + ", less than its " +
                     std::to_string(kSalesHeaderSize) + "-byte header; the invoice count reads as " +
                     std::to_string(layout.invoiceCount));
    }
    if (layout.invoiceCount != 0) return;
    // Tells a damaged count from a store with no sales. The position is 1, the first of the
    // records that are not shown.
    if (layout.recordsHeld() > 0) {
      sayOnSales(FindingCode::kCountZeroOverRecords, 1,
                 "the header counts no invoices, but the file holds " +
                     counted(layout.fileSize - kSalesHeaderSize, "byte") + " of records after it (" +
                     counted(layout.wholeRecords, "whole record") + "); none is shown");
    } else {
      sayOnSales(FindingCode::kNoInvoices, std::nullopt,
                 "the header counts no invoices: the screen shows its labels with empty values");
    }
  }

  void checkWholeSalesFile(const SalesPassDamage& pass) {
    const SalesFileLayout& layout = pass.layout();
    const DamageTally& missing = pass.damage().tally(DamageKind::kRecordsMissing);
    if (missing.count > 0) {
      // Records are numbered from 1. With 10 counted and the first missing one at 8, the tally is
      // 3 and last is 8 + 3 - 1 = 10; the message says the file ends after 7 records.
      const std::uint32_t first = missing.firstRecord;
      const std::uint32_t last = first + missing.count - 1;
      sayOnSales(FindingCode::kRecordsMissing, first,
                 "the header counts " + counted(layout.invoiceCount, "invoice") + ", but the file ends after " +
                     counted(first - 1, "record") + ": " +
                     (first == last ? "record " + std::to_string(first) + " is"
                                    : "records " + std::to_string(first) + " to " + std::to_string(last) + " are") +
                     " missing");
    }
    // A count of 0 is left out here and in the next branch, since checkSalesHeader has its own
    // findings for it. The position is that of the first record past the count: 88 for a count of
    // 87.
    if (layout.invoiceCount > 0 && layout.recordsBeyondCount() > 0) {
      sayOnSales(FindingCode::kRecordsBeyondCount, layout.invoiceCount + 1u,
                 "the file holds " + counted(layout.bytesBeyondCount(), "byte") + " after the " +
                     counted(layout.invoiceCount, "record") + " its header counts (" +
                     counted(layout.recordsBeyondCount(), "whole record") + "); they are never shown");
    } else if (layout.invoiceCount > 0 && layout.bytesBeyondCount() > 0) {
      sayOnSales(FindingCode::kBytesAfterRecords, std::nullopt,
                 "the file holds " + counted(layout.bytesBeyondCount(), "byte") +
                     " after its last counted record; they are never read");
    }
    if (pass.damage().tally(DamageKind::kSalesFileChanged).count > 0) {
      // Two signs of a change share this code: a different size at the end, or records that ran
      // out early although the size is the same as at the start.
      sayOnSales(FindingCode::kSalesFileChanged, std::nullopt,
                 pass.sizeAtEnd() != layout.fileSize
                     ? "it changed while it was checked (from " + counted(layout.fileSize, "byte") + " to " +
                           std::to_string(pass.sizeAtEnd()) + "); the findings may mix old and new records"
                     : "it ended before the records it held when the check began; the findings may mix old and "
                       "new records");
    }
  }

  void checkNumbersReused() {
    // Sorting the pairs brings equal numbers together with their positions rising, so the first
    // entry of a group is the earliest record, the one the finding points at.
    std::sort(numbers_.begin(), numbers_.end());
    constexpr std::size_t kPositionsNamed = 10;
    for (std::size_t start = 0, end; start < numbers_.size(); start = end) {
      for (end = start + 1; end < numbers_.size() && numbers_[end].first == numbers_[start].first;) ++end;
      if (end - start < 2) continue;
      std::vector<std::string> positions;
      for (std::size_t i = start; i < end && positions.size() < kPositionsNamed; ++i) {
        positions.push_back(std::to_string(numbers_[i].second));
      }
      // At most ten positions are written out. Twelve records with the same number give the first
      // ten and then "2 more".
      if (end - start > kPositionsNamed) positions.push_back(std::to_string(end - start - kPositionsNamed) + " more");
      say(FindingCode::kInvoiceNumberReused, kSalesFileName, numbers_[start].second, numbers_[start].first,
          "the invoice number is used by " + std::to_string(end - start) + " records: " + listed(positions));
    }
  }

  // ------------------------------------------------------- one invoice record

  void checkRecord(std::uint32_t position, const Invoice& invoice, const InvoiceDamage& damage,
                   const LineItems& lineItems, CategoryCache& categories) {
    // When the file ends before the record's number, the zero read in its place was never stored.
    // It is then left out of the findings and of numbers_, so cut records do not count as reusing
    // number 0.
    const Position number = damage.numberHeld() ? Position(std::uint32_t{invoice.invoiceNumber}) : std::nullopt;
    const auto here = [&](FindingCode code, std::string message) {
      say(code, kSalesFileName, position, number, std::move(message));
    };
    if (damage.cutShort()) {
      here(FindingCode::kRecordCutShort, "the file ends " + counted(damage.recordBytes, "byte") +
                                             " into this record; its other " +
                                             counted(sizeof(Invoice) - damage.recordBytes, "byte") + " read as zeros");
    }
    if (damage.lineCountOver50) {
      here(FindingCode::kLineCountOver50,
           "its line count " + std::to_string(invoice.lineCount) + " is read as " + std::to_string(kMaxInvoiceLines));
    }
    // A cut record is still checked in full, with zeros for what is lost, so it can bring further
    // findings, such as no payment method when the payment byte is gone.
    checkDate(invoice, here);
    checkTexts(invoice, here);
    checkPayment(invoice, damage, here);
    checkLines(invoice, damage, categories, here);
    checkTotals(invoice, lineItems, here);
    if (number) numbers_.emplace_back(*number, position);
    // Also marks categories whose file is missing, which makes the later walk look them up. The
    // loop is bounded by usedLineCount because the stored line count can be larger than the number
    // of lines a record holds.
    for (int i = 0; i < usedLineCount(invoice); ++i) categoryUsed_[invoice.lines[i].category] = true;
  }

  template <typename Here>
  void checkDate(const Invoice& invoice, const Here& here) {
    const StoredDate date = invoice.date;
    if (!isValidDate(date.day, date.month, date.year)) {
      here(FindingCode::kInvalidDate,
           "the date " + invoiceDateText(invoice) + " (month/day/year, as the screen shows it) is not a valid date");
    } else if (date.year < 0) {
      here(FindingCode::kNegativeYear,
           "the year " + std::to_string(date.year) + " shows as " + invoiceDateText(invoice) + " on the screen");
    }
  }

  template <typename Here>
  void checkTexts(const Invoice& invoice, const Here& here) {
    const TextField fields[] = {
        {invoice.customerName, sizeof invoice.customerName, "the customer's name"},
        {invoice.address, sizeof invoice.address, "the address"},
        {invoice.city, sizeof invoice.city, "the city"},
        {invoice.state, sizeof invoice.state, "the state"},
        {invoice.zip, sizeof invoice.zip, "the zip code"},
        {invoice.phone, sizeof invoice.phone, "the phone number"},
        {invoice.cardNumber, sizeof invoice.cardNumber, "the card number"},
    };
    for (const TextField& field : fields) {
      // The card fields are read only for an invoice paid by card.
      if (field.bytes == invoice.cardNumber && !paidByCard(invoice)) continue;
      if (std::memchr(field.bytes, '\0', field.width) == nullptr)
        here(FindingCode::kTextWithoutNul, textWithoutNul(field));
    }
    // Of the record's texts only these three feed the guess of the code page; checkItem adds the
    // item names to the same sample.
    for (const std::string_view text :
         {fieldText(invoice.customerName), fieldText(invoice.address), fieldText(invoice.city)}) {
      sample_.add(text);
    }
  }

  template <typename Here>
  void checkPayment(const Invoice& invoice, const InvoiceDamage& damage, const Here& here) {
    // The low five bits are the methods, one bit each. The others are masked off but still show in
    // the hex byte of the message: 0x05 sets two methods, 0xE0 none.
    const std::uint8_t methods = invoice.paymentFlags & 0x1F;
    if (methods == 0) {
      here(FindingCode::kNoPayment,
           "no payment method is set (payment byte " + hexByte(invoice.paymentFlags) + "); Payment: shows nothing");
    } else if (std::popcount(methods) > 1) {
      here(FindingCode::kSeveralPayments, "the payment byte " + hexByte(invoice.paymentFlags) + " sets " +
                                              std::to_string(std::popcount(methods)) + " methods; the screen shows " +
                                              paymentMethodText(invoice));
    }
    if (damage.cardTypeOver4) {
      here(FindingCode::kCardTypeOver4, "it is paid by card of type " + std::to_string(invoice.cardType) +
                                            ", which names no card of the store (0 to " +
                                            std::to_string(kCardNameCount - 1) + "); the card name shows empty");
    }
  }

  template <typename Here>
  void checkLines(const Invoice& invoice, const InvoiceDamage& damage, CategoryCache& categories, const Here& here) {
    // Turns a mask with one bit for each line into a list of phrases. bits & (bits - 1) clears the
    // lowest set bit and countr_zero gives its index, so binary 1010 yields the indexes 1 and 3,
    // in rising order.
    const auto lines = [&](std::uint64_t bits, const auto& describe) {
      std::vector<std::string> parts;
      for (; bits != 0; bits &= bits - 1) parts.push_back(describe(std::countr_zero(bits)));
      return parts;
    };
    // Lines are named from 1, item indexes as stored. The line at index 2 with category 3 and item
    // 12 reads "3 (CAT.003 item index 12)".
    const auto lineName = [&](int i, bool withItem, const std::string& more = "") {
      const InvoiceLine line = invoice.lines[i];
      std::string text = std::to_string(i + 1) + " (" + categoryFileName(line.category);
      if (withItem) text += " item index " + std::to_string(line.item);
      return text + more + ")";
    };
    // One finding covers the lines of an invoice that share a kind of damage, and the wording
    // switches between singular and plural by their count. Without such lines nothing is said.
    const auto sayLines = [&](FindingCode code, DamageKind kind, bool withItem, const std::string& what,
                              const std::string& shows) {
      const std::vector<std::string> parts = lines(damage.linesOf(kind), [&](int i) { return lineName(i, withItem); });
      if (parts.empty()) return;
      const bool one = parts.size() == 1;
      here(code, (one ? "line " : "lines ") + listed(parts) + (one ? " names " : " name ") + what + "; " +
                     (one ? "it shows " : "they show ") + shows);
    };
    const std::string empty = "an empty item priced 0.00";
    sayLines(FindingCode::kCategoryMissing, DamageKind::kCategoryMissing, false, "a category file that is missing",
             empty);
    sayLines(FindingCode::kCategoryNotRegular, DamageKind::kCategoryNotRegular, false,
             "a category file that is not a regular file", empty);
    sayLines(FindingCode::kCategoryUnreadable, DamageKind::kCategoryUnreadable, false,
             "a category file that cannot be opened", empty);
    sayLines(FindingCode::kItemCutShort, DamageKind::kItemCutShort, true,
             "an item whose record its category file cuts short", "what is left of the record where the file ends");
    // Built apart from sayLines because each line here adds the item count of its own category.
    std::vector<std::string> beyond;
    for (std::uint64_t bits = damage.linesOf(DamageKind::kItemBeyondCategory); bits != 0; bits &= bits - 1) {
      const int i = std::countr_zero(bits);
      const std::uint16_t items = categories.facts(invoice.lines[i].category).itemCount;
      beyond.push_back(lineName(i, true, ", of " + counted(items, "item")));
    }
    if (!beyond.empty()) {
      const bool one = beyond.size() == 1;
      here(FindingCode::kItemBeyondCategory,
           (one ? "line " : "lines ") + listed(beyond) + (one ? " names an item" : " name items") +
               " beyond the end of the category; " + (one ? "it shows " : "they show ") + empty);
    }
    std::vector<std::string> zero;
    for (int i = 0; i < usedLineCount(invoice); ++i) {
      if (invoice.lines[i].quantity == 0) zero.push_back(std::to_string(i + 1));
    }
    if (!zero.empty()) {
      here(FindingCode::kQuantityZero, (zero.size() == 1 ? "line " : "lines ") + listed(zero) +
                                           (zero.size() == 1 ? " orders" : " order") + " a quantity of 0");
    }
    if (invoice.lineCount == 0) here(FindingCode::kNoLines, "the invoice has no lines");
  }

  template <typename Here>
  void checkTotals(const Invoice& invoice, const LineItems& lineItems, const Here& here) {
    const InvoiceTotals totals = computeInvoiceTotals(invoice, lineItems, config_);
    // From here on the amounts are compared as the screen writes them, so a difference that
    // rounding hides gives no finding, while one that rounding brings out does.
    const std::string subtotal = formatMoney(totals.subtotalValue, 0);
    const std::string tax = formatMoney(totals.taxValue, 0);
    const std::string total = formatMoney(totals.totalValue, 0);
    for (const auto& [name, text] :
         {std::pair{"subtotal", &subtotal}, std::pair{"tax", &tax}, std::pair{"total", &total}}) {
      if (significantDigits(*text) > kMoneyDigits) {
        here(FindingCode::kAmountTooLong, std::string("the ") + name + " has more than " +
                                              std::to_string(kMoneyDigits) + " digits; the screen shows " + *text);
      }
    }
    const std::optional<std::int64_t> subtotalCents = shownCents(subtotal);
    const std::optional<std::int64_t> taxCents = shownCents(tax);
    const std::optional<std::int64_t> totalCents = shownCents(total);
    std::string sum;
    bool differs = false;
    if (subtotalCents && taxCents && totalCents) {
      // Whole cents make the comparison exact: 10.00 and 0.60 are 1000 and 60, and against a
      // stored total of 10.61 the sum 1060 differs from 1061. With at most 18 digits in each
      // amount the sum fits in 64 bits.
      differs = *subtotalCents + *taxCents != *totalCents;
      sum = centsText(*subtotalCents + *taxCents);
    } else {
      // Taken when an amount is too long or not a finite number. Comparing texts lets a total of
      // "nan" agree with a sum of "nan", where comparing the values would call them different.
      sum = formatMoney(totals.subtotalValue + totals.taxValue, 0);
      differs = sum != total;
    }
    if (differs) {
      here(FindingCode::kTotalDiffers, "the stored total " + total + " differs from the subtotal " + subtotal +
                                           " plus the tax " + tax + ", " + sum + ", as the screen shows them");
    }
  }

  // ------------------------------------------------------ the category files

  void checkCategoriesAndNames(StorePass& pass) {
    const StoreFiles& files = pass.files();
    CategoryCache& categories = pass.categories();
    std::vector<bool> present(std::size_t{UINT16_MAX} + 1);
    // Stays -1 when there are no category files, and then no number counts as a gap.
    int highest = -1;
    int highestUsed = -1;
    for (const std::uint16_t number : files.categoryNumbers()) {
      present[number] = true;
      highest = std::max<int>(highest, number);
      ++summary_.categoryFiles;
    }
    for (std::size_t n = 0; n < categoryUsed_.size(); ++n) {
      if (categoryUsed_[n]) highestUsed = static_cast<int>(n);
    }
    int gapStart = -1;
    // The walk goes up to the higher of the two, so a category named by an invoice is looked at
    // even past the last file. n is an int because a 16-bit counter would wrap after 65535 and
    // might not end the loop.
    for (int n = 0; n <= std::max(highest, highestUsed) && !stopped_; ++n) {
      const auto number = static_cast<std::uint16_t>(n);
      // A run of missing numbers is held until an existing file ends it. With files 0 and 3, n = 1
      // opens the run, 2 extends it and 3 closes it as 1 to 2. Numbers past the highest file are
      // no gap.
      if (!present[number] && n < highest) {
        if (gapStart < 0) gapStart = n;
      } else if (gapStart >= 0) {
        sayGap(static_cast<std::uint16_t>(gapStart), static_cast<std::uint16_t>(n - 1), number);
        gapStart = -1;
      }
      if (present[number] || categoryUsed_[number]) checkCategory(number, present[number], categories);
    }
    checkLinksLeavingStore(files);
    checkNameCase(files);
    // Comes after the walk over the categories, when their item names have joined the customers'
    // texts in sample_.
    checkCodePage();
  }

  // Whether the texts gathered on the way read better in another code page.
  void checkCodePage() {
    const CodePage& chosen = storeCodePage();
    const std::optional<CodePageGuess> guess = guessCodePage(sample_, chosen);
    if (!guess) return;
    const std::string number = std::to_string(guess->codePage);
    say(FindingCode::kOtherCodePage, kSalesFileName, std::nullopt, std::nullopt,
        "texts read better in code page " + number + " (" + std::to_string(guess->rescued) + " of " +
            counted(guess->texts, "name") + " with letters outside ASCII; \"" + guess->misread + "\" in code page " +
            std::to_string(chosen.number()) + " is \"" + guess->example + "\" in " + number + "): try --code-page " +
            number);
  }

  // Every store file whose entry is a symbolic link that leads out of the
  // store's directory: the commands follow it, so what it names is read as
  // part of the store.
  void checkLinksLeavingStore(const StoreFiles& files) {
    for (const StoreFile& file : files.files()) {
      if (!file.linkLeavesStore) continue;
      say(FindingCode::kLinkLeavesStore, file.entry, std::nullopt, std::nullopt,
          "it is a symbolic link to " + file.linkTarget + ", outside the store's directory; it is read as " +
              file.name);
    }
  }

  // Every entry that spells a store file's name in another letter case, in
  // byte order of the entries.
  void checkNameCase(const StoreFiles& files) {
    struct OtherCase {
      std::string entry;
      const StoreFile* file;
    };
    std::vector<OtherCase> otherCase;
    for (const StoreFile& file : files.files()) {
      // An entry with the store's own spelling gives no finding, but other spellings beside it do.
      // With QZSALES.DAT in use and qzsales.dat next to it, the second alone is listed, and the
      // message adds that QZSALES.DAT is there too.
      if (file.entry != file.name) otherCase.push_back({file.entry, &file});
      for (const std::string& other : file.otherSpellings) otherCase.push_back({other, &file});
    }
    std::sort(otherCase.begin(), otherCase.end(),
              [](const OtherCase& a, const OtherCase& b) { return a.entry < b.entry; });
    for (const OtherCase& other : otherCase) {
      const std::string& own = other.file->name;
      const bool ownThere = other.file->entry == own;
      say(FindingCode::kFileNameCase, other.entry, std::nullopt, std::nullopt,
          "the name differs from " + own + " only in letter case" +
              (ownThere ? "; " + own + " is there too" : std::string()));
    }
  }

  // The finding is filed under the first missing file; next is the existing file that ends the
  // run.
  void sayGap(std::uint16_t first, std::uint16_t last, std::uint16_t next) {
    const std::string files = first == last ? categoryFileName(first) + " is"
                                            : categoryFileName(first) + " to " + categoryFileName(last) + " are";
    say(FindingCode::kCategoryGap, categoryFileName(first), std::nullopt, std::nullopt,
        files + " missing below " + categoryFileName(next) + " in the numbering of the category files");
  }

  void checkCategory(std::uint16_t number, bool present, CategoryCache& categories) {
    const CategoryFacts facts = categories.facts(number);
    const std::string name = categoryFileName(number);
    const auto here = [&](FindingCode code, Position position, std::string message) {
      say(code, name, position, std::nullopt, std::move(message));
    };
    switch (facts.state) {
      case StoreFileState::kNotRegular:
        return here(FindingCode::kCategoryFileNotRegular, std::nullopt,
                    "it is not a regular file and is never read; lines that name it show an empty item priced 0.00");
      case StoreFileState::kUnreadable:
        return here(FindingCode::kCategoryFileUnreadable, std::nullopt,
                    "it cannot be opened; lines that name it show an empty item priced 0.00");
      case StoreFileState::kMissing: return;  // the lines that name it say so
      case StoreFileState::kRead: break;
    }
    if (!present) return;
    // A header cut short gives no full count to measure the file against, so the checks of count
    // and length stand in the else branch.
    if (facts.headerCutShort()) {
      here(FindingCode::kCategoryHeaderCutShort, std::nullopt,
           "the file holds " + counted(facts.fileSize, "byte") + ", less than its " +
               std::to_string(sizeof(CategoryHeader)) + "-byte header; it is read as " +
               counted(facts.itemCount, "item") + (facts.itemCount > 0 ? ", each an empty item priced 0.00" : ""));
    } else {
      if (facts.storedItemCount > kMaxItems) {
        here(FindingCode::kCategoryCountOver100, std::nullopt,
             "the header counts " + counted(facts.storedItemCount, "item") + "; only the first " +
                 std::to_string(kMaxItems) + " are read");
      }
      // The position counts from 1: with 7 whole items the first damaged one is item index 7, at
      // position 8.
      if (facts.cutShort()) here(FindingCode::kCategoryCutShort, facts.wholeItems + 1u, categoryCutShort(facts));
      // Uses the stored count, not the limited one, so that items past the limit are not also
      // reported as extra bytes.
      const std::uint64_t end = sizeof(CategoryHeader) + std::uint64_t{sizeof(CatalogItem)} * facts.storedItemCount;
      if (facts.fileSize > end) {
        here(FindingCode::kCategoryBytesAfterItems, std::nullopt,
             "the file holds " + counted(facts.fileSize - end, "byte") + " after its " +
                 counted(facts.storedItemCount, "item") + "; they are never read");
      }
    }
    // The whole items and the one the file ends in: every later item is a
    // copy of that last one.
    const Category& category = categories.category(number);
    // With 10 items counted, 7 of them whole and the file cut short, the indexes 0 to 7 are
    // checked. min keeps the loop within the count.
    const int items = std::min<int>(facts.itemCount, facts.wholeItems + (facts.cutShort() ? 1 : 0));
    for (int i = 0; i < items && !stopped_; ++i) {
      checkItem(itemAt(category, static_cast<std::uint16_t>(i)), i, here);
    }
    // If the sales file was not read, no category has been marked as used, and that says nothing
    // about the store.
    if (salesRead_ && !categoryUsed_[number]) {
      here(FindingCode::kCategoryUnused, std::nullopt, "no invoice names this category");
    }
  }

  static std::string categoryCutShort(const CategoryFacts& facts) {
    // The header must have been read whole, or this subtraction would wrap around; checkCategory
    // calls the function only in that case.
    const std::uint32_t records = facts.bytesRead - static_cast<std::uint32_t>(sizeof(CategoryHeader));
    const std::uint32_t partial = records % sizeof(CatalogItem);
    // With 7 whole items out of 8, index 7 alone is affected; out of 10 it is the indexes 7 to 9.
    const std::string rest = facts.wholeItems + 1 == facts.itemCount
                                 ? "item index " + std::to_string(facts.wholeItems) + " shows "
                                 : "items at index " + std::to_string(facts.wholeItems) + " to " +
                                       std::to_string(facts.itemCount - 1) + " show ";
    std::string text = "the header counts " + counted(facts.itemCount, "item") + ", but the file ";
    if (partial > 0) {
      return text + "ends " + counted(partial, "byte") + " into item index " + std::to_string(facts.wholeItems) + ": " +
             rest + "what is left of that record";
    }
    // Here the file ends exactly between two records, so the missing items repeat the last whole
    // one, or show empty when there is none.
    return text + "holds " + std::to_string(facts.wholeItems) + ": " + rest +
           (facts.wholeItems == 0 ? "an empty item priced 0.00"
                                  : "a copy of item index " + std::to_string(facts.wholeItems - 1));
  }

  template <typename Here>
  void checkItem(const CatalogItem& item, int index, const Here& here) {
    // The finding's position counts from 1, while the index in the message counts from 0.
    const Position position = static_cast<std::uint32_t>(index + 1);
    const std::string itemName = "item index " + std::to_string(index);
    const Extended price = item.price.toExtended();
    const ExtendedKind kind = classify(price);
    // Prices that are not finite are taken out first, so the last branch sees finite values alone;
    // minus infinity is reported as not finite and not as negative.
    if (kind == ExtendedKind::kNotANumber || kind == ExtendedKind::kRefused) {
      here(FindingCode::kPriceNotFinite, position, itemName + " has a price that is not a number; its lines show nan");
    } else if (kind == ExtendedKind::kInfinity) {
      here(FindingCode::kPriceNotFinite, position,
           itemName + " has an infinite price; its lines show " + formatMoney(price, 0));
    } else if (price < 0) {
      here(FindingCode::kPriceNegative, position, itemName + " has the price " + formatMoney(price, 0));
    }
    // "inf" and "nan" hold no digits, so a price that is not finite does not bring this finding as
    // well.
    const std::string shown = formatMoney(price, 0);
    if (significantDigits(shown) > kMoneyDigits) {
      here(FindingCode::kAmountTooLong, position,
           itemName + "'s price has more than " + std::to_string(kMoneyDigits) + " digits; the screen shows " + shown);
    }
    const std::string nameField = itemName + "'s name";
    if (std::memchr(item.name, '\0', sizeof item.name) == nullptr) {
      here(FindingCode::kTextWithoutNul, position, textWithoutNul({item.name, sizeof item.name, nameField.c_str()}));
    }
    for (int line = 0; line < kNoteLines; ++line) {
      const std::string noteField = itemName + "'s note line " + std::to_string(line + 1);
      if (std::memchr(item.notes[line], '\0', sizeof item.notes[line]) == nullptr) {
        here(FindingCode::kTextWithoutNul, position,
             textWithoutNul({item.notes[line], sizeof item.notes[line], noteField.c_str()}));
      }
    }
    sample_.add(fieldText(item.name));
    const std::size_t length = fieldText(item.name).size();
    if (length > kListNameWidth) {
      here(FindingCode::kNameCutInList, position,
           itemName + "'s name of " + std::to_string(length) + " characters is cut to " +
               std::to_string(kListNameWidth) +
               " in the invoice screen's list; the item window and the printout show it whole");
    }
  }

  // Both refer to the caller's objects and must not outlive them; checkStore uses its StoreCheck
  // within a single expression.
  const FindingSink& sink_;
  const CheckProgress& progress_;
  StoreConfig config_;
  CheckSummary summary_;
  bool stopped_ = false;
  bool salesRead_ = false;
  // One flag for each of the 65536 values of a 16-bit category number, so a number taken from a
  // damaged record still falls within the vector.
  std::vector<bool> categoryUsed_;
  CodePageSample sample_;                                         // the texts the code page is guessed from
  std::vector<std::pair<std::uint32_t, std::uint32_t>> numbers_;  // invoice number, record position
};

}  // namespace

Result<CheckSummary> checkStore(const FindingSink& sink, const CheckProgress& progress,
                                std::optional<StoreFiles> files) {
  return StoreCheck(sink, progress).run(std::move(files));
}

}  // namespace tesselink
