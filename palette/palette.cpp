// Saving, rotating, blacking out and restoring the palette.
#include "palette/palette.h"

#include "platform/platform.h"
#include "vga/vga.h"

// Keeps two palettes in memory and copies them to or from the DAC entry by entry, every DAC write
// coming after a WaitRetrace. SaveStartPalette has to run before RestoreStartPalette, which would
// otherwise write the zeros that SavedPalette starts with.
PaletteTable WorkPalette;
PaletteTable SavedPalette;

namespace {

constexpr int16_t kFirstRotating = 1;
constexpr int16_t kLastRotating = 200;

}  // namespace

void SaveStartPalette() {
  for (int16_t i = 0; i <= 255; ++i) {
    uint8_t* entry = SavedPalette[i];
    ReadDacEntry(static_cast<uint8_t>(i), entry[0], entry[1], entry[2]);
  }
}

// The table itself is rotated, so each call goes one step on from the last; entries 0 and 201 to
// 255 keep their values but are written out too.
void RotatePalette() {
  uint8_t last[3];
  // Taken out first, because the move puts entry 199 over entry 200.
  for (int16_t c = 0; c < 3; ++c) last[c] = WorkPalette[kLastRotating][c];
  // One overlap-safe move of entries 1..199 up to 2..200: 597 bytes.
  RuntimeMove(WorkPalette[kFirstRotating + 1], WorkPalette[kFirstRotating], 3 * (kLastRotating - kFirstRotating));
  for (int16_t c = 0; c < 3; ++c) WorkPalette[kFirstRotating][c] = last[c];

  WaitRetrace();
  for (int16_t i = 0; i <= 255; ++i) {
    const uint8_t* entry = WorkPalette[i];
    WriteDacEntry(static_cast<uint8_t>(i), entry[0], entry[1], entry[2]);
  }
}

void BlackOutPalette() {
  WaitRetrace();
  for (int16_t i = 0; i <= 255; ++i) WriteDacEntry(static_cast<uint8_t>(i), 0, 0, 0);
}

void RestoreStartPalette() {
  WaitRetrace();
  // 0 to 254: DAC entry 255 keeps what it holds.
  for (int16_t i = 0; i <= 254; ++i) {
    const uint8_t* entry = SavedPalette[i];
    WriteDacEntry(static_cast<uint8_t>(i), entry[0], entry[1], entry[2]);
  }
}
