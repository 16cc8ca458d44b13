#include "store/money_format.h"

#include <cstdint>

#include "store/decimal_number.h"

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

// REQUIRES: cents is integral, not negative and finite.
Cents significantCents(Extended cents) {
  if (cents < static_cast<Extended>(kTenTo18)) return {static_cast<std::uint64_t>(roundToInt64(cents)), 0};
  // cents has d > 18 digits: bring it to [10^17, 10^18) by 10^-(d - 18),
  // starting from the estimate of d that its binary exponent gives.
  const int power = ((exponentField(cents) - 16383) * 19728) >> 16;  // floor(log10 2^e), [18, 4933]
  int drop = power - (kSignificantDigits - 1);                         // [0, 4916]
  Extended scaled = scaleByPowerOfTen(cents, static_cast<std::int16_t>(-drop));
  while (scaled >= static_cast<Extended>(kTenTo18)) {
    scaled = scaleByPowerOfTen(cents, static_cast<std::int16_t>(-++drop));
  }
  while (drop > 1 && scaled < static_cast<Extended>(kTenTo17)) {
    scaled = scaleByPowerOfTen(cents, static_cast<std::int16_t>(-(--drop)));
  }
  std::int64_t leading = roundToInt64(scaled);  // [10^17, 10^18]
  if (leading == kTenTo18) {
    leading = kTenTo17;
    ++drop;
  }
  return {static_cast<std::uint64_t>(leading), drop};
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
