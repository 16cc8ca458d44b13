#include "number/money_format.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


namespace tesselink {
namespace {

constexpr int kSignificantDigits = 18;
constexpr std::int64_t kTenTo17 = 100000000000000000;
constexpr std::int64_t kTenTo18 = 1000000000000000000;

// Writes into the caller's buffer without ever passing its end, counting the
// whole length all the same.
class Output {
 public:
  Output(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

  void put(char c) {
    if (length_ + 1 < size_) buffer_[length_] = c;
    ++length_;
  }
  void put(const char* text) {
    while (*text != '\0') put(*text++);
  }
  void repeat(char c, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) put(c);
  }
  // The closing NUL goes after the last character that fitted.
  std::size_t finish() {
    if (size_ > 0) buffer_[length_ < size_ ? length_ : size_ - 1] = '\0';
    return length_;
  }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
};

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
  for (std::uint64_t rest = significand; rest != 0; rest /= kLimb) limbs.push_back(static_cast<std::uint32_t>(rest % kLimb));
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
  for (int i = 0; i < kSignificantDigits; ++i) leading = leading * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  const std::string_view behind = std::string_view(digits).substr(kSignificantDigits);
  const bool pastHalf = behind[0] > '5' || (behind[0] == '5' && behind.find_first_not_of('0', 1) != std::string_view::npos);
  const bool tie = behind[0] == '5' && !pastHalf;
  if (pastHalf || (tie && leading % 2 == 1)) ++leading;
  int drop = static_cast<int>(behind.size());
  if (leading == static_cast<std::uint64_t>(kTenTo18)) {
    leading = kTenTo17;
    ++drop;
  }
  return {leading, drop};
}

}  // namespace

std::size_t formatMoney(char* buffer, std::size_t size, Extended value, int minWidth) {
  Output out(buffer, size);
  const std::size_t width = minWidth > 0 ? static_cast<std::size_t>(minWidth) : 0;
  const Extended cents = roundToIntegral(value * static_cast<Extended>(100));
  const ExtendedKind kind = classify(cents);
  if (kind == ExtendedKind::kNotANumber || kind == ExtendedKind::kInfinity) {
    const char* text = kind == ExtendedKind::kNotANumber ? "nan" : signBit(cents) ? "-inf" : "inf";
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    if (width > length) out.repeat(' ', width - length);
    out.put(text);
    return out.finish();
  }
  // As the C library does, a negative value that rounds to 0.00 keeps its sign.
  const bool negative = signBit(cents);
  const Cents digits = significantCents(negative ? -cents : cents);

  char leading[kSignificantDigits + 1];
  int leadingCount = 0;
  std::uint64_t rest = digits.leading;
  do {
    leading[leadingCount++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  // All the digits, most significant first: leading[] reversed, then the zeros;
  // at least three of them so that there is a "0." before the cents.
  const std::size_t digitCount = static_cast<std::size_t>(leadingCount) + static_cast<std::size_t>(digits.trailingZeros);
  const std::size_t shownDigits = digitCount < 3 ? 3 : digitCount;
  const std::size_t length = (negative ? 1 : 0) + shownDigits + 1;
  if (width > length) out.repeat(' ', width - length);
  if (negative) out.put('-');
  const std::size_t padding = shownDigits - digitCount;  // zeros in front
  for (std::size_t i = 0; i < shownDigits; ++i) {
    if (i == shownDigits - 2) out.put('.');
    const std::size_t position = i - padding;  // in the digits, when i >= padding
    if (i < padding || position >= static_cast<std::size_t>(leadingCount)) {
      out.put('0');
    } else {
      out.put(leading[leadingCount - 1 - static_cast<int>(position)]);
    }
  }
  return out.finish();
}

std::string formatMoney(Extended value, int minWidth) {
  const std::size_t length = formatMoney(nullptr, 0, value, minWidth);
  std::string text(length, '\0');
  formatMoney(text.data(), length + 1, value, minWidth);
  return text;
}

}  // namespace tesselink
