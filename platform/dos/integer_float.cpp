// IEEE arithmetic in integers: the fields are taken apart, the exponent
// decides which mantissa bits lie below the binary point, and those are
// rounded or cleared.
#include "platform/dos/integer_float.h"

namespace integer_float {

namespace {

constexpr uint32_t kSingleSign = 0x80000000u;
constexpr uint32_t kSingleMagnitude = 0x7FFFFFFFu;
constexpr uint32_t kSingleInfinity = 0x7F800000u;
constexpr int kSingleMantissaBits = 23;
constexpr int kSingleBias = 127;

constexpr uint64_t kDoubleSign = 0x8000000000000000u;
constexpr int kDoubleMantissaBits = 52;
constexpr int kDoubleBias = 1023;
constexpr uint64_t kDoubleMantissa = (uint64_t{1} << kDoubleMantissaBits) - 1;
constexpr uint64_t kDoubleOne = uint64_t{kDoubleBias} << kDoubleMantissaBits;
constexpr int kDoubleSpecial = 0x7FF;

// The index of the highest set bit of a non-zero value (one BSR on a 386).
int TopBit(uint32_t value) { return 31 - __builtin_clz(value); }

uint32_t MagnitudeOf(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

int ExponentOf(uint64_t value) { return static_cast<int>((value >> kDoubleMantissaBits) & kDoubleSpecial); }

// Rounds toward minus infinity (`up` false) or plus infinity (`up` true).
uint64_t RoundDouble(uint64_t value, bool up) {
  const int exponent = ExponentOf(value);
  const bool negative = (value & kDoubleSign) != 0;
  if (exponent == kDoubleSpecial || exponent >= kDoubleBias + kDoubleMantissaBits) return value;
  if (exponent < kDoubleBias) {
    // |value| < 1: zero stays, the rest goes to 0 or 1 with the sign.
    if ((value & ~kDoubleSign) == 0) return value;
    if (negative) return up ? kDoubleSign : (kDoubleSign | kDoubleOne);
    return up ? kDoubleOne : 0;
  }
  const uint64_t fraction = kDoubleMantissa >> (exponent - kDoubleBias);
  if ((value & fraction) == 0) return value;
  // Away from zero: one unit of the lowest integer bit, which may carry
  // into the exponent.
  if (up != negative) value += fraction + 1;
  return value & ~fraction;
}

}  // namespace

uint32_t SingleFromInt32(int32_t value) {
  if (value == 0) return 0;
  const uint32_t sign = value < 0 ? kSingleSign : 0;
  uint32_t magnitude = MagnitudeOf(value);
  int top = TopBit(magnitude);
  if (top <= kSingleMantissaBits) {
    magnitude <<= kSingleMantissaBits - top;
  } else {
    const int shift = top - kSingleMantissaBits;
    const uint32_t rest = magnitude & ((1u << shift) - 1);
    const uint32_t half = 1u << (shift - 1);
    magnitude >>= shift;
    if (rest > half || (rest == half && (magnitude & 1))) ++magnitude;
    if (magnitude >> (kSingleMantissaBits + 1)) {
      magnitude >>= 1;
      ++top;
    }
  }
  return sign | static_cast<uint32_t>(top + kSingleBias) << kSingleMantissaBits |
         (magnitude & ((1u << kSingleMantissaBits) - 1));
}

uint64_t DoubleFromInt32(int32_t value) {
  if (value == 0) return 0;
  const uint64_t sign = value < 0 ? kDoubleSign : 0;
  const uint32_t magnitude = MagnitudeOf(value);
  const int top = TopBit(magnitude);
  const uint64_t mantissa = static_cast<uint64_t>(magnitude) << (kDoubleMantissaBits - top);
  return sign | static_cast<uint64_t>(top + kDoubleBias) << kDoubleMantissaBits | (mantissa & kDoubleMantissa);
}

int32_t CompareSingle(uint32_t a, uint32_t b) {
  if ((a & kSingleMagnitude) > kSingleInfinity || (b & kSingleMagnitude) > kSingleInfinity) return -1;
  // Sign and magnitude as one signed order: -0 and +0 both become 0.
  const int64_t ordered_a = (a & kSingleSign) ? -int64_t{a & kSingleMagnitude} : int64_t{a};
  const int64_t ordered_b = (b & kSingleSign) ? -int64_t{b & kSingleMagnitude} : int64_t{b};
  return ordered_a > ordered_b ? 1 : (ordered_a < ordered_b ? -1 : 0);
}

uint64_t FloorDouble(uint64_t value) { return RoundDouble(value, false); }

uint64_t CeilDouble(uint64_t value) { return RoundDouble(value, true); }

int32_t TruncDouble(uint64_t value) {
  const int exponent = ExponentOf(value);
  const bool negative = (value & kDoubleSign) != 0;
  if (exponent < kDoubleBias) return 0;
  if (exponent >= kDoubleBias + 31) {
    // Only -2^31 itself fits; the rest is the x87's integer indefinite.
    return INT32_MIN;
  }
  const int shift = kDoubleMantissaBits - (exponent - kDoubleBias);
  const uint32_t magnitude = static_cast<uint32_t>(((value & kDoubleMantissa) | (kDoubleMantissa + 1)) >> shift);
  return negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
}

}  // namespace integer_float
