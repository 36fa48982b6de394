// A rectangle of pixels or cells.
#pragma once

namespace common {

struct Rect {
  int x, y, width, height;
};

}  // namespace common
