// The video BIOS of the emulated PC: int 10h function 00h, set video mode,
// for modes 13h and 03h, loading the DAC tables measured on a VGA; function
// 0Eh, the teletype; and the screen clear DOS makes of functions 06h and 02h.
#include "platform/pc/bios.h"

#include <string.h>

#include "platform/pc/activity.h"
#include "platform/pc/adapter.h"
#include "platform/pc/bios_tables.h"
#include "platform/pc/clock.h"
#include "platform/pc/text_screen.h"

namespace pc {

namespace {

constexpr int kMaxModeSetHooks = 4;
ModeSetHook g_mode_set_hooks[kMaxModeSetHooks];
int g_mode_set_hook_count = 0;
bool g_mode_set_hooks_held = false;
uint8_t g_mode_told = 0x03;  // the mode the hooks were last told of

void LoadDac(const uint8_t (*table)[3], int count) {
  memcpy(g_adapter.dac, table, static_cast<size_t>(count) * 3);
  ++g_adapter.dac_generation;
}

}  // namespace

void BiosSetMode(uint8_t al, bool notify) {
  const uint8_t mode = al & 0x7F;
  const bool keep_memory = (al & 0x80) != 0;
  if (mode != 0x13 && mode != 0x03) return;

  g_adapter.mode = mode;
  g_adapter.pel_mask = 0xFF;
  g_adapter.write_index = g_adapter.read_index = 0;
  g_adapter.write_component = g_adapter.read_component = 0;
  if (mode == 0x13) {
    if (!keep_memory) {
      memset(g_adapter.vram, 0, sizeof g_adapter.vram);
      ++g_adapter.vram_generation;
    }
    LoadDac(kMode13hPalette, kMode13hPaletteEntries);
    ClockSetTiming(kMode13hTiming);
  } else {
    // The cursor goes home on every mode set; bit 7 keeps only the memory.
    if (keep_memory) {
      g_adapter.text.cursor_row = g_adapter.text.cursor_column = 0;
      ++g_adapter.text.generation;
    } else {
      TextClear(g_adapter.text);
    }
    LoadDac(kMode03hPalette, kMode03hPaletteEntries);
    ClockSetTiming(kMode03hTiming);
  }
  if (!notify) return;
  if (g_mode_set_hooks_held) return;
  g_mode_told = mode;
  for (int i = 0; i < g_mode_set_hook_count; ++i) g_mode_set_hooks[i](mode, !keep_memory);
}

void BiosHoldModeSetHooks(bool held) {
  g_mode_set_hooks_held = held;
  if (held || g_adapter.mode == g_mode_told) return;
  g_mode_told = g_adapter.mode;
  for (int i = 0; i < g_mode_set_hook_count; ++i) g_mode_set_hooks[i](g_adapter.mode, false);
}

namespace {

void Teletype(uint8_t character) {
  if (g_adapter.mode == 0x03) TextTeletype(g_adapter.text, character);
}

}  // namespace

void BiosTeletype(uint8_t character) {
  ++g_activity.bios_calls;
  Teletype(character);
}

void BiosClearScreen() {
  g_activity.bios_calls += 2;  // 06h, then 02h
  if (g_adapter.mode == 0x03) TextClear(g_adapter.text);
}

void BiosCall(uint16_t ax) {
  ++g_activity.bios_calls;
  const uint8_t function = static_cast<uint8_t>(ax >> 8);
  if (function == 0x00) BiosSetMode(static_cast<uint8_t>(ax), true);
  if (function == 0x0E) Teletype(static_cast<uint8_t>(ax));
}

void BiosAddModeSetHook(ModeSetHook hook) {
  for (int i = 0; i < g_mode_set_hook_count; ++i) {
    if (g_mode_set_hooks[i] == hook) return;
  }
  if (g_mode_set_hook_count < kMaxModeSetHooks) g_mode_set_hooks[g_mode_set_hook_count++] = hook;
}

void BiosClearModeSetHooks() { g_mode_set_hook_count = 0; }

}  // namespace pc
