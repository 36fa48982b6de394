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
//
// Each access is also counted for the frame it falls in (activity.h).
#include "platform/pc/adapter.h"

#include <string.h>

#include "platform/pc/activity.h"
#include "platform/pc/clock.h"

namespace pc {

Adapter g_adapter;

namespace {

PortTrace g_trace = nullptr;
// The entry being written through 3C9h has had a component changed since its
// red.
bool g_entry_changing = false;

constexpr uint16_t kPelMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus1 = 0x3DA;

// True when the entry is complete (its blue was reached).
bool StepComponent(uint8_t& component, uint8_t& index) {
  if (++component < 3) return false;
  component = 0;
  ++index;  // wraps 255 -> 0
  return true;
}

uint8_t ReadDacData() {
  Adapter& a = g_adapter;
  const uint8_t value = a.dac[a.read_index][a.read_component];
  ++g_activity.data_ins;
  if (StepComponent(a.read_component, a.read_index)) ++g_activity.entries_read;
  return value;
}

void WriteDacData(uint8_t value) {
  Adapter& a = g_adapter;
  uint8_t& component = a.dac[a.write_index][a.write_component];
  g_entry_changing = g_entry_changing || component != (value & 63);
  component = value & 63;
  ++a.dac_generation;
  ++g_activity.data_outs;
  if (StepComponent(a.write_component, a.write_index)) {
    ++g_activity.entries_written;
    if (g_entry_changing) ++g_activity.entries_changed;
    g_entry_changing = false;
  }
}

}  // namespace

void AdapterReset() {
  memset(&g_adapter, 0, sizeof g_adapter);
  g_adapter.pel_mask = 0xFF;
  g_adapter.mode = 0x03;
  g_entry_changing = false;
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
    case kInputStatus1:
      // Counted once the poll returns: the read that sees a retrace belongs
      // to the frame the retrace begins.
      value = ClockPollInputStatus();
      ++g_activity.status_ins;
      break;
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
      ++g_activity.read_index_outs;
      break;
    case kDacWriteIndex:
      a.write_index = value;
      a.write_component = 0;
      a.dac_state = 0;
      g_entry_changing = false;
      ++g_activity.write_index_outs;
      break;
    case kDacData: WriteDacData(value); break;
    default: break;
  }
}

}  // namespace pc
