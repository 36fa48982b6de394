// The runtime's roundings with the x87.
#include "platform/platform.h"

namespace {

// The x87 control word as FNINIT leaves it (all exceptions masked, 64-bit
// precision) with rounding down, up and toward zero. Each rounding loads
// the mode it needs and leaves it: the program's other x87 code converts
// integers and compares, exactly, whatever the mode.
const uint16_t kControlDown = 0x077F;
const uint16_t kControlUp = 0x0B7F;
const uint16_t kControlChop = 0x0F7F;

double RoundToInteger(double value, const uint16_t& control) {
  asm volatile("fldcw %1\n\tfrndint" : "+t"(value) : "m"(control));
  return value;
}

}  // namespace

double RuntimeFloor(double value) { return RoundToInteger(value, kControlDown); }

double RuntimeCeil(double value) { return RoundToInteger(value, kControlUp); }

int32_t RuntimeTrunc(double value) {
  int32_t result;
  asm volatile("fldcw %2\n\tfistpl %0" : "=m"(result) : "t"(value), "m"(kControlChop) : "st");
  return result;
}
