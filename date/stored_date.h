// The 13-byte stored form of a CalendarDate, as it opens every Invoice
// record: julianDay (4, signed), the writer's format reference (4, never
// followed), day (1), month (1), year (2, signed), weekday (1).
#ifndef TESSELINK_DATE_STORED_DATE_H_
#define TESSELINK_DATE_STORED_DATE_H_

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tesselink {

static_assert(std::endian::native == std::endian::little, "Tesselink's records are little-endian; this target is not");

#pragma pack(push, 1)
struct StoredDate {
  std::int32_t julianDay = 0;
  std::uint32_t formatReference = 0;  // meaningless once stored
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::int16_t year = 0;
  std::uint8_t weekday = 0;
};
#pragma pack(pop)
static_assert(sizeof(StoredDate) == 13);
static_assert(offsetof(StoredDate, julianDay) == 0);
static_assert(offsetof(StoredDate, formatReference) == 4);
static_assert(offsetof(StoredDate, day) == 8);
static_assert(offsetof(StoredDate, month) == 9);
static_assert(offsetof(StoredDate, year) == 10);
static_assert(offsetof(StoredDate, weekday) == 12);

}  // namespace tesselink

#endif  // TESSELINK_DATE_STORED_DATE_H_
