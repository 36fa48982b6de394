// How a recording's canvas shows the monitor's two pictures, the 320x200
// graphics and the 720x400 text screen: each pixel of the canvas takes the
// DAC entry of one pixel of the picture, the nearest, with no blending.
//
// Graphics are enlarged by the canvas's size over 320x200 (5 x 6 into
// 1600x1200, 2 x 2 into 640x400; into 720x400 each pixel is 3 or 2 columns
// wide and 2 rows tall). Text is enlarged cell by cell, so every character
// looks the same wherever it stands: a cell's 9 columns become the canvas's
// width over 80 (a multiple of 80), the rows its height over 25. Into
// 1600x1200 a cell is 20 x 48: glyph columns 1 to 7 two pixels wide each,
// the eighth (only '*' and '_' of the letters and signs touch it) and the
// ninth three, so strokes keep one width. Into 640x400 the ninth column,
// only ever blank or a copy of the eighth, is left out: the VGA's 8-dot
// cells.
#pragma once

#include <stdint.h>

#include <vector>

namespace host {

struct CanvasMap {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> columns;  // canvas column -> picture column
  std::vector<uint16_t> rows;     // canvas row -> picture row
};

// The map of a `picture_width` x `picture_height` picture, graphics or the
// text screen, into a `width` x `height` canvas.
CanvasMap MapOntoCanvas(int picture_width, int picture_height, int width, int height);

// Canvas row `row` of the picture at `pixels` (rows of `picture_width`)
// through `map`: map.width DAC entries into `out`.
void MapRow(const uint8_t* pixels, int picture_width, const CanvasMap& map, int row, uint8_t* out);

// The whole canvas: map.width x map.height DAC entries into `out`.
void MapPicture(const uint8_t* pixels, int picture_width, const CanvasMap& map, uint8_t* out);

}  // namespace host
