// Line drawing and the two pictures of the demonstration.
#pragma once

#include <stdint.h>

// 1, -1 or 0 as the 32-bit value is greater than, less than or equal to 0.
int16_t SignOf(int32_t value);
// Rounds half up through floating point and returns the low 16 bits of the
// result; for an integer argument that is its own low 16 bits.
int16_t RoundHalfUp(int32_t value);
// Plots max(|x2 - x1|, |y2 - y1|) pixels from (x1, y1) towards (x2, y2): the
// start point is drawn, the end point is not. No clipping.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// Gives WorkPalette its red ramp and draws 642 lines in 321 pairs, rotating
// the palette after every pair (so at least 321 frames).
void DrawLineFan();
// Plots every pixel, column by column from the left, each column top down,
// with the low byte of the next pseudo-random value. Does not wait.
void FillWithNoise();
