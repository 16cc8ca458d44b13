// The long check of the software Extended against the x87 unit: ten million
// operands or pairs per operation (or the count given as the first argument),
// every result compared bit for bit. Prints one line per operation and exits
// with status 1 if any result differs.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "number/extended.h"
#include "testing/extended_operands.h"

#if TESSELINK_HAVE_NATIVE_EXTENDED

namespace tesselink {
namespace {

long double native(ExtendedBits bits) { return nativeExtendedFromBits(bits); }
SoftExtended soft(ExtendedBits bits) { return softExtendedFromBits(bits); }

// The seed fixes the operand sequence, so a reported index, counted from 0, leads back to the same
// operands when the run is repeated. Only the first three differences are printed, but all are
// counted and returned.
template <typename Check>
long long run(const char* name, long long count, std::uint64_t seed, Check check) {
  ExtendedOperands operands(seed);
  long long differences = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long long i = 0; i < count; ++i) {
    if (!check(operands)) {
      if (++differences <= 3) std::printf("  %s differs at operand %lld\n", name, i);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-16s %lld operands, %lld differences, %.1f s\n", name, count, differences, seconds);
  return differences;
}

// Results are compared as encodings, since == on the numbers would call +0 and -0 equal and a NaN
// unequal to itself.
template <typename SoftOp, typename NativeOp>
auto binary(SoftOp softOp, NativeOp nativeOp) {
  return [=](ExtendedOperands& operands) {
    const auto [a, b] = operands.nextPair();
    return extendedBits(softOp(soft(a), soft(b))) == extendedBits(nativeOp(native(a), native(b)));
  };
}

// Each operation has its own seed, so its operands do not depend on what the others draw. A
// difference does not stop the run: the later operations are still checked.
int soak(long long count) {
  long long differences = 0;
  differences += run(
      "add", count, 101,
      binary([](SoftExtended a, SoftExtended b) { return a + b; }, [](long double a, long double b) { return a + b; }));
  differences += run(
      "subtract", count, 102,
      binary([](SoftExtended a, SoftExtended b) { return a - b; }, [](long double a, long double b) { return a - b; }));
  differences += run(
      "multiply", count, 103,
      binary([](SoftExtended a, SoftExtended b) { return a * b; }, [](long double a, long double b) { return a * b; }));
  differences += run(
      "divide", count, 104,
      binary([](SoftExtended a, SoftExtended b) { return a / b; }, [](long double a, long double b) { return a / b; }));
  differences += run("roundToIntegral", count, 105, [](ExtendedOperands& operands) {
    const ExtendedBits a = operands.next();
    return extendedBits(roundToIntegral(soft(a))) == extendedBits(roundToIntegral(native(a)));
  });
  differences += run("roundToInt64", count, 106, [](ExtendedOperands& operands) {
    const ExtendedBits a = operands.next();
    return roundToInt64(soft(a)) == roundToInt64(native(a));
  });
  differences += run("from int64", count, 107, [](ExtendedOperands& operands) {
    // One draw gives the value and the low bit of the other decides whether it is negated: 12 with
    // 5 gives -12, 12 with 4 stays 12.
    const std::int64_t value = operands.nextInteger() * ((operands.nextInteger() & 1) != 0 ? -1 : 1);
    return extendedBits(SoftExtended(value)) == extendedBits(static_cast<long double>(value));
  });
  differences += run("compare", count, 108, [](ExtendedOperands& operands) {
    const auto [a, b] = operands.nextPair();
    // The two kinds need only give the same answers: with a NaN operand, false from both for < and
    // for == counts as agreement.
    return (soft(a) < soft(b)) == (native(a) < native(b)) && (soft(a) == soft(b)) == (native(a) == native(b));
  });
  // The total itself would not do as an exit status, of which a POSIX shell sees only the low
  // eight bits: 256 differences would look like success.
  return differences == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tesselink

int main(int argc, char** argv) {
  const long long count = argc > 1 ? std::atoll(argv[1]) : 10000000;
  return tesselink::soak(count);
}

#else

int main() {
  std::printf("long double is not the x87 format here: nothing to compare the software Extended with\n");
  return 0;
}

#endif
