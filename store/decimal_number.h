// DecimalNumber: the 10-byte decimal form of every amount and rate.
#ifndef TESSELINK_STORE_DECIMAL_NUMBER_H_
#define TESSELINK_STORE_DECIMAL_NUMBER_H_

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tesselink {

static_assert(std::endian::native == std::endian::little,
              "Tesselink's records are little-endian; this target is not");

// mantissa (8 bytes, two's complement) then exponentCode (2 bytes).
#pragma pack(push, 1)
struct DecimalNumber {
  std::int64_t mantissa = 0;
  std::uint16_t exponentCode = 0;
};
#pragma pack(pop)
static_assert(sizeof(DecimalNumber) == 10);
static_assert(offsetof(DecimalNumber, mantissa) == 0);
static_assert(offsetof(DecimalNumber, exponentCode) == 8);

}  // namespace tesselink

#endif  // TESSELINK_STORE_DECIMAL_NUMBER_H_
