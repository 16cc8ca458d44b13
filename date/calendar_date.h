// The date value of the date module: a day, month and year together with
// their Julian day number and day of the week (see date/julian_day.h), and a
// format text of its own that says how the date is written out.
//
// Ownership: every CalendarDate owns its copy of its format text and
// releases it when destroyed; no two dates share one. Every text an
// operation returns (DateText) is a new copy that the caller owns.
//
// Failure: nothing throws. Texts are allocated without throwing; a copy
// that cannot be made leaves a date invalid (julianDay kInvalidJulianDay),
// and an invalid date writes out as "Bad Date".
//
// Module state. The default date format, which every newly built date copies
// unless it is given a format of its own, lives in a DateModule object: it
// starts as the built-in text "m-dd-yyy" and becomes a copy owned by the
// module with the first successful setDefaultDateFormat. The date module's
// interface builds dates from a month, day and year alone, and the day
// operations give an out-of-range result the default format, so a date must
// reach a module without being handed one each time; hence there is one
// process-wide DateModule (processDateModule(), used by the constructors
// without a module argument and by the free setDefaultDateFormat). Every
// constructor also has a form that takes a DateModule, which a test builds
// afresh (optionally with a TextAllocator that fails on demand); a date
// remembers the module it was built from and consults it again for its
// later copies. The module is used from one thread only and has no lock.
#ifndef TESSELINK_DATE_CALENDAR_DATE_H_
#define TESSELINK_DATE_CALENDAR_DATE_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "date/julian_day.h"
#include "date/stored_date.h"

namespace tesselink {

// Where the date module's texts come from.
class TextAllocator {
 public:
  // Returns size bytes allocated as by new char[size], so that delete[]
  // releases them, or nullptr when memory is exhausted.
  virtual char* allocate(std::size_t size) noexcept = 0;

 protected:
  ~TextAllocator() = default;
};

// The allocator every DateModule uses unless given another: new (std::nothrow).
TextAllocator& nothrowTextAllocator();

// An owned text, or no text at all (the result of a copy that could not be
// made, or the format of a date that has none). Move-only: a copy is taken
// explicitly with copyOf because it may fail.
class DateText {
 public:
  DateText() noexcept = default;  // no text

  // A copy of text from allocator, or no text when the allocation fails.
  static DateText copyOf(std::string_view text, TextAllocator& allocator);

  DateText(DateText&&) noexcept = default;
  DateText& operator=(DateText&&) noexcept = default;
  DateText(const DateText&) = delete;
  DateText& operator=(const DateText&) = delete;

  bool hasText() const { return bytes_ != nullptr; }
  explicit operator bool() const { return hasText(); }
  // The characters; empty when there is no text.
  std::string_view view() const { return {c_str(), size_}; }
  // NUL-terminated; "" when there is no text.
  const char* c_str() const { return bytes_ ? bytes_.get() : ""; }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

// The date module's state: the default date format and the allocator of its
// texts. Dates keep a pointer to the module they were built from.
// REQUIRES: a DateModule outlives every date built from it and their copies.
class DateModule {
 public:
  static constexpr std::string_view kBuiltInDateFormat = "m-dd-yyy";

  DateModule();  // built-in default format, nothrowTextAllocator()
  // REQUIRES: allocator outlives the module.
  explicit DateModule(TextAllocator& allocator);

  DateModule(const DateModule&) = delete;
  DateModule& operator=(const DateModule&) = delete;

  // Takes a copy of text as the new default. If the copy cannot be made,
  // returns false and the old default stays. Otherwise the old default is
  // released if it was a copy (the built-in text never is) and the result is
  // true. Dates built earlier keep their own formats.
  bool setDefaultDateFormat(std::string_view text);

  // The current default: the owned copy, or the built-in text.
  std::string_view defaultDateFormat() const;
  // True once the default is a copy owned by the module.
  bool defaultDateFormatOwned() const { return ownedDefault_.hasText(); }

  // Returns to the built-in default, releasing an owned copy.
  void reset() { ownedDefault_ = DateText(); }

  // A copy of text from this module's allocator, or no text.
  DateText copyText(std::string_view text) const;

 private:
  TextAllocator* allocator_;
  DateText ownedDefault_;  // no text while the built-in default is in force
};

// The module consulted by the constructors that take none.
DateModule& processDateModule();

// processDateModule().setDefaultDateFormat(text).
bool setDefaultDateFormat(std::string_view text);

class CalendarDate {
 public:
  // Today: the day, month and year of the system clock's current local date,
  // with a copy of the default format.
  CalendarDate();
  explicit CalendarDate(const DateModule& module);

  // From month, day and year (in that order): when isValidDate(day, month,
  // year) holds, a valid date with a copy of the default format, or of the
  // given format. Otherwise an invalid date with no format (its day, month,
  // year and weekday are then 0).
  CalendarDate(std::uint8_t month, std::uint8_t day, std::int16_t year);
  CalendarDate(std::uint8_t month, std::uint8_t day, std::int16_t year, std::string_view format);
  CalendarDate(const DateModule& module, std::uint8_t month, std::uint8_t day, std::int16_t year);
  CalendarDate(const DateModule& module, std::uint8_t month, std::uint8_t day, std::int16_t year,
               std::string_view format);

