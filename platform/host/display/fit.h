// Where the 320x200 picture goes on a screen: always at 4:3 (each pixel 1.2
// times as tall as it is wide, as a VGA monitor shows mode 13h), as large as
// fits, centred.
#pragma once

#include "platform/common/rect.h"

namespace host {

using common::Rect;

// The largest 4:3 rectangle inside width x height square pixels, centred.
Rect FitFourThree(int width, int height);

// The window's first size: 960x720, or the largest 4:3 size within 80% of a
// smaller desktop.
Rect DefaultWindowSize(int desktop_width, int desktop_height);

// The cells of a terminal that the picture takes, as half blocks: each cell
// shows two square pixels one above the other.
Rect FitToCells(int columns, int rows);

// Below this the terminal shows one line instead of the picture.
constexpr int kMinColumns = 40;
constexpr int kMinRows = 12;

}  // namespace host
