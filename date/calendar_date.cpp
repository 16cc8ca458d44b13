/*
 * Builds calendar dates, moves them by days and writes them out. The constructors that take a
 * month, day and year go through setFromParts, which checks the parts, copies the format and fills
 * in the fields last, so a failure on the way leaves the date invalid. Day arithmetic adds to the
 * Julian day number in plusDaysWide and converts the sum back into fields. toText walks the format
 * once, collects the output in a WorkArea and copies it out at the end. Texts are allocated
 * through the DateModule a date points to, so that module has to stay alive as long as the date.
 */
#include "date/calendar_date.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <ostream>

namespace tesselink {

namespace {

class NothrowTextAllocator final : public TextAllocator {
 public:
  // Array new matches the delete[] with which DateText's unique_ptr<char[]> releases the bytes.
  char* allocate(std::size_t size) noexcept override { return new (std::nothrow) char[size]; }
};

// Indexed by month() - 1, because months count from 1.
constexpr std::array<std::string_view, 12> kShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kLongMonthNames = {"January",   "February", "March",    "April",
                                                              "May",       "June",     "July",     "August",
                                                              "September", "October",  "November", "December"};
// Indexed by weekday() as it is, so Sunday has to stay first.
constexpr std::array<std::string_view, 7> kShortWeekdayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                               "Thursday", "Friday", "Saturday"};

constexpr std::string_view kBadDateText = "Bad Date";

// The work area in which toText builds its result: 256 characters and the
// terminating NUL. Characters beyond the 256th are dropped, so a long format
// gives the first 256 characters of its text.
class WorkArea {
 public:
  static constexpr std::size_t kCapacity = 256;

  void put(char c) {
    if (size_ < kCapacity) bytes_[size_++] = c;
  }
  void put(std::string_view text) {
    for (char c : text) put(c);
  }
  // A decimal number, with a minus sign when negative.
  void putNumber(std::int32_t value) {
    std::int64_t magnitude = value;  // widened so that -value cannot overflow
    if (magnitude < 0) {
      put('-');
      magnitude = -magnitude;
    }
    // A 32-bit value has at most 10 digits (2147483648), and the sign has already been written.
    char digits[12];
    std::size_t count = 0;
    // Digits come out lowest first, 1776 as 6, 7, 7, 1, and are then written from the end. Testing
    // after the body gives 0 its one digit.
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) put(digits[--count]);
  }
  // value in [0, 99] as two digits, a 0 before 1 to 9.
  void putTwoDigits(std::int32_t value) {
    put(static_cast<char>('0' + value / 10));
    put(static_cast<char>('0' + value % 10));
  }
  // A day or month run of a format, run characters long: the long name for
  // 4 or more, the short name for 3, the number in two digits for 2 and the
  // plain number for 1.
  void putNameOrNumber(std::size_t run, std::uint8_t number, std::string_view longName, std::string_view shortName) {
    if (run >= 4) {
      put(longName);
    } else if (run == 3) {
      put(shortName);
    } else if (run == 2) {
      putTwoDigits(number);
    } else {
      putNumber(number);
    }
  }
  // The view points into this object, so it has to be copied before the WorkArea goes out of
  // scope.
  std::string_view text() const { return {bytes_.data(), size_}; }

 private:
  // Zero-filled and one longer than put ever fills, so a NUL follows even a full text.
  std::array<char, kCapacity + 1> bytes_{};
  std::size_t size_ = 0;
};

bool isFieldLetter(char c) { return c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == 'y' || c == 'Y'; }

}  // namespace

// Built on first use, so it is ready even when a static object elsewhere creates a DateModule
// during start-up.
TextAllocator& nothrowTextAllocator() {
  static NothrowTextAllocator allocator;  // stateless
  return allocator;
}

