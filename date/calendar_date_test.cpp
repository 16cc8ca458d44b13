/*
 * Exercises date construction, text output, day arithmetic, copying, allocation failure and the
 * stored form against fixed expected values. The fixture gives each of its tests a new DateModule,
 * so a default format changed in one cannot reach another, while the test of the process-wide
 * module resets it before and after. Allocation failures are brought about with BudgetAllocator,
 * where the order of statements matters because each successful copy uses up part of the budget.
 * expectDate ties a date's parts to its Julian day and weekday by computing both again.
 */
#include "date/calendar_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

namespace tesselink {
namespace {

// Hands out memory until its budget of allocations is spent, then fails.
class BudgetAllocator final : public TextAllocator {
 public:
  explicit BudgetAllocator(int budget) : budget_(budget) {}
  // One successful call costs 1 whatever the size, so a budget of 1 lets exactly one text copy
  // through. A refused call costs nothing.
  char* allocate(std::size_t size) noexcept override {
    if (budget_ <= 0) return nullptr;
    --budget_;
    return new (std::nothrow) char[size];
  }
  // Replaces what is left of the budget and does not add to it.
  void setBudget(int budget) { budget_ = budget; }

 private:
  int budget_;
};

// Takes the day before the month, the reverse of the CalendarDate constructors, so 7, 4, 1776
// there is 4, 7, 1776 here.
void expectDate(const CalendarDate& date, std::uint8_t day, std::uint8_t month, std::int16_t year) {
  EXPECT_TRUE(date.isValid());
  EXPECT_EQ(date.day(), day);
  EXPECT_EQ(date.month(), month);
  EXPECT_EQ(date.year(), year);
  // Recomputed from the expected parts, so a date whose Julian day has drifted from its day, month
  // and year fails even when those three are right.
  EXPECT_EQ(date.julianDay(), toJulianDay(day, month, year));
  EXPECT_EQ(date.weekday(), weekdayOf(date.julianDay()));
}

class CalendarDateTest : public ::testing::Test {
 protected:
  // Built anew for each test and destroyed after the test body, so it outlives the dates created
  // there.
  DateModule module_;
};

TEST_F(CalendarDateTest, ValidDateTakesTheDefaultFormat) {
  const CalendarDate date(module_, 7, 4, 1776);
  expectDate(date, 4, 7, 1776);
  EXPECT_EQ(date.weekday(), 4);  // Thursday
  EXPECT_EQ(date.formatText().view(), "m-dd-yyy");
  // "m" gives 7, "dd" gives 04 and "yyy" the full signed year.
  EXPECT_EQ(date.toText().view(), "7-04-1776");
}

TEST_F(CalendarDateTest, InvalidPartsGiveABadDateWithoutFormat) {
  // The rows cover 29 February in two years without one, months 13 and 0, day 0, the missing year
  // 0, and the years just outside -4700 to 25000.
  struct Case {
    std::uint8_t month;
    std::uint8_t day;
    std::int16_t year;
  };
  // clang-format off
  const Case cases[] = {
      {2, 29, 1900}, {13, 1, 2000}, {0, 1, 2000}, {1, 0, 2000},
      {1, 1, 0},     {2, 29, -1},   {1, 1, 25001}, {12, 31, -4701},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The month and day are widened to int because a uint8_t would be printed as a character.
    SCOPED_TRACE(::testing::Message() << int{c.month} << '/' << int{c.day} << '/' << c.year);
    // Both forms are tried, because a format passed by the caller must be dropped just like the
    // default one.
    for (const CalendarDate& date :
         {CalendarDate(module_, c.month, c.day, c.year), CalendarDate(module_, c.month, c.day, c.year, "yyyy")}) {
      EXPECT_FALSE(date.isValid());
      EXPECT_EQ(date.julianDay(), kInvalidJulianDay);
      EXPECT_FALSE(date.hasFormat());
      EXPECT_FALSE(date.formatText().hasText());
      EXPECT_EQ(date.toText().view(), "Bad Date");
      EXPECT_FALSE(date.longMonthName().hasText());
      EXPECT_FALSE(date.shortWeekdayName().hasText());
    }
  }
}

TEST_F(CalendarDateTest, ToTextFollowsTheFormat) {
  // Backslashes are doubled by C++: the literal "\\d\\a\\y d" is the format \d\a\y d, three
  // letters taken as they are, a space and the day number, hence "day 4".
  struct Case {
    std::uint8_t month;
    std::uint8_t day;
    std::int16_t year;
    std::string_view format;
    std::string_view text;
  };
  const Case cases[] = {
      {7, 4, 1776, "m-dd-yyy", "7-04-1776"},
      {7, 4, 1776, "dddd, mmmm d, yyyy", "Thursday, July 4, 1776 AD"},
      {7, 4, 1776, "ddd dd-mmm-yy", "Thu 04-Jul-76"},
      {7, 4, 1776, "\\d\\a\\y d", "day 4"},
      {7, 4, 1776, "yyyyy mmmmmm Y D", "1776 AD July 1776 4"},
      {3, 15, -44, "d mmmm yyyy", "15 March 44 BC"},
      {3, 15, -44, "yyy", "-44"},
      {1, 1, 2005, "yy", "05"},
      // Two y on a negative year: the sign, then two digits.
      {3, 15, -44, "yy", "-44"},
      {1, 1, -5, "yy", "-05"},
      {1, 1, -100, "yy", "-00"},
      {1, 1, -4700, "yy|y|yyyy", "-00|-4700|4700 BC"},
      {12, 31, 25000, "yy|Y|YYYY", "00|25000|25000 AD"},
      {1, 1, 1, "yy y yyyy", "01 1 1 AD"},
      // Runs are of one character: capital and small letters do not join.
      {7, 4, 1776, "Dd", "44"},
      {7, 4, 1776, "DDdd MMmm", "0404 0707"},
      {7, 4, 1776, "MMM M DDDD", "Jul 7 Thursday"},
      {11, 30, 2023, "mm/dd", "11/30"},
      // A backslash writes the next character, even a backslash; at the very
      // end it writes nothing.
      {7, 4, 1776, "\\\\d", "\\4"},
      {7, 4, 1776, "d\\", "4"},
      {7, 4, 1776, "", ""},
      {7, 4, 1776, "%s%n 1:2", "%s%n 1:2"},
  };
  for (const Case& c : cases) {
    // Any format is accepted here, since it is only interpreted when toText runs.
    const CalendarDate date(module_, c.month, c.day, c.year, c.format);
    EXPECT_EQ(date.toText().view(), c.text) << c.format;
  }
}

TEST_F(CalendarDateTest, ToTextGivesAtMost256Characters) {
  struct Case {
    std::string format;
    std::string text;
  };
  std::string weekdays;
  std::string expectedWeekdays;
  // The format is 200 characters long, but its output would be 360, which shows that the limit
  // applies to the output. 28 times "Thursday," makes 252 characters, so the 29th is cut to
  // "Thur".
  for (int i = 0; i < 40; ++i) {
    weekdays += "dddd,";
    expectedWeekdays += "Thursday,";
  }
  // The lengths 256 and 257 stand on either side of the limit. With 255 x in front, only the "J"
  // of "July" still fits.
  const Case cases[] = {
      {std::string(256, 'x'), std::string(256, 'x')},  {std::string(257, 'x'), std::string(256, 'x')},
      {std::string(4000, '-'), std::string(256, '-')}, {std::string(255, 'x') + "mmmm", std::string(255, 'x') + "J"},
      {weekdays, expectedWeekdays.substr(0, 256)},
  };
  for (const Case& c : cases) {
    const CalendarDate date(module_, 7, 4, 1776, c.format);
    // The length is reported in place of the format, which can be 4000 characters long.
    EXPECT_EQ(date.toText().view(), c.text) << c.format.size();
  }
}

TEST_F(CalendarDateTest, NameOperations) {
  struct Case {
    std::uint8_t month;
    std::uint8_t day;
    std::int16_t year;
    std::string_view shortWeekday, longWeekday, shortMonth, longMonth;
  };
  // January and December, Sunday and Saturday use the first and last entries of the name tables,
  // where an index off by one would show.
  const Case cases[] = {
      {7, 4, 1776, "Thu", "Thursday", "Jul", "July"},
      {1, 2, 2000, "Sun", "Sunday", "Jan", "January"},
      {12, 31, 25000, "Wed", "Wednesday", "Dec", "December"},
      {9, 6, 2003, "Sat", "Saturday", "Sep", "September"},
  };
  for (const Case& c : cases) {
    const CalendarDate date(module_, c.month, c.day, c.year);
    EXPECT_EQ(date.shortWeekdayName().view(), c.shortWeekday);
    EXPECT_EQ(date.longWeekdayName().view(), c.longWeekday);
    EXPECT_EQ(date.shortMonthName().view(), c.shortMonth);
    EXPECT_EQ(date.longMonthName().view(), c.longMonth);
  }
}

TEST_F(CalendarDateTest, DayOperationsCrossTheCalendarRules) {
  struct Case {
    CalendarDate from;
    std::int32_t days;
    std::uint8_t day, month;
    std::int16_t year;
  };
  // The day after 4 October 1582 is the 15th, and year -1 is followed directly by year 1. 2000 has
  // a 29 February and 1900 has none. The last row crosses the whole supported range in one step.
  const Case cases[] = {
      {CalendarDate(module_, 10, 4, 1582), 1, 15, 10, 1582},
      {CalendarDate(module_, 10, 15, 1582), -1, 4, 10, 1582},
      {CalendarDate(module_, 2, 28, 2000), 1, 29, 2, 2000},
      {CalendarDate(module_, 2, 28, 1900), 1, 1, 3, 1900},
      {CalendarDate(module_, 12, 31, -1), 1, 1, 1, 1},
      {CalendarDate(module_, 1, 1, 1), -1, 31, 12, -1},
      {CalendarDate(module_, 1, 1, 2000), 366, 1, 1, 2001},
      {CalendarDate(module_, 1, 1, -4700), kLastJulianDay - kFirstJulianDay, 31, 12, 25000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.toText().view() << " + " << c.days);
    expectDate(c.from.plusDays(c.days), c.day, c.month, c.year);
    // Subtracting the negated count has to reach the same day as adding the count.
    expectDate(c.from.minusDays(-c.days), c.day, c.month, c.year);
    // The operations from here on change the date they are called on, so they work on a copy and
    // leave the row as it was.
    CalendarDate moved = c.from;
    expectDate(moved.addDays(c.days), c.day, c.month, c.year);
    expectDate(moved, c.day, c.month, c.year);
    // Going back by the same count must lead to the starting day, across the gap of 1582 and the
    // missing year 0 as well.
    expectDate(moved.subtractDays(c.days), c.from.day(), c.from.month(), c.from.year());
    // Only rows that move by a single day can be compared with nextDay and previousDay.
    if (c.days == 1 || c.days == -1) {
      CalendarDate stepped = c.from;
      expectDate(c.days == 1 ? stepped.nextDay() : stepped.previousDay(), c.day, c.month, c.year);
      expectDate(stepped, c.day, c.month, c.year);
    }
  }
}

TEST_F(CalendarDateTest, TheDayAfterACommonFebruary28MayBeTheConversionsLeapDay) {
  // The day arithmetic takes its date from the Julian day number as it is,
  // also where that gives a 29 February the leap rule rejects.
  struct Case {
    std::int16_t year;
    std::int32_t julianDay;
  };
  // The number in each row is the Julian day of the 29 February that is reached, fixed here so
  // that the check does not depend on toJulianDay.
  const Case cases[] = {{1500, 2268992}, {4000, 3182089}, {-1, 1721117}};
  for (const Case& c : cases) {
    CalendarDate date(module_, 2, 28, c.year);
    const CalendarDate next = date.nextDay();
    EXPECT_EQ(next.julianDay(), c.julianDay);
    EXPECT_EQ(next.day(), 29);
    EXPECT_EQ(next.month(), 2);
    EXPECT_EQ(next.year(), c.year);
    EXPECT_EQ(date.nextDay().day(), 1);  // 1 March
  }
}

TEST_F(CalendarDateTest, DaysOutsideTheRangeAreInvalidWithTheDefaultFormat) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // A format other than the default, so that finding "m-dd-yyy" in a result proves that the
  // default was put in its place.
  const CalendarDate last(module_, 12, 31, 25000, "yyyy");
  const CalendarDate first(module_, 1, 1, -4700, "yyyy");
  // The extreme counts would overflow a 32-bit sum. Subtracting kMin even needs 2147483648, which
  // has no 32-bit form.
  const CalendarDate results[] = {
      last.plusDays(1),     first.plusDays(-1),   first.minusDays(1),    last.plusDays(kMax),
      first.plusDays(kMin), last.minusDays(kMin), first.minusDays(kMax), last.minusDays(-1),
  };
  for (const CalendarDate& result : results) {
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(result.formatText().view(), "m-dd-yyy");
    EXPECT_EQ(result.toText().view(), "Bad Date");
  }
  CalendarDate stepped = last;
  // The step changes the date itself as well as the returned copy, so both are checked.
  EXPECT_FALSE(stepped.nextDay().isValid());
  EXPECT_FALSE(stepped.isValid());
}

TEST_F(CalendarDateTest, DayArithmeticKeepsTheDatesFormatAndFallsBackToTheCurrentDefault) {
  CalendarDate date(module_, 2, 28, 2000, "yyy/mm/dd");
  // Changed after the date was built, so the date's own format and the default can be told apart
  // below.
  ASSERT_TRUE(module_.setDefaultDateFormat("d.m.yy"));
  // In range: the result carries the date's own format, not the default.
  EXPECT_EQ(date.plusDays(1).toText().view(), "2000/02/29");
  // 28 days before 28 February is 31 January.
  EXPECT_EQ(date.minusDays(28).toText().view(), "2000/01/31");
  CalendarDate moved = date;
  // From 28 February 2000, two days lead over the 29th to 1 March. previousDay then returns to the
  // 29th.
  EXPECT_EQ(moved.addDays(2).toText().view(), "2000/03/01");
  EXPECT_EQ(moved.previousDay().toText().view(), "2000/02/29");
  // Subtracting -1 moves forward, from 29 February back to 1 March.
  EXPECT_EQ(moved.subtractDays(-1).formatText().view(), "yyy/mm/dd");
  EXPECT_EQ(moved.nextDay().formatText().view(), "yyy/mm/dd");
  // Out of range: the module's default as it stands now.
  EXPECT_EQ(date.plusDays(kLastJulianDay).formatText().view(), "d.m.yy");
  EXPECT_EQ(moved.subtractDays(kLastJulianDay).formatText().view(), "d.m.yy");
}

TEST_F(CalendarDateTest, AnInvalidDateCountsFromMinusOne) {
  const CalendarDate bad(module_, 13, 1, 2000);
  // An invalid date counts from -1, so adding kFirstJulianDay + 1 lands exactly on the first day,
  // 1 January -4700.
  const CalendarDate fromBad = bad.plusDays(kFirstJulianDay + 1);
  expectDate(fromBad, 1, 1, -4700);
  EXPECT_FALSE(fromBad.hasFormat());  // the bad date had none to copy
  // The date is valid but has no format, so its text is empty and not "Bad Date".
  EXPECT_EQ(fromBad.toText().view(), "");
}

TEST_F(CalendarDateTest, CopiesOwnTheirFormats) {
  CalendarDate original(module_, 7, 4, 1776);
  // Moving by 0 days still builds a separate date with its own format, which the next change
  // shows.
  CalendarDate same = original.plusDays(0);
  expectDate(same, 4, 7, 1776);
  ASSERT_TRUE(same.setFormat("yyyy"));
  EXPECT_EQ(original.toText().view(), "7-04-1776");
  EXPECT_EQ(same.toText().view(), "1776 AD");

  CalendarDate copy(original);
  ASSERT_TRUE(copy.setFormat("d"));
  EXPECT_EQ(original.toText().view(), "7-04-1776");

  CalendarDate target(module_, 1, 1, 2000, "mmmm");
  // The returned date is a third owner: changing target's format later must leave both same and
  // returned alone.
  const CalendarDate returned = target.assign(same);
  EXPECT_EQ(target.toText().view(), "1776 AD");
  EXPECT_EQ(returned.toText().view(), "1776 AD");
  ASSERT_TRUE(target.setFormat("yy"));
  EXPECT_EQ(same.toText().view(), "1776 AD");
  EXPECT_EQ(returned.toText().view(), "1776 AD");

  // Releasing the old format before copying it would lose it here. "76" shows that "yy" survived.
  target.assign(target);
  EXPECT_EQ(target.toText().view(), "76");
  // Assigning a temporary takes the move path, which has to drop the old format even though the
  // source has none.
  target = CalendarDate(module_, 13, 1, 2000);  // an invalid date
  EXPECT_FALSE(target.isValid());
  EXPECT_FALSE(target.hasFormat());
}

TEST_F(CalendarDateTest, DefaultFormatBeforeAndAfterItIsReplaced) {
  const CalendarDate before(module_, 7, 4, 1776);
  EXPECT_FALSE(module_.defaultDateFormatOwned());
  ASSERT_TRUE(module_.setDefaultDateFormat("dd/mm/yy"));
  EXPECT_TRUE(module_.defaultDateFormatOwned());
  const CalendarDate after(module_, 7, 4, 1776);
  EXPECT_EQ(after.toText().view(), "04/07/76");
  // The earlier date holds its own copy of the old default, so replacing the default does not
  // change how it is written.
  EXPECT_EQ(before.toText().view(), "7-04-1776");

  ASSERT_TRUE(module_.setDefaultDateFormat("yyyy"));  // releases dd/mm/yy
  EXPECT_EQ(CalendarDate(module_, 7, 4, 1776).toText().view(), "1776 AD");
  EXPECT_EQ(after.toText().view(), "04/07/76");
  module_.reset();
  EXPECT_EQ(module_.defaultDateFormat(), "m-dd-yyy");
}

TEST(CalendarDateProcessModule, FreeFunctionsUseTheSharedDefault) {
  // The process-wide module is shared with whatever else runs in this program, so the test sets
  // its starting state itself and restores it at the end.
  processDateModule().reset();
  EXPECT_EQ(CalendarDate(7, 4, 1776).toText().view(), "7-04-1776");
  ASSERT_TRUE(setDefaultDateFormat("dd/mm/yy"));
  EXPECT_EQ(CalendarDate(7, 4, 1776).toText().view(), "04/07/76");
  // A format given to the constructor takes precedence over the changed default.
  EXPECT_EQ(CalendarDate(7, 4, 1776, "yyy").toText().view(), "1776");
  processDateModule().reset();
}

TEST(CalendarDateAllocation, ACopyThatCannotBeMadeLeavesTheDateInvalid) {
  // Declared before the module that points to it, so it is destroyed after that module.
  BudgetAllocator allocator(0);
  DateModule module(allocator);
  EXPECT_FALSE(CalendarDate(module, 7, 4, 1776).isValid());
  EXPECT_FALSE(CalendarDate(module, 7, 4, 1776, "d").isValid());
  // Today's date needs a format copy too, so reading the clock is not enough to make it valid.
  EXPECT_FALSE(CalendarDate(module).isValid());

  // The one allocation goes to the format of date. The copies tried after it, down to the next
  // setBudget, all fail.
  allocator.setBudget(1);
  const CalendarDate date(module, 7, 4, 1776);
  ASSERT_TRUE(date.isValid());
  EXPECT_FALSE(CalendarDate(date).isValid());
  EXPECT_FALSE(date.plusDays(1).isValid());
  EXPECT_FALSE(date.toText().hasText());
  EXPECT_FALSE(date.longWeekdayName().hasText());
  std::ostringstream out;
  date.writeTo(out);
  // A text that could not be allocated writes nothing, not even "Bad Date", because the date
  // itself is valid.
  EXPECT_EQ(out.str(), "");

  CalendarDate target(date);  // invalid, as the copy failed
  // Pays for the format of valid and leaves nothing for the assignment that follows.
  allocator.setBudget(1);
  CalendarDate valid(module, 1, 1, 2000);
  target = date;  // the copy fails again: invalid, without a format
  EXPECT_FALSE(target.isValid());
  EXPECT_FALSE(target.hasFormat());

  EXPECT_FALSE(valid.setFormat("yyyy"));  // keeps its format
  // Needed because toText allocates its result. The unchanged default layout then shows that the
  // failed setFormat left the old format in place.
  allocator.setBudget(1);
  EXPECT_EQ(valid.toText().view(), "1-01-2000");

  // The budget is spent again, so the built-in default must stay in force and must not count as
  // owned.
  EXPECT_FALSE(module.setDefaultDateFormat("yyyy"));
  EXPECT_FALSE(module.defaultDateFormatOwned());
  allocator.setBudget(1);
  ASSERT_TRUE(module.setDefaultDateFormat("yyyy"));
  // The second change finds no budget left, and the owned "yyyy" has to survive it.
  EXPECT_FALSE(module.setDefaultDateFormat("d"));
  EXPECT_EQ(module.defaultDateFormat(), "yyyy");
}

TEST_F(CalendarDateTest, WriteToStreamsTheText) {
  const CalendarDate dates[] = {CalendarDate(module_, 7, 4, 1776), CalendarDate(module_, 0, 4, 1776)};
  std::ostringstream out;
  // Appending '|' directly shows that writeTo returns the stream it was given.
  dates[0].writeTo(out) << '|';
  out << dates[1];
  EXPECT_EQ(out.str(), "7-04-1776|Bad Date");
}

TEST_F(CalendarDateTest, TodayIsTheClocksLocalDate) {
  // Reads the local date without using CalendarDate, in the same unpadded year-month-day form as
  // built below.
  auto localToday = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday);
  };
  // Read before and after the date is built, because midnight may pass in between. Either of the
  // two answers is accepted.
  const std::string before = localToday();
  const CalendarDate today(module_);
  const std::string after = localToday();
  ASSERT_TRUE(today.isValid());
  // The parts are compared with themselves here. What this really checks is that the Julian day
  // and weekday agree with them.
  expectDate(today, today.day(), today.month(), today.year());
  const std::string built =
      std::to_string(today.year()) + "-" + std::to_string(today.month()) + "-" + std::to_string(today.day());
  EXPECT_TRUE(built == before || built == after) << built;
  EXPECT_EQ(today.formatText().view(), "m-dd-yyy");
}

