// The VGA access layer: the program's own routines for the card, the only
// code that touches the display hardware, and only through the platform's
// port I/O, video BIOS call and byte fill. It is not the emulated card the
// native program and the page run it on: that is platform/pc/.
#pragma once

#include <stdint.h>

// A real-mode address: segment and offset.
struct FarAddress {
  uint16_t offset;
  uint16_t segment;
};

// Where the 320x200 frame buffer starts: A000:0000, fixed for the whole run.
extern FarAddress ScreenBase;

// Mode 13h, 320x200 with 256 colours, through int 10h function 00h. The BIOS
// clears the frame buffer and loads its default colours into the DAC.
void SetGraphicsMode();
// Mode 03h, 80x25 text. The BIOS clears the screen and homes the cursor.
void SetTextMode();

// One entry of the DAC, 6-bit red, green and blue. Reading yields what the
// last write to the entry stored.
void ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Returns at the beginning of a vertical retrace; called during one, it lets
// that retrace end first. Two calls in a row return one frame apart.
void WaitRetrace();

// Stores one pixel at offset y * 320 + x (modulo 65536) from ScreenBase. No
// clipping: x = 320 on row y is x = 0 on row y + 1.
void PlotPixel(int16_t x, int16_t y, uint8_t colour);
