// The money format: amounts as the screen and the printout show them.
//
// The value is multiplied by 100 in Extended (one rounding) and the product is
// rounded to the nearest integer, ties to even, so a value that lands exactly
// on a half cent goes to the even cent (0.015 and 0.025 show 0.02, 0.035 shows
// 0.04). That integer of cents is printed with two decimals and, for a value
// below zero, a minus sign in front; the text is padded with blanks on the left
// to at least minWidth characters. At most 18 significant digits are formed:
// a larger integer of cents is written out exactly, rounded once at its 18th
// digit (ties to even) on all the digits behind it, and those further digits
// are printed as 0. Infinities print as "inf" and "-inf", not-a-numbers (of either
// sign) as "nan", padded the same way.
//
// This is the system's own rounding rule; the C library's "%.2Lf" rounds the
// exact binary value instead and prints some half cents differently.
#ifndef TESSELINK_NUMBER_MONEY_FORMAT_H_
#define TESSELINK_NUMBER_MONEY_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "number/extended.h"

namespace tesselink {

// The width of "%9.2Lf" (screen and printout); "%.2Lf" (item window) is width 0.
inline constexpr int kMoneyFieldWidth = 9;

// The most significant digits an amount is formed with exactly; those
// behind them are printed as 0.
inline constexpr int kMoneySignificantDigits = 18;

// Formats value into buffer, writing at most size bytes including the closing
// NUL (nothing at all when size is 0), and returns the length of the whole
// text, as snprintf does: a result of size or more means it was cut.
std::size_t formatMoney(char* buffer, std::size_t size, Extended value, int minWidth);

// The whole text.
std::string formatMoney(Extended value, int minWidth);

// The cents of 2^53: a reader holding numbers as binary doubles (JSON,
// spreadsheets) holds every whole number of smaller magnitude exactly.
inline constexpr std::int64_t kExactCentsLimit = std::int64_t{1} << 53;

// The cents of a money text as formatMoney writes it: the digits of
// "[-]D.DD" read as one number below kExactCentsLimit in magnitude;
// nothing for any other text ("inf", "nan", one with more digits).
std::optional<std::int64_t> moneyTextCents(std::string_view text);

namespace internal {

// Both overloads form an amount whose integer of cents has at most 18 digits
// straight from a 64-bit integer, and every other value through its exact
// digits. This is the buffer overload with every value taken the second way,
// so that a test can hold the first way to the same text.
std::size_t formatMoneyExactly(char* buffer, std::size_t size, Extended value, int minWidth);

}  // namespace internal

}  // namespace tesselink

#endif  // TESSELINK_NUMBER_MONEY_FORMAT_H_
