// The DOS build's integer path for a PC without a coprocessor, against the
// host's own floating point: every conversion, comparison and rounding that
// RoundHalfUp asks of it, over the 32-bit range and its edges, compiled for
// the host. The DOS test's rounding check runs every one of the 2^32 inputs
// through RoundHalfUp as the .COM's compiler builds it.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <limits>
#include <vector>

#include "platform/dos/integer_float.h"

namespace {

using namespace integer_float;

uint32_t BitsOf(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint64_t BitsOf(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

double DoubleOf(uint64_t bits) {
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// What RoundHalfUp passes on: every value whose 16-bit remainder matters
// (all of -2^17..2^17, and one of each low half across the range through a
// stride prime to 2^16), a coarser sweep of all 32 bits, and the edges.
std::vector<int32_t> RoundHalfUpInputs() {
  std::vector<int32_t> values;
  for (int32_t v = -(1 << 17); v <= (1 << 17); ++v) values.push_back(v);
  for (int64_t v = INT32_MIN; v <= INT32_MAX; v += 65537) values.push_back(static_cast<int32_t>(v));
  for (int64_t v = INT32_MAX; v >= INT32_MIN; v -= 4099) values.push_back(static_cast<int32_t>(v));
  for (int32_t v : {0, 1, -1, 32767, -32768, 32768, -32769, 65535, 65536, -65536, 16777216, 16777217, -16777217,
                    INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1}) {
    values.push_back(v);
  }
  return values;
}

TEST(IntegerFloatTest, ConversionsFromInt32AreTheHostsOverTheRange) {
  for (int32_t v : RoundHalfUpInputs()) {
    ASSERT_EQ(SingleFromInt32(v), BitsOf(static_cast<float>(v))) << v;
    ASSERT_EQ(DoubleFromInt32(v), BitsOf(static_cast<double>(v))) << v;
  }
}

TEST(IntegerFloatTest, EveryRemainderRoundHalfUpComparesWithAHalf) {
  // RoundHalfUp's remainder is the value less its low 16 bits taken as
  // signed: a multiple of 65536, all 65536 of them.
  const uint32_t half = BitsOf(0.5f);
  for (int64_t k = -32768; k <= 32767; ++k) {
    const int32_t remainder = static_cast<int32_t>(static_cast<uint32_t>(k) << 16);
    const float single = static_cast<float>(remainder);
    ASSERT_EQ(SingleFromInt32(remainder), BitsOf(single)) << remainder;
    ASSERT_EQ(CompareSingle(SingleFromInt32(remainder), half) >= 0, single >= 0.5f) << remainder;
  }
}

TEST(IntegerFloatTest, CompareOrdersAsTheHost) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const float values[] = {0.0f,         -0.0f,     0.5f,   -0.5f,   1.0f,     -1.0f,     65536.0f, -65536.0f,
                          2.1474836e9f, -2.147e9f, 1e-45f, -1e-45f, infinity, -infinity, nan};
  for (float a : values) {
    for (float b : values) {
      const int32_t expected = a > b ? 1 : (a == b ? 0 : -1);
      EXPECT_EQ(CompareSingle(BitsOf(a), BitsOf(b)), expected) << a << " against " << b;
    }
  }
}

TEST(IntegerFloatTest, FloorCeilAndTruncAreTheHostsOverTheRange) {
  for (int32_t v : RoundHalfUpInputs()) {
    const uint64_t bits = BitsOf(static_cast<double>(v));
    ASSERT_EQ(FloorDouble(bits), BitsOf(floor(static_cast<double>(v)))) << v;
    ASSERT_EQ(CeilDouble(bits), BitsOf(ceil(static_cast<double>(v)))) << v;
    ASSERT_EQ(TruncDouble(bits), v) << v;
  }
}

TEST(IntegerFloatTest, RoundingEdges) {
  const double edges[] = {0.0,
                          -0.0,
                          0.5,
                          -0.5,
                          1.5,
                          -1.5,
                          0.25,
                          -0.75,
                          1e-310,
                          -1e-310,
                          32767.5,
                          -32768.5,
                          65535.999,
                          2147483647.0,
                          2147483647.5,
                          -2147483648.0,
                          -2147483648.5,
                          2147483648.0,
                          4503599627370495.5,
                          4503599627370496.0,
                          -4503599627370495.5,
                          1e300,
                          -1e300,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double value : edges) {
    EXPECT_EQ(FloorDouble(BitsOf(value)), BitsOf(floor(value))) << value;
    EXPECT_EQ(CeilDouble(BitsOf(value)), BitsOf(ceil(value))) << value;
    // The x87 chops what fits and gives INT32_MIN for the rest.
    const double chopped = trunc(value);
    const int32_t expected =
        chopped >= -2147483648.0 && chopped <= 2147483647.0 ? static_cast<int32_t>(chopped) : INT32_MIN;
    EXPECT_EQ(TruncDouble(BitsOf(value)), expected) << value;
  }
  const uint64_t nan = BitsOf(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(FloorDouble(nan), nan);
  EXPECT_EQ(CeilDouble(nan), nan);
  EXPECT_EQ(TruncDouble(nan), INT32_MIN);
  EXPECT_EQ(DoubleOf(FloorDouble(BitsOf(-0.5))), -1.0);
}

}  // namespace
