// The runtime services under DOS: the pseudo-random generator, rounding with
// the x87, and the byte moves and fills, which also serve the compiler's own
// calls to memcpy, memmove and memset.
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace {

uint32_t g_random_state = kRandomSeed;

// The x87 control word's rounding control, bits 10 and 11.
constexpr uint16_t kRoundingMask = 0x0C00;
constexpr uint16_t kRoundDown = 0x0400;
constexpr uint16_t kRoundUp = 0x0800;

double RoundToInteger(double value, uint16_t rounding) {
  uint16_t saved;
  asm volatile("fnstcw %0" : "=m"(saved));
  const uint16_t changed = static_cast<uint16_t>((saved & ~kRoundingMask) | rounding);
  asm volatile("fldcw %1\n\tfrndint\n\tfldcw %2" : "+t"(value) : "m"(changed), "m"(saved));
  return value;
}

// DS = ES in the whole program, so the string instructions can use the
// 32-bit offsets as they are.
void CopyUp(uint8_t* target, const uint8_t* source, size_t count) {
  asm volatile("addr32 rep movsb" : "+D"(target), "+S"(source), "+c"(count) : : "memory");
}

void CopyDown(uint8_t* target, const uint8_t* source, size_t count) {
  // From the last byte backwards, with the direction flag set for the copy.
  target += count - 1;
  source += count - 1;
  asm volatile("std\n\taddr32 rep movsb\n\tcld" : "+D"(target), "+S"(source), "+c"(count) : : "cc", "memory");
}

void FillBytes(uint8_t* target, uint8_t value, size_t count) {
  asm volatile("addr32 rep stosb" : "+D"(target), "+c"(count) : "a"(value) : "memory");
}

}  // namespace

uint16_t RuntimeRandom() {
  g_random_state = NextRandomState(g_random_state);
  return RandomValueOf(g_random_state);
}

double RuntimeFloor(double value) { return RoundToInteger(value, kRoundDown); }

double RuntimeCeil(double value) { return RoundToInteger(value, kRoundUp); }

// The compiler converts with FISTP under a control word set to chop.
int32_t RuntimeTrunc(double value) { return static_cast<int32_t>(value); }

void RuntimeMove(void* target, const void* source, size_t count) { memmove(target, source, count); }

void RuntimeFill(void* target, uint8_t value, size_t count) { memset(target, value, count); }

// C linkage from their declarations in dos.h.
void* memcpy(void* target, const void* source, size_t count) {
  CopyUp(static_cast<uint8_t*>(target), static_cast<const uint8_t*>(source), count);
  return target;
}

void* memmove(void* target, const void* source, size_t count) {
  uint8_t* to = static_cast<uint8_t*>(target);
  const uint8_t* from = static_cast<const uint8_t*>(source);
  if (count == 0 || to == from) return target;
  // Overlapping with the target above the source: copy from the top down.
  if (to > from && to < from + count) {
    CopyDown(to, from, count);
  } else {
    CopyUp(to, from, count);
  }
  return target;
}

void* memset(void* target, int value, size_t count) {
  FillBytes(static_cast<uint8_t*>(target), static_cast<uint8_t>(value), count);
  return target;
}
