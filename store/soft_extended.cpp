#include "store/soft_extended.h"

namespace tesselink {

SoftExtended SoftExtended::fromDouble(double) { return {}; }
SoftExtended operator+(SoftExtended a, SoftExtended) { return a; }
SoftExtended operator-(SoftExtended a, SoftExtended) { return a; }
SoftExtended operator*(SoftExtended a, SoftExtended) { return a; }
SoftExtended operator/(SoftExtended a, SoftExtended) { return a; }
std::partial_ordering operator<=>(SoftExtended, SoftExtended) { return std::partial_ordering::unordered; }
SoftExtended roundToIntegral(SoftExtended value) { return value; }
std::int64_t roundToInt64(SoftExtended) { return 0; }

}  // namespace tesselink
