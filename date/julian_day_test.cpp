/*
 * Pins the calendar rules down with tables of picked cases, then walks the whole accepted range in
 * both directions. The tables fix single values, among them dates that do not come back as
 * themselves; the two walks show that no other day or date behaves that way. Each walk collects
 * the permitted disagreements apart from real mismatches, so that their number and place are
 * checked as well. The tests share no state.
 */
#include "date/julian_day.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace tesselink {
namespace {

struct Date {
  std::uint8_t day;
  std::uint8_t month;
  std::int16_t year;
  bool operator==(const Date&) const = default;
};

// Day and month are widened to int because a stream prints a std::uint8_t as a character.
// GoogleTest uses this operator to show both sides of a failed comparison.
std::ostream& operator<<(std::ostream& out, const Date& date) {
  return out << int{date.day} << '/' << int{date.month} << '/' << date.year;
}

// Starts from 0/0/0, which no conversion produces, so a number that fromJulianDay leaves
// unconverted comes back as that date; the tables expect {0, 0, 0} for it.
Date dateOf(std::int32_t julianDay) {
  Date date{0, 0, 0};
  fromJulianDay(julianDay, date.day, date.month, date.year);
  return date;
}

// Negative multiples leave remainder 0 just as positive ones do, so the rule needs no sign
// handling: -100 fails the 400 test, -400 passes it, and -4000 is already stopped by the 4000
// test. 25000 is common because it leaves 200 when divided by 400.
TEST(CalendarRules, LeapYearTakesTheYearNumberItself) {
  struct Case {
    std::int16_t year;
    bool leap;
  };
  // clang-format off
  const Case cases[] = {
      {1600, true},  {2000, true},   {2400, true},  {2004, true},
      {-4, true},    {-8, true},     {-400, true},  {4, true},
      {1500, false}, {1900, false},  {4000, false}, {8000, false},
      {-1, false},   {-5, false},    {-100, false}, {-4000, false},
      {2001, false}, {25000, false}, {24000, false}, {1, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(isLeapYear(c.year), c.leap) << c.year;
  }
}

TEST(CalendarRules, MonthLengths) {
  struct Case {
    std::uint8_t month;
    std::int16_t year;
    std::uint8_t days;
  };
  // clang-format off
  const Case cases[] = {
      {1, 2001, 31},  {2, 2001, 28}, {2, 2000, 29}, {2, 1900, 28},
      {2, 4000, 28},  {2, -4, 29},   {2, -1, 28},   {4, 2001, 30},
      {12, 2001, 31}, {0, 2000, 0},  {13, 2000, 0}, {255, 2000, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(daysInMonth(c.month, c.year), c.days) << int{c.month} << '/' << c.year;
  }
}

TEST(CalendarRules, Validity) {
  struct Case {
    Date date;
    bool valid;
  };
  // clang-format off
  const Case cases[] = {
      {{1, 1, -4700}, true},   {{31, 12, -4701}, false},
      {{31, 12, 25000}, true}, {{1, 1, 25001}, false},
      {{1, 1, 0}, false},      {{1, 0, 2000}, false},
      {{1, 13, 2000}, false},  {{0, 1, 2000}, false},
      {{29, 2, 1900}, false},  {{29, 2, 4000}, false},
      {{29, 2, 1600}, true},   {{29, 2, -4}, true},
      {{29, 2, -1}, false},    {{31, 4, 2000}, false},
      {{255, 1, 2000}, false}, {{5, 10, 1582}, true},
      {{14, 10, 1582}, true},  {{1, 1, std::numeric_limits<std::int16_t>::min()}, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(isValidDate(c.date.day, c.date.month, c.date.year), c.valid) << c.date;
  }
}

// The first row traced: January 2000 counts as month 14 of 1999, giving 730134 + 428 + 1 + 1720995
// = 2451558, and the Gregorian correction 2 - 19 + 4 takes off 13, leaving 2451545.
TEST(CalendarRules, ConversionExamples) {
  struct Case {
    Date date;
    std::int32_t julianDay;
    std::uint8_t weekday;
    Date back;  // fromJulianDay of julianDay
  };
  const Case cases[] = {
      {{1, 1, 2000}, 2451545, 6, {1, 1, 2000}},
      {{4, 10, 1582}, 2299160, 4, {4, 10, 1582}},
      {{15, 10, 1582}, 2299161, 5, {15, 10, 1582}},
      // 5 to 14 October 1582 take the Julian formula past the change.
      {{5, 10, 1582}, 2299161, 5, {15, 10, 1582}},
      {{14, 10, 1582}, 2299170, 0, {24, 10, 1582}},
      {{1, 1, 1}, 1721424, 6, {1, 1, 1}},
      {{31, 12, -1}, 1721423, 5, {31, 12, -1}},
      {{1, 1, -4700}, kFirstJulianDay, 4, {1, 1, -4700}},
      {{31, 12, 25000}, kLastJulianDay, 3, {31, 12, 25000}},
      {{29, 2, 1600}, 2305507, 2, {29, 2, 1600}},
      // The leap rule on the year number meets a conversion counted from
      // year 0: 29 February -4 is 1 March -4.
      {{29, 2, -4}, 1720022, 4, {1, 3, -4}},
      {{1, 3, -4}, 1720022, 4, {1, 3, -4}},
      {{28, 2, -1}, 1721116, 6, {28, 2, -1}},
      {{1, 3, -1}, 1721118, 1, {1, 3, -1}},
      {{28, 2, 1500}, 2268991, 5, {28, 2, 1500}},
      {{29, 2, 1500}, kInvalidJulianDay, 0, {0, 0, 0}},
      {{1, 1, 0}, kInvalidJulianDay, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.date);
    const std::int32_t julianDay = toJulianDay(c.date.day, c.date.month, c.date.year);
    EXPECT_EQ(julianDay, c.julianDay);
    EXPECT_EQ(weekdayOf(julianDay), c.weekday);
    EXPECT_EQ(dateOf(julianDay), c.back);
  }
}

// Only the backward conversion is tested, since toJulianDay refuses these dates. Their numbers are
// the gaps between 28 February and 1 March: for year -1, 1721117 lies between 1721116 and 1721118.
TEST(CalendarRules, DaysWhoseConversionIsNotAValidDate) {
  // The conversion's own leap day in years the module's rule calls common.
  struct Case {
    std::int32_t julianDay;
    Date date;
  };
  const Case cases[] = {
      {2268992, {29, 2, 1500}},
      {3182089, {29, 2, 4000}},
      {1721117, {29, 2, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dateOf(c.julianDay), c.date);
    EXPECT_FALSE(isValidDate(c.date.day, c.date.month, c.date.year));
  }
}

TEST(CalendarRules, NumbersOutsideTheRangeWriteNothing) {
  const std::int32_t numbers[] = {kFirstJulianDay - 1,
                                  kLastJulianDay + 1,
                                  kInvalidJulianDay,
                                  0,
                                  std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max()};
  for (std::int32_t n : numbers) {
    // Day 77 and month 88 belong to no date, so a write by fromJulianDay would show.
    Date date{77, 88, 999};
    fromJulianDay(n, date.day, date.month, date.year);
    EXPECT_EQ(date, (Date{77, 88, 999})) << n;
  }
}

// The extremes exercise the widening and the sign correction: the largest number becomes
// 2147483648, which leaves 2; the smallest becomes -2147483647, which leaves -1 and is lifted to
// 6.
TEST(CalendarRules, WeekdayOfAnyNumberIsADayOfTheWeek) {
  struct Case {
    std::int32_t julianDay;
    std::uint8_t weekday;
  };
  const Case cases[] = {
      {kInvalidJulianDay, 0},
      {2451545, 6},
      {2451546, 0},
      {std::numeric_limits<std::int32_t>::max(), 2},
      {std::numeric_limits<std::int32_t>::min(), 6},
      {-2, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weekdayOf(c.julianDay), c.weekday) << c.julianDay;
  }
}

// The years whose 29 February the conversion knows but the leap rule
// rejects: the negative years counted as multiples of 4 from year 0
// (-1, -5, ...), the Julian century years not divisible by 400, and the
// Gregorian multiples of 4000.
std::vector<std::int16_t> yearsWithRejectedLeapDay() {
  std::vector<std::int16_t> years;
  for (int year = kFirstYear; year <= kLastYear; ++year) {
    // Year 1582 is common under either rule, so splitting at a whole year is exact although the
    // calendar changed in October. The result holds 1175 negative years (-1 to -4697), 12 Julian
    // centuries (100 to 1500) and 6 multiples of 4000 (up to 24000), 1193 in all.
    const bool conversionLeap =
        year < 0 ? (year + 1) % 4 == 0
                 : (year < 1582 ? year % 4 == 0 : year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
    if (year != 0 && conversionLeap && !isLeapYear(static_cast<std::int16_t>(year))) {
      years.push_back(static_cast<std::int16_t>(year));
    }
  }
  return years;
}

TEST(CalendarRules, EveryJulianDayConvertsToADateAndBack) {
  std::vector<std::int32_t> mismatches;
  std::vector<std::int16_t> rejectedLeapDays;
  for (std::int32_t n = kFirstJulianDay; n <= kLastJulianDay; ++n) {
    Date date{0, 0, 0};
    fromJulianDay(n, date.day, date.month, date.year);
    // A rejected date is tolerated only when it is a 29 February; any other one is a mismatch.
    if (!isValidDate(date.day, date.month, date.year)) {
      if (date.day == 29 && date.month == 2) {
        rejectedLeapDays.push_back(date.year);
      } else {
        mismatches.push_back(n);
      }
    } else if (toJulianDay(date.day, date.month, date.year) != n) {
      mismatches.push_back(n);
    }
  }
  // The streamed message is evaluated only on failure, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " days, first " << mismatches.front();
  // Days and years are both walked upward, so the two lists have the same order and compare
  // without sorting.
  EXPECT_EQ(rejectedLeapDays, yearsWithRejectedLeapDay());
  EXPECT_EQ(rejectedLeapDays.size(), 1193u);
}

TEST(CalendarRules, EveryValidDateConvertsToANumberAndBack) {
  // Exceptions: 5 to 14 October 1582 come back ten days later, and
  // 29 February of a negative leap year comes back as 1 March.
  std::vector<Date> mismatches;
  std::vector<Date> exceptions;
  std::int64_t dates = 0;
  for (int y = kFirstYear; y <= kLastYear; ++y) {
    if (y == 0) continue;
    const auto year = static_cast<std::int16_t>(y);
    for (std::uint8_t month = 1; month <= 12; ++month) {
      const std::uint8_t length = daysInMonth(month, year);
      for (std::uint8_t day = 1; day <= length; ++day) {
        ++dates;
        const std::int32_t n = toJulianDay(day, month, year);
        const Date date{day, month, year};
        if (dateOf(n) == date) continue;
        const bool october1582 = year == 1582 && month == 10 && day >= 5 && day <= 14;
        const bool negativeLeapDay = year < 0 && month == 2 && day == 29;
        const Date expected = october1582 ? Date{static_cast<std::uint8_t>(day + 10), 10, 1582} : Date{1, 3, year};
        // Being a known exception is not enough: the date must also come back as exactly the
        // displaced one, or it counts as a mismatch.
        if ((october1582 || negativeLeapDay) && dateOf(n) == expected) {
          exceptions.push_back(date);
        } else {
          mismatches.push_back(date);
        }
      }
    }
  }
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " dates, first " << mismatches.front();
  // The 10 October days, and the 1138 negative leap years: the 1175
  // multiples of 4 from -4 to -4700 less the 36 century years not divisible
  // by 400 and -4000.
  EXPECT_EQ(exceptions.size(), 10u + 1138u);
  // -4700 is a century year not divisible by 400, so the first negative leap year met is -4696.
  EXPECT_EQ(exceptions.front(), (Date{29, 2, -4696}));
  EXPECT_EQ(exceptions.back(), (Date{14, 10, 1582}));
  // Every day of the range but the 1193 rejected leap days has one date;
  // the exceptions share a day with another date.
  EXPECT_EQ(dates, std::int64_t{kLastJulianDay} - kFirstJulianDay + 1 - 1193 + 10 + 1138);
}

}  // namespace
}  // namespace tesselink
