// The line drawing on the PC at hand: the x87's build where the start-up
// found a coprocessor, the integer build where it did not.
#include "draw/draw.h"
#include "platform/dos/dos.h"

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (dos_coprocessor) {
    X87DrawLine(x1, y1, x2, y2, colour);
  } else {
    IntegerDrawLine(x1, y1, x2, y2, colour);
  }
}
