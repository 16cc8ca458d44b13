#include "number/money_format.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselink {
namespace {

constexpr std::int64_t kTenTo17 = 100000000000000000;
constexpr std::int64_t kTenTo18 = 1000000000000000000;

// "00" to "99", two characters each.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The common case: an amount whose integer of cents has at most 18 digits,
// formed straight from a 64-bit integer. Its text takes at most 20
// characters: "-", 16 digits, "." and 2.
struct CommonAmount {
  std::uint64_t cents;  // the magnitude, [0, 10^18)
  bool negative;
  std::size_t length;  // of the text
};

// 10^0 to 10^17.
constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, kMoneySignificantDigits> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// The number of digits of cents with at least three, for "0." and the cents.
// REQUIRES: cents < 10^18.
inline std::size_t shownDigits(std::uint64_t cents) {
  std::size_t digits = 3;
  while (digits < kPowersOfTen.size() && cents >= kPowersOfTen[digits]) ++digits;
  return digits;
}

// Whether value is a common amount, and if so which.
inline bool isCommonAmount(Extended value, CommonAmount& amount) {
  const Extended hundredfold = value * static_cast<Extended>(100);
  // The nearest integer, ties to even, as roundToIntegral gives it; INT64_MIN
  // for a not-a-number, an infinity and anything from 2^63 on.
  const std::int64_t cents = roundToInt64(hundredfold);
  // cents in (-10^18, 10^18) as one unsigned comparison.
  if (static_cast<std::uint64_t>(cents) + static_cast<std::uint64_t>(kTenTo18 - 1) >=
      static_cast<std::uint64_t>(2 * kTenTo18 - 1)) {
    return false;
  }
  amount.cents = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  // Rounding keeps the sign, and the product has the sign of value: a
  // negative value that rounds to 0 is a -0, shown "-0.00".
  amount.negative = cents < 0 || (cents == 0 && signBit(value));
  amount.length = (amount.negative ? 1 : 0) + shownDigits(amount.cents) + 1;
  return true;
}

// Writes the amount's text into the amount.length characters before end,
// from the last digit backwards.
inline void writeCommonAmount(const CommonAmount& amount, char* end) {
  char* text = end;
  const auto prependPair = [&text](std::uint64_t pair) {  // [0, 99]
    text -= 2;
    std::memcpy(text, kDigitPairs + 2 * pair, 2);
  };
  std::uint64_t whole = amount.cents;
  prependPair(whole % 100);
  *--text = '.';
  whole /= 100;  // [0, 10^16)
  for (; whole >= 100; whole /= 100) prependPair(whole % 100);
  if (whole >= 10) {
    prependPair(whole);
  } else {
    *--text = static_cast<char>('0' + whole);
  }
  if (amount.negative) *--text = '-';
}

constexpr std::size_t kBlankRun = 32;
constexpr char kBlanks[kBlankRun + 1] = "                                ";

// Writes count blanks: for the short runs in front of an amount, a few
// moves cost less than a call to memset.
inline void writeBlanks(char* to, std::size_t count) {
  if (count > kBlankRun) {
    std::memset(to, ' ', count);
  } else if (count >= 8) {
    // Moves of 8 that may overlap: no store is read back.
    for (std::size_t done = 0; done + 8 < count; done += 8) std::memcpy(to + done, kBlanks, 8);
    std::memcpy(to + count - 8, kBlanks, 8);
  } else {
    for (std::size_t i = 0; i < count; ++i) to[i] = ' ';
  }
}

// A whole number of cents as at most 18 significant digits followed by
// trailingZeros zeros.
struct Cents {
  std::uint64_t leading = 0;
  int trailingZeros = 0;
};

// The exact decimal digits of significand x 2^shift, most significant first.
// An Extended of 10^18 or more is an integer below 2^16384, which has at most
// 4933 digits; it is built in limbs of nine digits, least significant first,
// by shifting in at most 29 bits at a time (a limb times 2^29 stays below 2^59).
std::string exactDigits(std::uint64_t significand, int shift) {
  if (shift < 0) {  // [-4, -1]: the bits shifted out are 0, the value being an integer
    significand >>= -shift;
    shift = 0;
  }
  constexpr std::uint32_t kLimb = 1000000000;
  std::vector<std::uint32_t> limbs;
  for (std::uint64_t rest = significand; rest != 0; rest /= kLimb)
    limbs.push_back(static_cast<std::uint32_t>(rest % kLimb));
  while (shift > 0) {
    const int step = shift < 29 ? shift : 29;
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = (std::uint64_t{limb} << step) + carry;  // < 2^59
      limb = static_cast<std::uint32_t>(product % kLimb);
      carry = product / kLimb;
    }
    while (carry != 0) {
      limbs.push_back(static_cast<std::uint32_t>(carry % kLimb));
      carry /= kLimb;
    }
    shift -= step;
  }
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(limbs[i]);
    digits.append(9 - limb.size(), '0');
    digits += limb;
  }
  return digits;
}

