#include "store/money_format.h"

namespace tesselink {

std::size_t formatMoney(char* buffer, std::size_t size, Extended, int) {
  if (size > 0) buffer[0] = '\0';
  return 0;
}

std::string formatMoney(Extended, int) { return {}; }

}  // namespace tesselink
