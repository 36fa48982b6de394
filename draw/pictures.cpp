// The two pictures: the fan of lines whose colours travel, and the noise that
// the fades bring in and out.
#include "draw/draw.h"

#include "palette/palette.h"
#include "platform/platform.h"
#include "vga/vga.h"

void DrawLineFan() {
  RuntimeFill(WorkPalette, 0, sizeof WorkPalette);
  for (int16_t i = 0; i <= 200; ++i) WorkPalette[i][0] = static_cast<uint8_t>(i % 64);

  for (int16_t i = 0; i <= 320; ++i) {
    const uint8_t colour = static_cast<uint8_t>(i % 199 + 1);
    DrawLine(319, 199, static_cast<int16_t>(320 - i), 0, colour);
    DrawLine(0, 0, i, 199, colour);
    RotatePalette();
  }
}

void FillWithNoise() {
  for (int16_t x = 0; x <= 319; ++x) {
    for (int16_t y = 0; y <= 199; ++y) {
      PlotPixel(x, y, static_cast<uint8_t>(RuntimeRandom()));
    }
  }
}
