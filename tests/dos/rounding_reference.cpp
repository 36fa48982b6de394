// The host's roundings for the check's reference build of the line drawing:
// SSE4.1's ROUNDSD and CVTTSD2SI, which give what the host's floor, ceil and
// conversion to int32_t give.
#include <stdint.h>

double ReferenceFloor(double value) { return __builtin_floor(value); }

double ReferenceCeil(double value) { return __builtin_ceil(value); }

int32_t ReferenceTrunc(double value) { return static_cast<int32_t>(value); }
