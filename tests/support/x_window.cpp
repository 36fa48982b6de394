// A window's pixels on an X screen.
#include "tests/support/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

namespace {

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The channel of `pixel` that `mask` holds, from 0 to 255 whatever its
// width (8 bits at 24-bit depth, 5 or 6 at 16).
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long top = mask >> shift;
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

bool GrabWindow(const std::string& display, unsigned long id, RgbPicture& picture) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  XSetErrorHandler(IgnoreXErrors);
  XWindowAttributes attributes;
  bool ok = false;
  if (XGetWindowAttributes(x, id, &attributes)) {
    XImage* image = XGetImage(x, id, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image) {
      picture.width = attributes.width;
      picture.height = attributes.height;
      picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
      for (int y = 0; y < picture.height; ++y) {
        for (int px = 0; px < picture.width; ++px) {
          const unsigned long pixel = XGetPixel(image, px, y);
          unsigned char* rgb = &picture.rgb[(static_cast<size_t>(y) * picture.width + px) * 3];
          rgb[0] = Channel(pixel, image->red_mask);
          rgb[1] = Channel(pixel, image->green_mask);
          rgb[2] = Channel(pixel, image->blue_mask);
        }
      }
      XDestroyImage(image);
      ok = true;
    }
  }
  XCloseDisplay(x);
  return ok;
}

}  // namespace test_support