  // All fields of other with a copy of its format (invalid if the copy
  // cannot be made).
  CalendarDate(const CalendarDate& other);
  // Takes other's format without copying; other is left invalid and without
  // a format.
  CalendarDate(CalendarDate&& other) noexcept;
  // As assign, without returning a copy.
  CalendarDate& operator=(const CalendarDate& other);
  CalendarDate& operator=(CalendarDate&& other) noexcept;
  ~CalendarDate() = default;

  std::int32_t julianDay() const { return fields_.julianDay; }
  std::uint8_t day() const { return fields_.day; }
  std::uint8_t month() const { return fields_.month; }
  std::int16_t year() const { return fields_.year; }
  std::uint8_t weekday() const { return fields_.weekday; }  // 0 = Sunday
  bool isValid() const { return fields_.julianDay != kInvalidJulianDay; }
  bool hasFormat() const { return format_.hasText(); }

  // This date takes all fields of other and a copy of other's format (the
  // copy is taken first, then the old one released, so d.assign(d) is safe).
  // If the copy cannot be made, the date becomes invalid without a format.
  // Returns a copy of the new value.
  CalendarDate assign(const CalendarDate& other);

  // A new date n days after this one; this date is unchanged. An invalid
  // date counts from kInvalidJulianDay. A result outside kFirstJulianDay..
  // kLastJulianDay (also one beyond the 32-bit range) is invalid, with a copy
  // of the default format; otherwise it carries a copy of this date's format.
  CalendarDate plusDays(std::int32_t n) const;
  // plusDays(-n), also for the most negative n.
  CalendarDate minusDays(std::int32_t n) const;

  // This date becomes plusDays(n), plusDays(-n), plusDays(1), plusDays(-1);
  // each returns a copy of the new value.
  CalendarDate addDays(std::int32_t n);
  CalendarDate subtractDays(std::int32_t n);
  CalendarDate nextDay();
  CalendarDate previousDay();

  // A copy of the format text; no text when the date has none.
  DateText formatText() const;
  // Takes a copy of text as the format and releases the old one. If the copy
  // cannot be made, the old format stays and the result is false.
  bool setFormat(std::string_view text);

  // Copies of the names of the weekday and month ("Sun"/"Sunday",
  // "Jan"/"January"). An invalid date has no names: no text.
  DateText shortWeekdayName() const;
  DateText longWeekdayName() const;
  DateText shortMonthName() const;
  DateText longMonthName() const;

  // The date written out by its format, at most 256 characters (a longer
  // result is cut to its first 256); "Bad Date" for an invalid date.
  // The format is read from left to right. A run is a character with all
  // identical characters that directly follow it, n its length:
  //   d or D  n >= 4 long weekday name, 3 short name, 2 day of the month in
  //           two digits, 1 day of the month;
  //   m or M  n >= 4 long month name, 3 short name, 2 month in two digits,
  //           1 month number;
  //   y or Y  n >= 4 year without sign and " AD" (positive) or " BC";
  //           2 the last two digits, after a minus sign for a negative year
  //           (2005 "05", -44 "-44", -5 "-05"); 1 and 3 the signed year;
  //   \       writes the next character unchanged (nothing at the very end);
  // every other character is written unchanged.
  DateText toText() const;

  // Writes toText() to out and returns out.
  std::ostream& writeTo(std::ostream& out) const;

 private:
  struct InvalidTag {};
  CalendarDate(const DateModule& module, InvalidTag);

  void setFromParts(std::uint8_t month, std::uint8_t day, std::int16_t year, std::string_view format);
  void setToday();
  void becomeInvalid();
  CalendarDate plusDaysWide(std::int64_t n) const;

  // The date's value apart from its format, in the order of the stored
  // form: copied, moved and cleared as one. The values here are those of an
  // invalid date.
  struct Fields {
    std::int32_t julianDay = kInvalidJulianDay;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::int16_t year = 0;
    std::uint8_t weekday = 0;
  };

  Fields fields_;
  DateText format_;
  // The module that provides the default format and allocates texts.
  const DateModule* module_;
};

std::ostream& operator<<(std::ostream& out, const CalendarDate& date);

// The 13-byte stored form of date; the format reference is stored as 0.
StoredDate toStoredDate(const CalendarDate& date);

// A date from its stored form. Only day, month and year are used: the
// stored Julian day, format reference and weekday are ignored, and any bytes
// that do not make a valid date give an invalid date.
CalendarDate fromStoredDate(const StoredDate& stored);
CalendarDate fromStoredDate(const DateModule& module, const StoredDate& stored);

}  // namespace tesselink

#endif  // TESSELINK_DATE_CALENDAR_DATE_H_
