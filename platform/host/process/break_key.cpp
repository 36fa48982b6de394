// The break key while the colours cycle: the fan is drawn one line a frame,
// each followed by a rotation, and the key-waiting test that notices the
// break key comes only after the last line. Here each frame end looks.
#include "platform/host/process/break_key.h"

#include "platform/pc/adapter.h"
#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"

namespace host {

namespace {

bool g_graphics = false;
uint32_t g_dac_at_mode_set = 0;
uint64_t g_reads_at_mode_set = 0;

void ModeSet(uint8_t mode, bool) {
  g_graphics = mode == 0x13;
  g_dac_at_mode_set = pc::g_adapter.dac_generation;
  g_reads_at_mode_set = pc::KeyboardReads();
}

void FrameEnded(int64_t) {
  // Cycling: in mode 13h, the DAC written since, and no key read yet.
  if (!g_graphics || pc::g_adapter.dac_generation == g_dac_at_mode_set) return;
  if (pc::KeyboardReads() != g_reads_at_mode_set) return;
  bool is_break = false;
  if (pc::KeyboardWaiting(is_break) && is_break) pc::MachineEnd(pc::kEndBreak);
}

}  // namespace

void BreakKeyWatch() {
  pc::BiosAddModeSetHook(ModeSet);
  pc::ClockAddFrameEndHook(FrameEnded);
}

}  // namespace host
