// A window's pixels on an X screen, straight from the X server (Xlib).
#pragma once

#include <string>

#include "tests/support/png_reader.h"

namespace test_support {

// The pixels of window `id` on `display` as RGB; false if it cannot be read.
bool GrabWindow(const std::string& display, unsigned long id, RgbPicture& picture);

}  // namespace test_support
