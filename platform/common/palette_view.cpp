// The palette view's grid.
#include "platform/common/palette_view.h"

namespace common {

namespace {

constexpr int kCellsPerRow = 16;

}  // namespace

PaletteViewLayout PaletteViewLayoutFor(int width, int height) {
  const int side = width < height ? width : height;
  PaletteViewLayout layout;
  layout.pitch = side > 0 ? side / kCellsPerRow : 0;
  // A one-dot line between cells once they are big enough to spare it.
  layout.gap = layout.pitch >= 6 ? 1 : 0;
  layout.left = (width - kCellsPerRow * layout.pitch + layout.gap) / 2;
  layout.top = (height - kCellsPerRow * layout.pitch + layout.gap) / 2;
  return layout;
}

int PaletteViewEntryAt(int x, int y, int width, int height) {
  const PaletteViewLayout l = PaletteViewLayoutFor(width, height);
  if (l.pitch == 0 || x < l.left || y < l.top) return -1;
  const int column = (x - l.left) / l.pitch, row = (y - l.top) / l.pitch;
  if (column >= kCellsPerRow || row >= kCellsPerRow) return -1;
  if ((x - l.left) % l.pitch >= l.pitch - l.gap || (y - l.top) % l.pitch >= l.pitch - l.gap) return -1;
  return row * kCellsPerRow + column;
}

void DrawPaletteView(const uint32_t colours[256], int marked, uint32_t background, uint32_t mark, uint32_t* pixels,
                     int width, int height, int stride_pixels) {
  const PaletteViewLayout l = PaletteViewLayoutFor(width, height);
  const int cell = l.pitch - l.gap;
  // The mark's outline: a tenth of the cell, at least one dot.
  const int outline = cell / 10 > 1 ? cell / 10 : 1;
  // Row by row in spans: the view is redrawn whenever the DAC changes, which
  // while the colours cycle is every frame.
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<long>(y) * stride_pixels;
    const int cell_row = l.pitch && y >= l.top ? (y - l.top) / l.pitch : -1;
    const int in_y = l.pitch && y >= l.top ? (y - l.top) % l.pitch : 0;
    if (cell_row < 0 || cell_row >= kCellsPerRow || in_y >= cell) {
      for (int x = 0; x < width; ++x) row[x] = background;
      continue;
    }
    const bool marked_row = marked / kCellsPerRow == cell_row;
    const bool marked_edge_row = marked_row && (in_y < outline || in_y >= cell - outline);
    int x = 0;
    for (; x < l.left; ++x) row[x] = background;
    for (int column = 0; column < kCellsPerRow; ++column) {
      const int entry = cell_row * kCellsPerRow + column;
      const uint32_t colour = colours[entry];
      uint32_t* span = row + x;
      if (entry == marked) {
        for (int i = 0; i < cell; ++i) span[i] = marked_edge_row || i < outline || i >= cell - outline ? mark : colour;
      } else {
        for (int i = 0; i < cell; ++i) span[i] = colour;
      }
      x += cell;
      for (int i = 0; i < l.gap; ++i) row[x++] = background;
    }
    for (; x < width; ++x) row[x] = background;
  }
}

}  // namespace common
