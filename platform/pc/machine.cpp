// The machine-level calls of the emulated PC: port I/O reaches the virtual
// adapter, the video BIOS call the emulated BIOS, and the byte fill the
// frame-buffer and text windows. Power-on, and the end of a run.
#include "platform/pc/machine.h"

#include <stdlib.h>

#include "platform/pc/activity.h"
#include "platform/pc/adapter.h"
#include "platform/pc/bios.h"
#include "platform/pc/run.h"
#include "platform/platform.h"

namespace pc {

namespace {

EndHook g_end = nullptr;

}  // namespace

void MachineReset() {
  AdapterReset();
  BiosSetMode(0x03, false);
  RuntimeReset();
  ActivityReset();
}

void MachineSetEnd(EndHook end) { g_end = end; }

void MachineEnd(int status, const char* message) {
  if (RunOnItsStack()) RunEnd(status, message);
  if (g_end) g_end(status, message);
  exit(status);
}

}  // namespace pc

uint8_t PortIn(uint16_t port) { return pc::AdapterIn(port); }

void PortOut(uint16_t port, uint8_t value) { pc::AdapterOut(port, value); }

void VideoBiosCall(uint16_t ax) { pc::BiosCall(ax); }

void FarFill(uint16_t segment, uint16_t offset, uint8_t value, uint16_t count) {
  // Only the two windows are modelled; the offset wraps inside the segment.
  if (segment == pc::kTextSegment) {
    pc::g_activity.memory_stores += count;
    for (uint16_t i = 0; i < count; ++i) pc::TextStore(pc::g_adapter.text, static_cast<uint16_t>(offset + i), value);
    return;
  }
  if (segment != pc::kFrameBufferSegment) return;
  pc::g_activity.memory_stores += count;
  for (uint16_t i = 0; i < count; ++i) pc::g_adapter.vram[static_cast<uint16_t>(offset + i)] = value;
  ++pc::g_adapter.vram_generation;
}
