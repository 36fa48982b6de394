// A window's pixels on an X screen.
#include "tests/support/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

namespace {

// Copies an X window's pixels over a connection of its own and converts them to 8-bit RGB.
// GrabWindow fetches the window as one image, then takes each pixel either through a colour map or
// through Channel with the image's masks. Xlib's default error handler ends the process; with this
// one a bad window id makes the request fail and GrabWindow return false. The handler holds for
// the whole process and stays set afterwards.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The channel of `pixel` that `mask` holds, from 0 to 255 whatever its
// width (8 bits at 24-bit depth, 5 or 6 at 16).
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  // __builtin_ctzl is undefined for 0.
  if (!mask) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long top = mask >> shift;
  // For the mask 0x7E0 the shift is 5 and `top` 63, so a field of 63 gives 255 and one of 32 gives
  // 129.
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
      // A colour-mapped screen shows its pixels through the colour map
      // installed, whichever window's it is.
      XColor cells[256];
      // Such screens have no channel masks, and a depth of at most 8 keeps the pixel values within
      // the 256 cells.
      const bool mapped = image->red_mask == 0 && attributes.depth <= 8;
      if (mapped) {
        int count = 0;
        Colormap* installed = XListInstalledColormaps(x, DefaultRootWindow(x), &count);
        for (int i = 0; i < 256; ++i) cells[i].pixel = static_cast<unsigned long>(i);
        // Asks only for entries the depth can address, 16 at depth 4.
        XQueryColors(x, count > 0 ? installed[0] : attributes.colormap, cells, 1 << attributes.depth);
        if (installed) XFree(installed);
      }
      for (int y = 0; y < picture.height; ++y) {
        for (int px = 0; px < picture.width; ++px) {
          const unsigned long pixel = XGetPixel(image, px, y);
          unsigned char* rgb = &picture.rgb[(static_cast<size_t>(y) * picture.width + px) * 3];
          if (mapped) {
            // X gives colours in 16 bits; the high byte is the 8-bit value, 0xFFFF becoming 255.
            rgb[0] = static_cast<unsigned char>(cells[pixel & 0xFF].red >> 8);
            rgb[1] = static_cast<unsigned char>(cells[pixel & 0xFF].green >> 8);
            rgb[2] = static_cast<unsigned char>(cells[pixel & 0xFF].blue >> 8);
            continue;
          }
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
