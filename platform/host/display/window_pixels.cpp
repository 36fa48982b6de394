// The window's 32-bit pixels, and the copy that stands in for the window's
// surface where the display's pixels are not 32-bit: SDL converts it into a
// 16-bit or 24-bit surface; on an X server of 8 bits a pixel with a
// colour-mapped (PseudoColor) visual, where SDL gives no surface at all,
// the X colour map is the DAC itself, as on the VGA, and each dot is the
// cell of its colour, put with Xlib.
#include "platform/host/display/window_pixels.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#if defined(PALETTE_DEMO_HAVE_XLIB)
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#endif

#include "platform/host/display/window_connection.h"
#include "platform/pc/adapter.h"

namespace host {

namespace {

SDL_Surface* g_copy = nullptr;  // 32-bit, where the window's surface is not

void ForgetCopy() {
  if (g_copy) SDL_FreeSurface(g_copy);
  g_copy = nullptr;
}

// The copy at `width` x `height`, made again at another size.
SDL_Surface* CopyOfSize(int width, int height) {
  if (g_copy && (g_copy->w != width || g_copy->h != height)) ForgetCopy();
  if (!g_copy) g_copy = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  return g_copy;
}

#if defined(PALETTE_DEMO_HAVE_XLIB) && defined(SDL_VIDEO_DRIVER_X11)
#define PALETTE_DEMO_COLOUR_MAPPED 1

// A colour as the DAC holds it, 6 bits a channel: the index of the cell
// that shows it.
constexpr int kColours = 1 << 18;

int ColourOf(uint32_t rgb) {
  return static_cast<int>((rgb >> 18 & 0x3F) << 12 | (rgb >> 10 & 0x3F) << 6 | (rgb >> 2 & 0x3F));
}

struct ColourMapped {
  bool display = false;  // the display is colour-mapped: what follows is used
  ::Display* x = nullptr;
  Window window = 0;
  Colormap colour_map = 0;
  GC gc = nullptr;
  XImage* image = nullptr;  // over `dots`, the copy's size
  std::vector<char> dots;
  uint32_t dac_generation = 0;
  bool colours_stored = false;
  // The cell of each colour, valid where its stamp is the DAC's.
  std::vector<uint32_t> stamps;
  std::vector<uint8_t> cells;
  uint32_t stamp = 0;
};

ColourMapped g_mapped;

void ForgetImage() {
  ColourMapped& m = g_mapped;
  if (m.image) {
    m.image->data = nullptr;  // the dots are ours
    XDestroyImage(m.image);
  }
  m.image = nullptr;
}

// An 8-bit server whose default visual is colour-mapped; the window is
// made with that visual (SDL would take a DirectColor one, which it cannot
// draw in either).
bool ColourMappedServer() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || strcmp(driver, "x11") != 0) return false;
  ::Display* x = XOpenDisplay(nullptr);
  if (!x) return false;
  const int screen = DefaultScreen(x);
  Visual* visual = DefaultVisual(x, screen);
  const bool mapped = DefaultDepth(x, screen) == 8 && visual->c_class == PseudoColor;
  if (mapped) {
    const std::string id = std::to_string(XVisualIDFromVisual(visual));
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id.c_str());
  }
  XCloseDisplay(x);
  return mapped;
}

// The window's own colour map, all 256 cells writable, installed: a window
// manager would install it while the window has the focus, and a bare
// server has none to.
bool TakeColourMap(SDL_Window* window) {
  ColourMapped& m = g_mapped;
  if (m.x) return true;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) || attributes.depth != 8 ||
      attributes.visual->c_class != PseudoColor) {
    return false;
  }
  m.x = info.info.x11.display;
  m.window = info.info.x11.window;
  m.colour_map = XCreateColormap(m.x, m.window, attributes.visual, AllocAll);
  XSetWindowColormap(m.x, m.window, m.colour_map);
  XInstallColormap(m.x, m.colour_map);
  m.gc = XCreateGC(m.x, m.window, 0, nullptr);
  m.stamps.assign(kColours, 0);
  m.cells.assign(kColours, 0);
  m.colours_stored = false;
  return true;
}

// The DAC into the colour map's cells when it changed; the colours it
// holds are their cells' from then on.
void StoreColours() {
  ColourMapped& m = g_mapped;
  if (m.colours_stored && m.dac_generation == pc::g_adapter.dac_generation) return;
  XColor colours[256];
  ++m.stamp;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = pc::g_adapter.dac[i];
    colours[i].pixel = static_cast<unsigned long>(i);
    colours[i].red = static_cast<unsigned short>(entry[0] * 65535 / 63);
    colours[i].green = static_cast<unsigned short>(entry[1] * 65535 / 63);
    colours[i].blue = static_cast<unsigned short>(entry[2] * 65535 / 63);
    colours[i].flags = DoRed | DoGreen | DoBlue;
    const int colour = entry[0] << 12 | entry[1] << 6 | entry[2];
    m.stamps[colour] = m.stamp;
    m.cells[colour] = static_cast<uint8_t>(i);
  }
  XStoreColors(m.x, m.colour_map, colours, 256);
  m.dac_generation = pc::g_adapter.dac_generation;
  m.colours_stored = true;
}

