// Feeds arbitrary dates, day offsets and formats to CalendarDate::toText.
// Input: month (1 byte), day (1), year (2, little-endian), a day offset
// (4, little-endian), then the format text, every byte of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "date/calendar_date.h"

namespace {

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t count = size < sizeof(T) ? size : sizeof(T);
  std::memcpy(&value, data, count);
  data += count;
  size -= count;
  return value;
}

void check(bool condition) {
  if (!condition) std::abort();
}

void checkText(const tesselink::CalendarDate& date) {
  const tesselink::DateText text = date.toText();
  check(text.hasText());
  check(text.size() <= 256);
  check(std::strlen(text.c_str()) <= text.size());
  if (!date.isValid()) check(text.view() == "Bad Date");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto month = take<std::uint8_t>(data, size);
  const auto day = take<std::uint8_t>(data, size);
  const auto year = take<std::int16_t>(data, size);
  const auto offset = take<std::int32_t>(data, size);
  const std::string_view format(reinterpret_cast<const char*>(data), size);

  tesselink::DateModule module;
  const tesselink::CalendarDate date(module, month, day, year, format);
  check(date.isValid() == tesselink::isValidDate(day, month, year));
  checkText(date);

  // The day arithmetic reaches the conversion's own leap days and the range
  // ends, which the constructor never builds.
  const tesselink::CalendarDate moved = date.plusDays(offset);
  checkText(moved);
  if (moved.isValid()) {
    check(moved.julianDay() >= tesselink::kFirstJulianDay && moved.julianDay() <= tesselink::kLastJulianDay);
    check(moved.weekday() < 7);
    check(moved.shortWeekdayName().hasText() && moved.longMonthName().hasText());
  }

  check(module.setDefaultDateFormat(format));
  checkText(tesselink::CalendarDate(module, month, day, year));
  return 0;
}