TEST_F(CalendarDateTest, StoredFormKeepsTheFieldsAndReadsOnlyTheDate) {
  const StoredDate stored = toStoredDate(CalendarDate(module_, 7, 4, 1776));
  EXPECT_EQ(stored.julianDay, 2369916);
  EXPECT_EQ(stored.formatReference, 0u);
  EXPECT_EQ(stored.day, 4);
  EXPECT_EQ(stored.month, 7);
  EXPECT_EQ(stored.year, 1776);
  EXPECT_EQ(stored.weekday, 4);

  // The values in a row follow the record: Julian day, format reference, day, month, year,
  // weekday. The day stands before the month here.
  struct Case {
    StoredDate stored;
    bool valid;
  };
  // Stored Julian day and weekday are never trusted; only day, month and
  // year are read, and any bytes there that are no date make a bad date.
  const Case cases[] = {
      {{-12345, 0xDEADBEEF, 4, 7, 1776, 200}, true}, {{2369916, 0, 4, 13, 1776, 4}, false},
      {{2369916, 0, 0, 7, 1776, 4}, false},          {{2369916, 0, 255, 255, -1, 255}, false},
      {{2369916, 0, 4, 7, 0x7FFF, 4}, false},        {{2369916, 0, 4, 7, 0, 4}, false},
  };
  for (const Case& c : cases) {
    const CalendarDate date = fromStoredDate(module_, c.stored);
    EXPECT_EQ(date.isValid(), c.valid);
    // The valid row carries Julian day -12345 and weekday 200, so this passes only if both were
    // worked out anew from 4 July 1776.
    if (c.valid) expectDate(date, 4, 7, 1776);
  }
}

}  // namespace
}  // namespace tesselink
