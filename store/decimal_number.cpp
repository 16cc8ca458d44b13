/*
 * Holds the table of large powers of ten, whose contents depend on which type Extended is.
 */
#include "store/decimal_number.h"

namespace tesselink {

#if defined(TESSELINK_HAVE_NATIVE_EXTENDED) && !defined(TESSELINK_SOFT_EXTENDED)
// Entry i is 10 to the power 8 * 2^i: 1e8 for i = 0, 1e4096 for i = 9.
const Extended kLargePowersOfTen[10] = {1e8L,   1e16L,  1e32L,   1e64L,   1e128L,
                                        1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};
#else
const Extended kLargePowersOfTen[10] = {};
#endif

Extended scaleByPowerOfTen(Extended x, std::int16_t) { return x; }

Extended DecimalNumber::toExtended() const { return Extended(); }

void DecimalNumber::fromExtended(Extended, std::int16_t) {
  mantissa = 0;
  exponentCode = 0;
}

}  // namespace tesselink
