// The video BIOS of the emulated PC: int 10h function 00h, set video mode,
// for modes 13h and 03h. Other functions are not used by the program and do
// nothing.
#include <string.h>

#include "platform/host/adapter.h"
#include "platform/host/bios_tables.h"
#include "platform/host/console.h"
#include "platform/host/display.h"
#include "platform/host/machine.h"
#include "platform/platform.h"

namespace host {

namespace {

void LoadDac(const uint8_t (*table)[3], int count) {
  memcpy(g_adapter.dac, table, static_cast<size_t>(count) * 3);
  ++g_adapter.dac_generation;
}

}  // namespace

void BiosSetMode(uint8_t al, bool show) {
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
  } else {
    LoadDac(kMode03hPalette, kMode03hPaletteEntries);
  }
  if (!show) return;
  DisplayModeChanged(mode);
  if (mode == 0x03 && !keep_memory) ConsoleClearScreen();
}

}  // namespace host

void VideoBiosCall(uint16_t ax) {
  if ((ax >> 8) == 0x00) host::BiosSetMode(static_cast<uint8_t>(ax), true);
}
