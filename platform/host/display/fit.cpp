// Fitting the picture at 4:3.
#include "platform/host/display/fit.h"

#include "platform/pc/adapter.h"

namespace host {

Rect FitFourThree(int width, int height) {
  if (width <= 0 || height <= 0) return Rect{0, 0, 0, 0};
  Rect r;
  // 64-bit products: sizes come from the window system.
  if (static_cast<long long>(width) * 3 >= static_cast<long long>(height) * 4) {
    r.height = height;
    r.width = static_cast<int>((static_cast<long long>(height) * 4 + 1) / 3);
    if (r.width > width) r.width = width;
  } else {
    r.width = width;
    r.height = static_cast<int>((static_cast<long long>(width) * 3 + 2) / 4);
    if (r.height > height) r.height = height;
  }
  r.x = (width - r.width) / 2;
  r.y = (height - r.height) / 2;
  return r;
}

Rect DefaultWindowSize(int desktop_width, int desktop_height) {
  Rect r{0, 0, 960, 720};
  if (desktop_width <= 0 || desktop_height <= 0) return r;
  const Rect fit = FitFourThree(desktop_width * 4 / 5, desktop_height * 4 / 5);
  if (fit.width < r.width) r = Rect{0, 0, fit.width, fit.height};
  return r;
}

Rect FitToCells(int columns, int rows) {
  // In half-block pixels the terminal is columns x 2*rows, near enough square.
  // Each half block shows at least one pixel of the picture: a terminal
  // larger than 320 x 100 cells shows it at that size, centred.
  const Rect fit = FitFourThree(columns < pc::kScreenWidth ? columns : pc::kScreenWidth,
                                rows * 2 < pc::kScreenHeight ? rows * 2 : pc::kScreenHeight);
  Rect cells;
  cells.width = fit.width;
  cells.height = (fit.height + 1) / 2;
  if (cells.height > rows) cells.height = rows;
  cells.x = (columns - cells.width) / 2;
  cells.y = (rows - cells.height) / 2;
  return cells;
}

}  // namespace host
