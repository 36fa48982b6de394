// The virtual VGA adapter at register level.
//
//   3C6h  r/w  pel mask (FFh after a mode set)
//   3C7h  w    DAC read index: reads of 3C9h start at its red
//         r    DAC state: 3 after a read-index write, 0 after a write-index write
//   3C8h  w    DAC write index: writes of 3C9h start at its red
//         r    the write index
//   3C9h  r/w  DAC data: red, green, blue in turn, 6 bits each; after blue the
//              index moves on, 255 wrapping to 0
//   3DAh  r    Input Status 1 (input_status.h), read through the clock
#include "platform/pc/adapter.h"

#include <string.h>

#include "platform/pc/clock.h"

namespace pc {

Adapter g_adapter;

namespace {

PortTrace g_trace = nullptr;

constexpr uint16_t kPelMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus1 = 0x3DA;

void StepComponent(uint8_t& component, uint8_t& index) {
  if (++component == 3) {
    component = 0;
    ++index;  // wraps 255 -> 0
  }
}

uint8_t ReadDacData() {
  Adapter& a = g_adapter;
  const uint8_t value = a.dac[a.read_index][a.read_component];
  StepComponent(a.read_component, a.read_index);
  return value;
}

void WriteDacData(uint8_t value) {
  Adapter& a = g_adapter;
  a.dac[a.write_index][a.write_component] = value & 63;
  ++a.dac_generation;
  StepComponent(a.write_component, a.write_index);
}

}  // namespace

void AdapterReset() {
  memset(&g_adapter, 0, sizeof g_adapter);
  g_adapter.pel_mask = 0xFF;
  g_adapter.mode = 0x03;
}

void AdapterSetTrace(PortTrace trace) { g_trace = trace; }

uint8_t AdapterIn(uint16_t port) {
  Adapter& a = g_adapter;
  uint8_t value = 0xFF;
  switch (port) {
    case kPelMask: value = a.pel_mask; break;
    case kDacReadIndex: value = a.dac_state; break;
    case kDacWriteIndex: value = a.write_index; break;
    case kDacData: value = ReadDacData(); break;
    case kInputStatus1: value = ClockPollInputStatus(); break;
    default: break;
  }
  if (g_trace) g_trace(false, port, value);
  return value;
}

void AdapterOut(uint16_t port, uint8_t value) {
  Adapter& a = g_adapter;
  if (g_trace) g_trace(true, port, value);
  switch (port) {
    case kPelMask: a.pel_mask = value; break;
    case kDacReadIndex:
      a.read_index = value;
      a.read_component = 0;
      a.dac_state = 3;
      break;
    case kDacWriteIndex:
      a.write_index = value;
      a.write_component = 0;
      a.dac_state = 0;
      break;
    case kDacData: WriteDacData(value); break;
    default: break;
  }
}

}  // namespace pc
