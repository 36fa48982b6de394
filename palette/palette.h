// The program's two palette tables and the operations on the palette as a
// whole. Every change of the visible palette is one WaitRetrace followed by
// DAC writes in ascending index order, all through the VGA access layer.
#pragma once

#include <stdint.h>

// 256 entries in index order, each red, green, blue as 6-bit intensities.
typedef uint8_t PaletteTable[256][3];

// The colour cycle of the line fan; entries 1 to 200 rotate.
extern PaletteTable WorkPalette;
// The palette found right after the switch to graphics mode.
extern PaletteTable SavedPalette;

// Copies DAC entries 0 to 255 into SavedPalette. Does not wait.
void SaveStartPalette();
// Moves WorkPalette entries 1 to 199 up by one and entry 200 round to entry
// 1, waits for the retrace, then writes all 256 entries to the DAC.
void RotatePalette();
// Waits for the retrace, then writes black to all 256 DAC entries.
void BlackOutPalette();
// Waits for the retrace, then writes SavedPalette entries 0 to 254 to the
// DAC. Entry 255 is left as it stands.
void RestoreStartPalette();

// 64 passes, one per frame: every DAC component is read back and raised by
// one towards its SavedPalette value, never past 63.
void FadeIn();
// 64 passes, one per frame: every DAC component above 0 is lowered by one.
void FadeOut();
