#include "date/julian_day.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tesselink {

namespace {

static_assert(std::numeric_limits<double>::digits == 53, "the conversions are stated for IEEE 754 double precision");

// Constants of the conversions, each held in the precision in which it takes
// part. The doubles marked exact are exactly representable; the others are
// the nearest double to their decimal value.
constexpr double kDaysPerYear = 365.25;               // exact
constexpr double kDaysPerMonthFactor = 30.6001;       // nearest double
constexpr std::int32_t kEpochOffset = 1720995;        // exact
constexpr std::int32_t kGregorianStartKey = 588829;   // 15 + 31 * (10 + 12 * 1582)
constexpr std::int32_t kGregorianStartDay = 2299161;  // 15 October 1582
constexpr double kCenturyFactor = 0.01;               // nearest double
constexpr double kQuarter = 0.25;                     // exact
constexpr std::int32_t kGregorianCycleBase = 1867216;
constexpr double kDaysPerGregorianCentury = 36524.25;  // exact
constexpr std::int32_t kYearBase = 2439870;
constexpr double kYearOffset = 122.1;  // nearest double
constexpr double kYearShift = 6680;    // exact
constexpr std::int32_t kDayShift = 1524;
constexpr std::int32_t kYearEpoch = 4715;

// Every floored or truncated double below is an integer far inside the
// 32-bit range; these helpers name the step and convert it.
std::int32_t floorToInt(double value) { return static_cast<std::int32_t>(std::floor(value)); }
// The conversion to an integer itself cuts toward zero, which is trunc.
std::int32_t truncToInt(double value) { return static_cast<std::int32_t>(value); }

}  // namespace

bool isLeapYear(std::int16_t year) {
  if (year % 4 != 0) return false;
  if (year % 4000 == 0) return false;
  if (year % 100 != 0) return true;
  return year % 400 == 0;
}

std::uint8_t daysInMonth(std::uint8_t month, std::int16_t year) {
  if (month < 1 || month > 12) return 0;
  if (month == 2 && isLeapYear(year)) return 29;
  return kDaysInMonth[month - 1];
}

bool isValidDate(std::uint8_t day, std::uint8_t month, std::int16_t year) {
  if (year < kFirstYear || year > kLastYear || year == 0) return false;
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= daysInMonth(month, year);
}

std::int32_t toJulianDay(std::uint8_t day, std::uint8_t month, std::int16_t year) {
  if (!isValidDate(day, month, year)) return kInvalidJulianDay;

  // The conversion counts years from a year 0: -1 becomes 0.
  std::int32_t y = year;
  if (y < 0) y += 1;  // [-4699, 25000]

  // March is the first month of the counting year, so February's leap day
  // falls at its end.
  const bool beforeMarch = month <= 2;
  const std::int32_t countYear = beforeMarch ? y - 1 : y;                // [-4700, 25000]
  const std::int32_t countMonth = beforeMarch ? month + 13 : month + 1;  // [4, 15]

  // Floored toward minus infinity: negative years round down, not to zero.
  const std::int32_t yearDays = floorToInt(kDaysPerYear * countYear);           // [-1716675, 9131250]
  const std::int32_t monthDays = floorToInt(kDaysPerMonthFactor * countMonth);  // [122, 459]
  std::int32_t julianDay = yearDays + monthDays + day + kEpochOffset;

  // The date key is at most 31 * (12 + 12 * 25000) + 31, far inside 32 bits.
  const std::int32_t dateKey = day + 31 * (month + 12 * y);
  if (dateKey >= kGregorianStartKey) {
    const std::int32_t century = truncToInt(kCenturyFactor * countYear);  // [15, 250]
    julianDay = julianDay + 2 - century + truncToInt(kQuarter * century);
  }
  return julianDay;
}

void fromJulianDay(std::int32_t julianDay, std::uint8_t& day, std::uint8_t& month, std::int16_t& year) {
  if (julianDay < kFirstJulianDay || julianDay > kLastJulianDay) return;

  std::int32_t a = julianDay;  // [4749, 10852673] after the Gregorian step
  if (julianDay >= kGregorianStartDay) {
    const std::int32_t alpha =
        truncToInt((julianDay - kGregorianCycleBase - kQuarter) / kDaysPerGregorianCentury);  // [11, 246]
    a = julianDay + 1 + alpha - truncToInt(kQuarter * alpha);
  }
  const std::int32_t b = a + kDayShift;                                                          // [6273, 10854197]
  const std::int32_t c = truncToInt(kYearShift + (b - kYearBase - kYearOffset) / kDaysPerYear);  // [16, 29716]
  const std::int32_t d = truncToInt(365 * c + kQuarter * c);                                     // [5844, 10853769]
  const std::int32_t e = truncToInt((b - d) / kDaysPerMonthFactor);                              // [4, 15]

  const std::int32_t dayOfMonth = b - d - truncToInt(kDaysPerMonthFactor * e);
  std::int32_t monthNumber = e - 1;
  if (monthNumber > 12) monthNumber -= 12;
  std::int32_t yearNumber = c - kYearEpoch;
  if (monthNumber > 2) yearNumber -= 1;
  if (yearNumber <= 0) yearNumber -= 1;  // there is no year 0

  day = static_cast<std::uint8_t>(dayOfMonth);
  month = static_cast<std::uint8_t>(monthNumber);
  year = static_cast<std::int16_t>(yearNumber);
}

std::uint8_t weekdayOf(std::int32_t julianDay) {
  // Widened so that the largest 32-bit number does not overflow, and taken
  // as a non-negative remainder so that every number names a weekday.
  const std::int64_t remainder = (std::int64_t{julianDay} + 1) % 7;
  return static_cast<std::uint8_t>(remainder < 0 ? remainder + 7 : remainder);
}

}  // namespace tesselink
