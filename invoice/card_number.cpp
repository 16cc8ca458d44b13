/*
 * Masks card numbers in a single backward pass over a copy.
 */
#include "invoice/card_number.h"

namespace tesselink {

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string maskedCardNumber(std::string_view number) {
  std::string masked(number);
  int digitsKept = 0;
  // Testing before decrementing keeps an empty number out of the loop.
  for (std::size_t i = masked.size(); i-- > 0;) {
    if (!isDigit(masked[i])) continue;
    if (digitsKept < 4) {
      ++digitsKept;
    } else {
      masked[i] = '*';
    }
  }
  return masked;
}

}  // namespace tesselink
