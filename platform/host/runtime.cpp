// The runtime services and the machine-level calls of the emulated PC: port
// I/O reaches the virtual adapter, the byte fill its frame-buffer window.
#include <math.h>
#include <string.h>

#include "platform/host/adapter.h"
#include "platform/host/machine.h"
#include "platform/platform.h"

namespace {

uint32_t g_random_state = 1;

}  // namespace

uint8_t PortIn(uint16_t port) { return host::AdapterIn(port); }

void PortOut(uint16_t port, uint8_t value) { host::AdapterOut(port, value); }

void FarFill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
  // Only the frame-buffer window is modelled; the offset wraps inside it.
  if (segment != host::kFrameBufferSegment) return;
  for (uint16_t i = 0; i < count; ++i) host::g_adapter.vram[static_cast<uint16_t>(offset + i)] = value;
  ++host::g_adapter.vram_generation;
}

uint16_t RuntimeRandom() {
  g_random_state = g_random_state * 22695477u + 1u;
  return static_cast<uint16_t>((g_random_state >> 16) & 0x7FFF);
}

namespace host {

void RuntimeReset() { g_random_state = 1; }

}  // namespace host

double RuntimeFloor(double value) { return floor(value); }

double RuntimeCeil(double value) { return ceil(value); }

int32_t RuntimeTrunc(double value) { return static_cast<int32_t>(value); }

void RuntimeMove(void* target, const void* source, size_t count) { memmove(target, source, count); }

void RuntimeFill(void* target, uint8_t value, size_t count) { memset(target, value, count); }