DateText DateText::copyOf(std::string_view text, TextAllocator& allocator) {
  // For the largest size, adding 1 for the NUL would wrap to 0.
  if (text.size() == std::numeric_limits<std::size_t>::max()) return {};
  char* bytes = allocator.allocate(text.size() + 1);
  if (bytes == nullptr) return {};
  // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes. An
  // empty text still gets its one NUL byte, so it counts as text, unlike a failed copy.
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  DateText copy;
  copy.bytes_.reset(bytes);
  copy.size_ = text.size();
  return copy;
}

DateModule::DateModule() : DateModule(nothrowTextAllocator()) {}

DateModule::DateModule(TextAllocator& allocator) : allocator_(&allocator) {}

bool DateModule::setDefaultDateFormat(std::string_view text) {
  // Copying before the old default is released also lets text be a view of that default.
  DateText copy = copyText(text);
  if (!copy) return false;
  ownedDefault_ = std::move(copy);  // releases the previous copy, if any
  return true;
}

// A view of an owned default ends with the next successful setDefaultDateFormat or reset, so the
// constructors copy it at once.
std::string_view DateModule::defaultDateFormat() const {
  return ownedDefault_ ? ownedDefault_.view() : kBuiltInDateFormat;
}

DateText DateModule::copyText(std::string_view text) const { return DateText::copyOf(text, *allocator_); }

// A static date built through this module is completed after it and therefore destroyed before it,
// as the lifetime rule of DateModule demands.
DateModule& processDateModule() {
  static DateModule module;
  return module;
}

bool setDefaultDateFormat(std::string_view text) { return processDateModule().setDefaultDateFormat(text); }

// Construction.

CalendarDate::CalendarDate() : CalendarDate(processDateModule()) {}

CalendarDate::CalendarDate(const DateModule& module) : module_(&module) { setToday(); }

CalendarDate::CalendarDate(std::uint8_t month, std::uint8_t day, std::int16_t year)
    : CalendarDate(processDateModule(), month, day, year) {}

CalendarDate::CalendarDate(std::uint8_t month, std::uint8_t day, std::int16_t year, std::string_view format)
    : CalendarDate(processDateModule(), month, day, year, format) {}

CalendarDate::CalendarDate(const DateModule& module, std::uint8_t month, std::uint8_t day, std::int16_t year)
    : module_(&module) {
  setFromParts(month, day, year, module.defaultDateFormat());
}

CalendarDate::CalendarDate(const DateModule& module, std::uint8_t month, std::uint8_t day, std::int16_t year,
                           std::string_view format)
    : module_(&module) {
  setFromParts(month, day, year, format);
}

CalendarDate::CalendarDate(const DateModule& module, InvalidTag) : module_(&module) {}

CalendarDate::CalendarDate(const CalendarDate& other) : fields_(other.fields_), module_(other.module_) {
  if (other.format_) {
    format_ = module_->copyText(other.format_.view());
    // Only the Julian day is overwritten: isValid turns false, while day, month and year keep the
    // copied values.
    if (!format_) fields_.julianDay = kInvalidJulianDay;
  }
}

CalendarDate::CalendarDate(CalendarDate&& other) noexcept
    : fields_(other.fields_), format_(std::move(other.format_)), module_(other.module_) {
  other.becomeInvalid();
}

CalendarDate& CalendarDate::operator=(const CalendarDate& other) {
  DateText copy;
  bool copied = true;
  if (other.format_) {
    // The copy comes from other's module, because this date takes over that module below.
    copy = other.module_->copyText(other.format_.view());
    copied = copy.hasText();
  }
  fields_ = other.fields_;
  if (!copied) fields_.julianDay = kInvalidJulianDay;
  format_ = std::move(copy);  // the old copy goes only now
  module_ = other.module_;
  return *this;
}

CalendarDate& CalendarDate::operator=(CalendarDate&& other) noexcept {
  // Without this test, a self-move would reach becomeInvalid and wipe the date.
  if (this == &other) return *this;
  fields_ = other.fields_;
  format_ = std::move(other.format_);
  module_ = other.module_;
  other.becomeInvalid();
  return *this;
}

