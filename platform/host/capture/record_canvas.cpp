// The nearest-pixel maps from the monitor's pictures onto a recording's canvas.
#include "platform/host/capture/record_canvas.h"

#include <string.h>

#include "platform/pc/text_screen.h"

namespace host {

CanvasMap MapOntoCanvas(int picture_width, int picture_height, int width, int height) {
  CanvasMap map;
  map.width = width;
  map.height = height;
  map.columns.resize(static_cast<size_t>(width));
  map.rows.resize(static_cast<size_t>(height));
  // Rounds down, so the last row stays inside the picture: from 400 rows into 1200, rows 0 to 2
  // take row 0 and row 1199 takes 399.
  for (int y = 0; y < height; ++y) map.rows[y] = static_cast<uint16_t>(y * picture_height / height);
  if (picture_width != pc::kTextPictureWidth) {
    for (int x = 0; x < width; ++x) map.columns[x] = static_cast<uint16_t>(x * picture_width / width);
    return map;
  }
  // One cell's columns, then the same for every cell.
  const int cell_width = width / pc::kTextColumns;
  std::vector<uint16_t> cell;
  if (cell_width < pc::kCellWidth) {
    for (int dot = 0; dot < cell_width; ++dot) cell.push_back(static_cast<uint16_t>(dot));
  } else {
    // For a 1600 canvas the cell is 20 wide: `each` is 2 and `wider` is 2, so seven dots get 2
    // columns and the last two get 3, 20 in all.
    const int each = cell_width / pc::kCellWidth;
    const int wider = cell_width % pc::kCellWidth;  // the last columns get one more
    for (int dot = 0; dot < pc::kCellWidth; ++dot) {
      const int copies = each + (dot >= pc::kCellWidth - wider ? 1 : 0);
      for (int i = 0; i < copies; ++i) cell.push_back(static_cast<uint16_t>(dot));
    }
  }
  for (int x = 0; x < width; ++x) {
    // The cell's first dot plus the dot within it: at width 1600, x = 47 is column 7 of cell 2,
    // giving 18 + 3 = 21.
    map.columns[x] = static_cast<uint16_t>(x / cell_width * pc::kCellWidth + cell[x % cell_width]);
  }
  return map;
}

void MapRow(const uint8_t* pixels, int picture_width, const CanvasMap& map, int row, uint8_t* out) {
  const uint8_t* source = pixels + static_cast<size_t>(map.rows[row]) * picture_width;
  for (int x = 0; x < map.width; ++x) out[x] = source[map.columns[x]];
}

void MapPicture(const uint8_t* pixels, int picture_width, const CanvasMap& map, uint8_t* out) {
  for (int y = 0; y < map.height; ++y) {
    uint8_t* row = out + static_cast<size_t>(y) * map.width;
    // Repeats of a picture row are adjacent because the row map never decreases, so a copy of the
    // line above replaces the lookup; from 200 rows into 1200, that is five of every six.
    if (y > 0 && map.rows[y] == map.rows[y - 1]) {
      memcpy(row, row - map.width, static_cast<size_t>(map.width));
    } else {
      MapRow(pixels, picture_width, map, y, row);
    }
  }
}

}  // namespace host
