// The services of the line drawing's integer path, built without the x87:
// the compiler's conversion and comparison helpers and the roundings, each
// over the bit patterns that integer_float works on.
#include "platform/dos/dos.h"
#include "platform/dos/integer_float.h"

float __floatsisf(int32_t value) { return __builtin_bit_cast(float, integer_float::SingleFromInt32(value)); }

double __floatsidf(int32_t value) { return __builtin_bit_cast(double, integer_float::DoubleFromInt32(value)); }

int32_t __gesf2(float a, float b) {
  return integer_float::CompareSingle(__builtin_bit_cast(uint32_t, a), __builtin_bit_cast(uint32_t, b));
}

double IntegerRuntimeFloor(double value) {
  return __builtin_bit_cast(double, integer_float::FloorDouble(__builtin_bit_cast(uint64_t, value)));
}

double IntegerRuntimeCeil(double value) {
  return __builtin_bit_cast(double, integer_float::CeilDouble(__builtin_bit_cast(uint64_t, value)));
}

int32_t IntegerRuntimeTrunc(double value) { return integer_float::TruncDouble(__builtin_bit_cast(uint64_t, value)); }
