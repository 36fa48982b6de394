// The runtime services under DOS: the pseudo-random generator and the byte
// moves and fills, which also serve the compiler's own calls to memcpy,
// memmove and memset. The roundings are in rounding.cpp.
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace {

uint32_t g_random_state = kRandomSeed;

// The string instructions store through ES, which holds the screen's
// segment: each sets ES to DS for itself, uses the 32-bit offsets as they
// are, and gives ES back.
void CopyUp(uint8_t* target, const uint8_t* source, size_t count) {
  asm volatile("pushw %%es\n\tpushw %%ds\n\tpopw %%es\n\taddr32 rep movsb\n\tpopw %%es"
               : "+D"(target), "+S"(source), "+c"(count)
               :
               : "memory");
}

void CopyDown(uint8_t* target, const uint8_t* source, size_t count) {
  // From the last byte backwards, with the direction flag set for the copy.
  target += count - 1;
  source += count - 1;
  asm volatile("pushw %%es\n\tpushw %%ds\n\tpopw %%es\n\tstd\n\taddr32 rep movsb\n\tcld\n\tpopw %%es"
               : "+D"(target), "+S"(source), "+c"(count)
               :
               : "cc", "memory");
}

void FillBytes(uint8_t* target, uint8_t value, size_t count) {
  asm volatile("pushw %%es\n\tpushw %%ds\n\tpopw %%es\n\taddr32 rep stosb\n\tpopw %%es"
               : "+D"(target), "+c"(count)
               : "a"(value)
               : "memory");
}

}  // namespace

uint16_t RuntimeRandom() {
  g_random_state = NextRandomState(g_random_state);
  return RandomValueOf(g_random_state);
}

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