void CalendarDate::setFromParts(std::uint8_t month, std::uint8_t day, std::int16_t year, std::string_view format) {
  // The argument order changes here: isValidDate and toJulianDay take the day first. 4 July 1776
  // comes in as (7, 4, 1776) and goes on as (4, 7, 1776).
  if (!isValidDate(day, month, year)) return;  // stays invalid, no format
  format_ = module_->copyText(format);
  if (!format_) return;
  const std::int32_t julianDay = toJulianDay(day, month, year);
  fields_ = Fields{julianDay, day, month, year, weekdayOf(julianDay)};
}

void CalendarDate::setToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    return;  // no clock: the date stays invalid
  }
  // tm_year counts from 1900; a clock far outside the module's years gives
  // an invalid date rather than a wrapped year.
  const long year = static_cast<long>(local.tm_year) + 1900;
  if (year < kFirstYear || year > kLastYear) return;
  // tm_mon counts from 0 and tm_mday from 1, so only the month is shifted.
  setFromParts(static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday),
               static_cast<std::int16_t>(year), module_->defaultDateFormat());
}

void CalendarDate::becomeInvalid() {
  fields_ = Fields{};
  // Moving from a DateText empties its pointer but leaves its size as it was. A fresh DateText
  // brings the two back into step.
  format_ = DateText();
}

// Day operations.

CalendarDate CalendarDate::assign(const CalendarDate& other) {
  *this = other;
  return *this;
}

CalendarDate CalendarDate::plusDays(std::int32_t n) const { return plusDaysWide(n); }

// Widened before negating: -2147483648 becomes 2147483648, which 32 bits cannot hold.
CalendarDate CalendarDate::minusDays(std::int32_t n) const { return plusDaysWide(-std::int64_t{n}); }

CalendarDate CalendarDate::plusDaysWide(std::int64_t n) const {
  // Summed in 64 bits: a sum beyond the 32-bit range is simply out of range.
  const std::int64_t sum = std::int64_t{julianDay()} + n;
  // Starts invalid and without a format, and does not read the clock. The early returns below hand
  // it back still invalid.
  CalendarDate result(*module_, InvalidTag{});
  if (sum < kFirstJulianDay || sum > kLastJulianDay) {
    result.format_ = module_->copyText(module_->defaultDateFormat());
    return result;
  }
  // A date without a format is no failure: its result can be valid and has no format either.
  if (format_) {
    result.format_ = module_->copyText(format_.view());
    if (!result.format_) return result;
  }
  Fields& fields = result.fields_;
  fields.julianDay = static_cast<std::int32_t>(sum);
  // The converted day is taken without asking isValidDate. One day after 28 February of year -1 is
  // 29 February here, a date that setFromParts refuses.
  fromJulianDay(fields.julianDay, fields.day, fields.month, fields.year);
  fields.weekday = weekdayOf(fields.julianDay);
  return result;
}

// Leaving the range replaces this date's own format with the default one, and stepping back does
// not restore it.
CalendarDate CalendarDate::addDays(std::int32_t n) {
  *this = plusDaysWide(n);
  // Returning by value makes another copy with its own allocation, so the returned date can be
  // invalid while this one is valid.
  return *this;
}

CalendarDate CalendarDate::subtractDays(std::int32_t n) {
  *this = plusDaysWide(-std::int64_t{n});
  return *this;
}

CalendarDate CalendarDate::nextDay() { return addDays(1); }

CalendarDate CalendarDate::previousDay() { return addDays(-1); }

// Format and names.

DateText CalendarDate::formatText() const {
  // Without this test, a missing format would come back as an empty text instead of no text.
  if (!format_) return {};
  return module_->copyText(format_.view());
}

bool CalendarDate::setFormat(std::string_view text) {
  // Taken before the old format goes, so text may be a view of that format. A new format does not
  // make an invalid date valid.
  DateText copy = module_->copyText(text);
  if (!copy) return false;
  format_ = std::move(copy);
  return true;
}

