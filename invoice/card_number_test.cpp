/*
 * Checks maskedCardNumber against a table of layouts, short numbers and non-digit bytes.
 */
#include "invoice/card_number.h"

#include <string_view>

#include <gtest/gtest.h>

namespace tesselink {
namespace {

TEST(CardNumber, MaskKeepsTheLastFourDigitsAndTheLayout) {
  struct Case {
    std::string_view number;
    std::string_view masked;
  };
  // The last input's \x80 has its own literal because a hex escape would absorb the digits after
  // it.
  const Case cases[] = {
      {"6011 7567 0651 1506", "**** **** **** 1506"},
      {"6011756706511506", "************1506"},
      {"3782-822463-10005", "****-******-*0005"},
      {"1506", "1506"},
      {"506", "506"},
      {"", ""},
      {"VISA 4111 1111 1111 1111 X", "VISA **** **** **** 1111 X"},
      {"12 34 5", "*2 34 5"},
      {"\x80"
       "1234567",
       "\x80"
       "***4567"},
  };
  // Streams the input so that a failure names its row.
  for (const Case& c : cases) EXPECT_EQ(maskedCardNumber(c.number), c.masked) << c.number;
}

}  // namespace
}  // namespace tesselink
