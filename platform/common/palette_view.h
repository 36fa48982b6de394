// The palette view: the DAC's 256 entries as a 16 x 16 grid of colours, entry
// i in row i / 16 and column i % 16, drawn into a buffer of the caller's
// pixels. It does no I/O; the web page and the window both show it.
#pragma once

#include <stdint.h>

namespace common {

// Where the grid lies in a view of `width` x `height`: square cells `pitch`
// dots apart, the last `gap` dots of each in the background, the whole grid
// centred. A view smaller than 16 x 16 dots has no cells (pitch 0).
struct PaletteViewLayout {
  int left, top;
  int pitch;
  int gap;
};
PaletteViewLayout PaletteViewLayoutFor(int width, int height);

// Draws the view into `pixels`, a `width` x `height` area whose rows are
// `stride_pixels` apart: cell i in `colours[i]`, the rest in `background`,
// and the cell of entry `marked` (none when outside 0 to 255) outlined in `mark`.
void DrawPaletteView(const uint32_t colours[256], int marked, uint32_t background, uint32_t mark, uint32_t* pixels,
                     int width, int height, int stride_pixels);

// The entry whose cell holds the point (x, y) of such a view; -1 for a gap,
// the border or a point outside.
int PaletteViewEntryAt(int x, int y, int width, int height);

}  // namespace common
