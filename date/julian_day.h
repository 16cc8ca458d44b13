// Calendar rules of the date module: the leap-year rule, the month lengths,
// the validity test, the conversion between a day, month and year and a
// Julian day number, and the day of the week.
//
// The calendar is Julian up to 4 October 1582 and Gregorian from
// 15 October 1582 on. Years before year 1 are negative (-1 is the year
// before 1); there is no year 0. The accepted dates run from 1 January -4700
// (Julian day 4749) to 31 December 25000 (Julian day 10852487).
//
// The module keeps two quirks that stored dates and callers rely on:
//  - isLeapYear applies its rule to the year number itself, for every year,
//    while the conversions count years from a year 0. So 29 February -4 is a
//    valid date that converts to the same number as 1 March -4, and the
//    conversion's 29 February of years such as -1, 1500 and 4000 is a date
//    that isValidDate rejects.
//  - 5 to 14 October 1582 are valid dates; they go through the Julian
//    formula to the numbers of 15 to 24 October 1582.
//
// All functions are free of state and never fail by exception.
#ifndef TESSELINK_DATE_JULIAN_DAY_H_
#define TESSELINK_DATE_JULIAN_DAY_H_

#include <array>
#include <cstdint>

namespace tesselink {

// The Julian day number that stands for "no valid date".
inline constexpr std::int32_t kInvalidJulianDay = -1;
// 1 January -4700.
inline constexpr std::int32_t kFirstJulianDay = 4749;
// 31 December 25000.
inline constexpr std::int32_t kLastJulianDay = 10852487;

// Lowest and highest year that isValidDate accepts (year 0 excluded).
inline constexpr std::int16_t kFirstYear = -4700;
inline constexpr std::int16_t kLastYear = 25000;

// Month lengths of a common year, January first.
inline constexpr std::array<std::uint8_t, 12> kDaysInMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// True for a leap year of the module's rule, applied to the year number as
// given (also before 1582 and before year 1): a year divisible by 4 is a
// leap year unless it is divisible by 4000, or by 100 but not by 400.
// So 1600, 2000, 2400, -4 and -8 are leap years; 1500, 1900, 4000 and -1
// are not.
bool isLeapYear(std::int16_t year);

// The number of days of month (1 = January) in year: 29 for February of a
// leap year, else kDaysInMonth[month - 1].
// Callers test the month first; a month outside 1..12 gives 0 rather than
// reading outside the table.
std::uint8_t daysInMonth(std::uint8_t month, std::int16_t year);

// True when year lies in -4700..25000 and is not 0, month in 1..12 and day
// in 1..daysInMonth(month, year).
bool isValidDate(std::uint8_t day, std::uint8_t month, std::int16_t year);

// The Julian day number of the date, or kInvalidJulianDay when the date is
// not valid.
std::int32_t toJulianDay(std::uint8_t day, std::uint8_t month, std::int16_t year);

// Writes the date of julianDay into day, month and year when julianDay lies
// within kFirstJulianDay..kLastJulianDay. For kInvalidJulianDay and every
// other number outside that range it writes nothing: the outputs keep what
// they held.
void fromJulianDay(std::int32_t julianDay, std::uint8_t& day, std::uint8_t& month, std::int16_t& year);

// The day of the week of julianDay, 0 = Sunday .. 6 = Saturday:
// (julianDay + 1) mod 7, so kInvalidJulianDay gives 0. Any 32-bit number,
// also a negative one, gives a value in 0..6.
std::uint8_t weekdayOf(std::int32_t julianDay);

}  // namespace tesselink

#endif  // TESSELINK_DATE_JULIAN_DAY_H_
