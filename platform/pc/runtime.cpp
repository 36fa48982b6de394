// The runtime services of the emulated PC.
#include <math.h>
#include <string.h>

#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace {

// One generator state is advanced by each RuntimeRandom call and put back by RuntimeReset, so runs
// repeat their sequence; the other services wrap the C library.
uint32_t g_random_state = kRandomSeed;

}  // namespace

namespace pc {

void RuntimeReset() { g_random_state = kRandomSeed; }

}  // namespace pc

uint16_t RuntimeRandom() {
  g_random_state = NextRandomState(g_random_state);
  return RandomValueOf(g_random_state);
}

double RuntimeFloor(double value) { return floor(value); }

double RuntimeCeil(double value) { return ceil(value); }

// Drops the fraction towards zero, -2.7 giving -2; `value` must fit int32_t.
int32_t RuntimeTrunc(double value) { return static_cast<int32_t>(value); }

void RuntimeMove(void* target, const void* source, size_t count) { memmove(target, source, count); }

void RuntimeFill(void* target, uint8_t value, size_t count) { memset(target, value, count); }
