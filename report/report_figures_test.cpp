#include "report/report_figures.h"

#include "number/money_format.h"

#include <gtest/gtest.h>

#include <optional>

namespace tesselink {
namespace {

TEST(MoneyCents, AreTheMoneyTextsCentsBelowTwoToThe53) {
  const struct {
    Extended value;
    std::optional<std::int64_t> cents;
  } cases[] = {
      {static_cast<Extended>(1750) / 100, 1750},
      {static_cast<Extended>(-3), -300},
      {static_cast<Extended>(0), 0},
      {static_cast<Extended>(9007199254740991) / 100, 9007199254740991},
      {static_cast<Extended>(9007199254740992) / 100, std::nullopt},  // 2^53 cents
      {static_cast<Extended>(100000000000000000) * 1000, std::nullopt},
      {extendedInfinity(false), std::nullopt},
      {extendedQuietNaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(formatMoney(c.value, 0));
    EXPECT_EQ(moneyCents(c.value), c.cents);
  }
}

}  // namespace
}  // namespace tesselink
