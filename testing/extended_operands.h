// Operands for checking the software Extended against the x87 unit: random
// 80-bit patterns spread over every exponent, weighted towards the values that
// make rounding hard (few significant bits, so that exact results land on or
// next to a tie; exponents that cancel, overflow or underflow) and including
// every special pattern the format holds.
#ifndef TESSELINK_TESTING_EXTENDED_OPERANDS_H_
#define TESSELINK_TESTING_EXTENDED_OPERANDS_H_

#include <cstdint>
#include <random>
#include <utility>

#include "number/extended.h"

namespace tesselink {

class ExtendedOperands {
 public:
  explicit ExtendedOperands(std::uint64_t seed) : random_(seed) {}

  // One operand: a finite value of mixed range, or now and then a special one.
  ExtendedBits next() {
    const unsigned pick = below(32);
    if (pick == 0) return special();
    if (pick == 1) return integer();
    const std::uint16_t sign = below(2) != 0 ? kExtendedSignBit : 0;
    int field;
    if (pick < 16) {
      field = kExtendedBias - 80 + static_cast<int>(below(160));  // amounts and their scales
    } else if (pick < 20) {
      field = kExtendedBias + 59 + static_cast<int>(below(8));  // around 2^63 for integer conversion
    } else if (pick < 24) {
      field = 1 + static_cast<int>(below(0x7FFE));  // anywhere
    } else if (pick < 27) {
      field = static_cast<int>(below(80));  // denormal results
    } else if (pick < 29) {
      field = 0x7FFE - static_cast<int>(below(80));  // overflowing results
    } else {
      field = kExtendedBias - 8300 + static_cast<int>(below(16600));
    }
    std::uint64_t significand = shapedSignificand();
    if (field == 0) significand &= ~kExtendedIntegerBit;  // a true denormal
    return {significand, static_cast<std::uint16_t>(sign | field)};
  }

  // A pair; one time in three the second shares most of the first's exponent,
  // so that sums cancel and products and quotients come near ties.
  std::pair<ExtendedBits, ExtendedBits> nextPair() {
    ExtendedBits first = next();
    ExtendedBits second = next();
    const int field = exponentField(first);
    if (below(3) == 0 && field > 80 && field < kExtendedExponentMask - 80 && exponentField(second) != 0 &&
        exponentField(second) != kExtendedExponentMask) {
      const int near = field - 70 + static_cast<int>(below(141));
      second.signExponent = static_cast<std::uint16_t>((second.signExponent & kExtendedSignBit) | near);
    }
    return {first, second};
  }

  std::int64_t nextInteger() {
    const unsigned bits = 1 + below(64);
    std::uint64_t value = random_();
    if (bits < 64) value &= (1ULL << bits) - 1;
    return static_cast<std::int64_t>(value);
  }

 private:
  unsigned below(unsigned bound) { return static_cast<unsigned>(random_() % bound); }

  // Integer bit set; the fraction random, or with its low bits all cleared or
  // all set, or with a single bit below a few leading ones.
  std::uint64_t shapedSignificand() {
    std::uint64_t significand = random_() | kExtendedIntegerBit;
    const unsigned low = below(64);
    switch (below(5)) {
      case 0: break;
      case 1:
      case 2: significand &= ~((1ULL << low) - 1) | kExtendedIntegerBit; break;
      case 3: significand |= (1ULL << low) - 1; break;
      default: significand = kExtendedIntegerBit | (1ULL << low) | (random_() & 0x7000000000000000ULL); break;
    }
    return significand;
  }

  ExtendedBits integer() {
    const std::int64_t value = nextInteger();
    return extendedBits(SoftExtended::fromInt64(below(2) != 0 ? value : -value));
  }

  // Zeros, infinities, quiet and signalling not-a-numbers, and the patterns
  // the x87 unit refuses or reads in its own way.
  ExtendedBits special() {
    const std::uint16_t sign = below(2) != 0 ? kExtendedSignBit : 0;
    const std::uint64_t payload = random_() & 0x3FFFFFFFFFFFFFFFULL;
    const auto topField = static_cast<std::uint16_t>(sign | kExtendedExponentMask);
    switch (below(8)) {
      case 0: return {0, sign};
      case 1: return {kExtendedIntegerBit, topField};
      case 2: return {kExtendedIntegerBit | kExtendedQuietBit | payload, topField};
      case 3: return {kExtendedIntegerBit | (payload | 1), topField};
      case 4:  // pseudo-denormal
        return {kExtendedIntegerBit | payload, sign};
      case 5:  // unnormal
        return {payload, static_cast<std::uint16_t>(sign | (1 + below(0x7FFE)))};
      case 6:  // pseudo-infinity or pseudo-not-a-number
        return {below(2) != 0 ? 0 : payload, topField};
      default:  // a denormal
        return {payload >> below(62), sign};
    }
  }

  std::mt19937_64 random_;
};

}  // namespace tesselink

#endif  // TESSELINK_TESTING_EXTENDED_OPERANDS_H_