// REQUIRES: cents is integral, not negative and finite.
Cents significantCents(Extended cents) {
  if (cents < static_cast<Extended>(kTenTo18)) return {static_cast<std::uint64_t>(roundToInt64(cents)), 0};
  // More than 18 digits: the first 18 of the exact value, rounded once on the
  // digits behind them (a tie to the even digit).
  const ExtendedBits bits = extendedBits(cents);
  const std::string digits = exactDigits(bits.significand, exponentField(bits) - kExtendedBias - 63);
  std::uint64_t leading = 0;
  for (int i = 0; i < kMoneySignificantDigits; ++i)
    leading = leading * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  const std::string_view behind = std::string_view(digits).substr(kMoneySignificantDigits);
  const bool pastHalf =
      behind[0] > '5' || (behind[0] == '5' && behind.find_first_not_of('0', 1) != std::string_view::npos);
  const bool tie = behind[0] == '5' && !pastHalf;
  if (pastHalf || (tie && leading % 2 == 1)) ++leading;
  int drop = static_cast<int>(behind.size());
  if (leading == static_cast<std::uint64_t>(kTenTo18)) {
    leading = kTenTo17;
    ++drop;
  }
  return {leading, drop};
}

// The text of any value without the blanks in front: the rule of the header
// followed step by step.
std::string formExactly(Extended value) {
  const Extended cents = roundToIntegral(value * static_cast<Extended>(100));
  const ExtendedKind kind = classify(cents);
  if (kind == ExtendedKind::kNotANumber) return "nan";
  if (kind == ExtendedKind::kInfinity) return signBit(cents) ? "-inf" : "inf";
  // As the C library does, a negative value that rounds to 0.00 keeps its sign.
  const bool negative = signBit(cents);
  const Cents significant = significantCents(negative ? -cents : cents);
  // All the digits, most significant first, at least three of them so that
  // there is a "0." before the cents.
  std::string digits = std::to_string(significant.leading);
  digits.append(static_cast<std::size_t>(significant.trailingZeros), '0');
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, 1, '.');
  return negative ? "-" + digits : digits;
}

std::size_t fieldWidth(int minWidth) { return minWidth > 0 ? static_cast<std::size_t>(minWidth) : 0; }

// Writes blanks blanks and then text into the caller's buffer without ever
// passing its end, and returns the length of the whole, as formatMoney does.
std::size_t writePadded(char* buffer, std::size_t size, std::size_t blanks, std::string_view text) {
  const std::size_t length = blanks + text.size();
  if (size == 0) return length;
  const std::size_t room = size - 1;  // for characters, before the closing NUL
  const std::size_t spaces = blanks < room ? blanks : room;
  const std::size_t copied = text.size() < room - spaces ? text.size() : room - spaces;
  std::memset(buffer, ' ', spaces);
  std::memcpy(buffer + spaces, text.data(), copied);
  buffer[spaces + copied] = '\0';
  return length;
}

}  // namespace

std::size_t formatMoney(char* buffer, std::size_t size, Extended value, int minWidth) {
  CommonAmount amount;
  if (!isCommonAmount(value, amount)) return internal::formatMoneyExactly(buffer, size, value, minWidth);
  const std::size_t width = fieldWidth(minWidth);
  const std::size_t blanks = width > amount.length ? width - amount.length : 0;
  const std::size_t length = blanks + amount.length;
  if (length < size) {  // the whole text fits
    writeBlanks(buffer, blanks);
    writeCommonAmount(amount, buffer + length);
    buffer[length] = '\0';
    return length;
  }
  char text[20];
  writeCommonAmount(amount, text + sizeof text);
  return writePadded(buffer, size, blanks, std::string_view(text + sizeof text - amount.length, amount.length));
}

std::string formatMoney(Extended value, int minWidth) {
  const std::size_t width = fieldWidth(minWidth);
  CommonAmount amount;
  if (!isCommonAmount(value, amount)) {
    std::string exact = formExactly(value);
    if (width > exact.size()) exact.insert(0, width - exact.size(), ' ');
    return exact;
  }
  std::string text(width > amount.length ? width : amount.length, ' ');
  writeCommonAmount(amount, text.data() + text.size());
  return text;
}

std::optional<std::int64_t> moneyTextCents(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // At least "D.DD": the digits, then the point before the last two.
  if (text.size() < 4 || text[text.size() - 3] != '.') return std::nullopt;
  std::int64_t cents = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == text.size() - 3) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    cents = cents * 10 + (text[i] - '0');
    if (cents >= kExactCentsLimit) return std::nullopt;  // [0, 2^53), so the next step cannot overflow
  }
  return negative ? -cents : cents;
}

namespace internal {

std::size_t formatMoneyExactly(char* buffer, std::size_t size, Extended value, int minWidth) {
  const std::string text = formExactly(value);
  const std::size_t width = fieldWidth(minWidth);
  return writePadded(buffer, size, width > text.size() ? width - text.size() : 0, text);
}

}  // namespace internal
}  // namespace tesselink
