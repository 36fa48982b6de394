// IEEE single and double precision in integer instructions alone: the few
// operations the line drawing's rounding needs on a PC without a maths
// coprocessor. Values go in and out as their bit patterns.
#pragma once

#include <stdint.h>

namespace integer_float {

// The single nearest to `value`, ties to even.
uint32_t SingleFromInt32(int32_t value);
// `value` as a double, exactly.
uint64_t DoubleFromInt32(int32_t value);
// 1 when a > b, 0 when a == b (+0 equals -0), -1 when a < b or either is a NaN.
int32_t CompareSingle(uint32_t a, uint32_t b);
// The largest integer not above `value`; -0, infinities and NaNs as they are.
uint64_t FloorDouble(uint64_t value);
// The smallest integer not below `value`; -0, infinities and NaNs as they are.
uint64_t CeilDouble(uint64_t value);
// `value` truncated toward zero; a NaN or a value outside the 32-bit range
// gives INT32_MIN, as the x87's FISTP does.
int32_t TruncDouble(uint64_t value);

}  // namespace integer_float