// The cell of colour `colour`: the DAC's entry of that colour, or for a
// colour the DAC does not hold (the views' greys and orange), the nearest.
uint8_t CellOf(int colour) {
  ColourMapped& m = g_mapped;
  if (m.stamps[colour] == m.stamp) return m.cells[colour];
  const int r = colour >> 12, g = colour >> 6 & 0x3F, b = colour & 0x3F;
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = pc::g_adapter.dac[i];
    const int dr = entry[0] - r, dg = entry[1] - g, db = entry[2] - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  m.stamps[colour] = m.stamp;
  m.cells[colour] = static_cast<uint8_t>(best);
  return m.cells[colour];
}

SDL_Surface* ColourMappedPixels(SDL_Window* window) {
  ColourMapped& m = g_mapped;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (width <= 0 || height <= 0 || !TakeColourMap(window)) return nullptr;
  const bool resized = !g_copy || g_copy->w != width || g_copy->h != height;
  SDL_Surface* copy = CopyOfSize(width, height);
  if (copy && (resized || !m.image)) {
    ForgetImage();
    m.dots.assign(static_cast<size_t>(width) * height, 0);
    XWindowAttributes attributes;
    XGetWindowAttributes(m.x, m.window, &attributes);
    m.image = XCreateImage(m.x, attributes.visual, 8, ZPixmap, 0, m.dots.data(), static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 8, width);
  }
  return m.image ? copy : nullptr;
}

// Where only the DAC changed, its colours are still their cells': the
// colour map alone shows the change, as on the VGA, and no dot is sent.
// The whole window (exposed, resized) is sent whatever it holds.
void ShowColourMapped(const SDL_Rect* rects, int count) {
  ColourMapped& m = g_mapped;
  if (!g_copy || !m.image) return;
  const SDL_Rect whole = {0, 0, g_copy->w, g_copy->h};
  const bool all = count == 0;
  if (all) {
    rects = &whole;
    count = 1;
  }
  StoreColours();
  const int stride_pixels = g_copy->pitch / 4;
  for (int i = 0; i < count; ++i) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&rects[i], &whole, &r)) continue;
    int first = all ? r.y : -1, last = all ? r.y + r.h - 1 : -1;
    for (int y = r.y; y < r.y + r.h; ++y) {
      const uint32_t* from = static_cast<const uint32_t*>(g_copy->pixels) + static_cast<long>(y) * stride_pixels;
      char* to = m.dots.data() + static_cast<size_t>(y) * g_copy->w;
      bool changed = false;
      for (int x = r.x; x < r.x + r.w; ++x) {
        const char cell = static_cast<char>(CellOf(ColourOf(from[x])));
        changed = changed || to[x] != cell;
        to[x] = cell;
      }
      if (changed && first < 0) first = y;
      if (changed) last = y;
    }
    if (first < 0) continue;
    XPutImage(m.x, m.window, m.gc, m.image, r.x, first, r.x, first, static_cast<unsigned>(r.w),
              static_cast<unsigned>(last - first + 1));
  }
  XFlush(m.x);
}

void ForgetColourMapped() {
  ColourMapped& m = g_mapped;
  ForgetImage();
  if (m.x && !ConnectionLost() && !WindowDestroyed()) {
    XFreeGC(m.x, m.gc);
    XFreeColormap(m.x, m.colour_map);
  }
  m.x = nullptr;
  m.gc = nullptr;
}
#endif

}  // namespace

bool DisplayPixelsUsable(std::string& why) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return true;  // the window finds out
  const uint32_t format = mode.format;
  if (format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(format) && !SDL_ISPIXELFORMAT_FOURCC(format)) {
    return true;
  }
#ifdef PALETTE_DEMO_COLOUR_MAPPED
  g_mapped.display = ColourMappedServer();
  if (g_mapped.display) return true;
#endif
  why = std::string("the display's pixels are of no kind the window can draw in (") + SDL_GetPixelFormatName(format) +
        ")";
  return false;
}

SDL_Surface* WindowPixels(SDL_Window* window) {
#ifdef PALETTE_DEMO_COLOUR_MAPPED
  if (g_mapped.display) return ColourMappedPixels(window);
#endif
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || surface->format->BytesPerPixel == 4) {
    ForgetWindowPixels();
    return surface;
  }
  return CopyOfSize(surface->w, surface->h);
}

void ShowWindowPixels(SDL_Window* window, const SDL_Rect* rects, int count) {
#ifdef PALETTE_DEMO_COLOUR_MAPPED
  if (g_mapped.display) {
    ShowColourMapped(rects, count);
    return;
  }
#endif
  SDL_Surface* surface = g_copy ? SDL_GetWindowSurface(window) : nullptr;
  if (surface && surface->w == g_copy->w && surface->h == g_copy->h) {
    if (count == 0) {
      SDL_BlitSurface(g_copy, nullptr, surface, nullptr);
    } else {
      for (int i = 0; i < count; ++i) {
        SDL_Rect source = rects[i], target = rects[i];
        SDL_BlitSurface(g_copy, &source, surface, &target);
      }
    }
  }
  if (count == 0) {
    SDL_UpdateWindowSurface(window);
  } else {
    SDL_UpdateWindowSurfaceRects(window, rects, count);
  }
}

void ForgetWindowPixels() {
#ifdef PALETTE_DEMO_COLOUR_MAPPED
  ForgetColourMapped();
#endif
  ForgetCopy();
}

}  // namespace host