DateText CalendarDate::shortWeekdayName() const {
  if (!isValid()) return {};
  return module_->copyText(kShortWeekdayNames[weekday()]);
}

DateText CalendarDate::longWeekdayName() const {
  if (!isValid()) return {};
  return module_->copyText(kLongWeekdayNames[weekday()]);
}

DateText CalendarDate::shortMonthName() const {
  if (!isValid()) return {};
  // The validity test above guards the index: a date refused by setFromParts has month 0, which
  // would give -1.
  return module_->copyText(kShortMonthNames[month() - 1]);
}

DateText CalendarDate::longMonthName() const {
  if (!isValid()) return {};
  return module_->copyText(kLongMonthNames[month() - 1]);
}

DateText CalendarDate::toText() const {
  if (!isValid()) return module_->copyText(kBadDateText);

  WorkArea out;
  // Empty when the date has no format, so a valid date then gives an empty text, not "Bad Date".
  const std::string_view format = format_.view();
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '\\') {
      if (i + 1 < format.size()) out.put(format[i + 1]);
      // After a backslash at the very end this steps past the end, which stops the loop.
      i += 2;
      continue;
    }
    if (!isFieldLetter(c)) {
      out.put(c);
      ++i;
      continue;
    }
    // Characters are compared exactly, so "Dd" is two runs of 1 and writes "44" for the 4th.
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    i += run;

    switch (c) {
      case 'd':
      case 'D': out.putNameOrNumber(run, day(), kLongWeekdayNames[weekday()], kShortWeekdayNames[weekday()]); break;
      case 'm':
      case 'M': out.putNameOrNumber(run, month(), kLongMonthNames[month() - 1], kShortMonthNames[month() - 1]); break;
      default:  // 'y' or 'Y'
        if (run >= 4) {
          out.putNumber(year() < 0 ? -year() : year());
          out.put(year() > 0 ? " AD" : " BC");
        } else if (run == 2) {
          // The sign comes first, then two digits of the remainder: -44
          // reads "-44" and -5 "-05", never a 0 in front of the sign.
          if (year() < 0) out.put('-');
          // The remainder takes the sign of the year, and -100 gives 0. That is why the minus sign
          // is decided by the year itself.
          const std::int32_t remainder = year() % 100;  // [-99, 99]
          out.putTwoDigits(remainder < 0 ? -remainder : remainder);
        } else {
          // Runs of 1 and 3 both land here, so the built-in format's "yyy" writes 1776 in full.
          out.putNumber(year());
        }
        break;
    }
  }
  // A failed copy gives no text here, even for a date that is valid.
  return module_->copyText(out.text());
}

std::ostream& CalendarDate::writeTo(std::ostream& out) const {
  const DateText text = toText();
  // When the text could not be allocated, nothing is written. An unformatted write also ignores
  // the stream's field width.
  if (text.size() > 0) {
    out.write(text.c_str(), static_cast<std::streamsize>(text.size()));
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const CalendarDate& date) { return date.writeTo(out); }

// Stored form.

StoredDate toStoredDate(const CalendarDate& date) {
  StoredDate stored;
  stored.julianDay = date.julianDay();
  stored.formatReference = 0;
  stored.day = date.day();
  stored.month = date.month();
  stored.year = date.year();
  stored.weekday = date.weekday();
  return stored;
}

CalendarDate fromStoredDate(const StoredDate& stored) { return fromStoredDate(processDateModule(), stored); }

CalendarDate fromStoredDate(const DateModule& module, const StoredDate& stored) {
  // Copied out of the packed record before use.
  const std::uint8_t month = stored.month;
  const std::uint8_t day = stored.day;
  const std::int16_t year = stored.year;
  // The constructor works out the Julian day and weekday afresh and copies the module's default
  // format.
  return CalendarDate(module, month, day, year);
}

}  // namespace tesselink
