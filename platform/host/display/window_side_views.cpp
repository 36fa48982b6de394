// The layout of the window's palette and activity views, and their drawing
// into the window's surface.
#include "platform/host/display/window_side_views.h"

#include "platform/common/activity_view.h"
#include "platform/common/dac_lookup.h"
#include "platform/common/palette_view.h"
#include "platform/host/display/window_pixels.h"
#include "platform/pc/activity.h"
#include "platform/pc/adapter.h"

namespace host {

namespace {

// Lays out a column at the right edge of the window's surface and draws two views in it, the
// palette above and the frame's activity below. Both drawing paths take their sizes from
// SideViewsWidth and ActivityHeight, so the two areas meet without overlapping. Each view
// remembers what it last drew, a DAC generation or a frame number, to tell when it is out of date.
// Drawing the palette forgets the activity's frame, so the palette goes first and the activity
// after it.
constexpr int kActivityMargin = 8;
constexpr int kActivityHeight = common::kActivityPanelHeight + 2 * kActivityMargin;

bool g_shown = false;                // F12: the views beside the picture
uint32_t g_view_dac_generation = 0;  // of the DAC the palette view shows
int64_t g_activity_frame = -1;       // whose activity the view shows

int ActivityHeight(const SDL_Surface* surface) {
  // The palette keeps at least half the height: a surface 200 high gives the activity no more than
  // 100.
  return surface->h / 2 < kActivityHeight ? surface->h / 2 : kActivityHeight;
}

// The frame's activity under the palette view; true if it was drawn.
bool DrawActivityBeside(SDL_Surface* surface, int64_t frame) {
  const int view_width = SideViewsWidth(surface), height = ActivityHeight(surface);
  const int left = surface->w - view_width + kActivityMargin, top = surface->h - height;
  // A hidden column has width 0 and stops here too, before any pixel is touched.
  if (view_width <= kActivityMargin || g_activity_frame == frame) return false;
  const SDL_PixelFormat* f = surface->format;
  const common::ActivityColours colours = {SDL_MapRGB(f, 0, 0, 0),          SDL_MapRGB(f, 0xC0, 0xC0, 0xC0),
                                           SDL_MapRGB(f, 0x40, 0x40, 0x40), SDL_MapRGB(f, 0xFF, 0xB0, 0x30),
                                           SDL_MapRGB(f, 0x30, 0x70, 0x90), SDL_MapRGB(f, 0x40, 0xD0, 0xFF),
                                           SDL_MapRGB(f, 0xFF, 0x50, 0xD0)};
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  // The pitch is in bytes and may include padding, so rows are stepped by it and not by the
  // surface's width.
  const int stride_pixels = surface->pitch / 4;
  uint32_t* origin = static_cast<uint32_t*>(surface->pixels) + static_cast<long>(top) * stride_pixels + left;
  common::DrawActivityPanel(pc::ActivityOf(frame), frame, colours, origin, view_width - 2 * kActivityMargin,
                            height - kActivityMargin, stride_pixels);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  g_activity_frame = frame;
  return true;
}

}  // namespace

bool SideViewsShown() { return g_shown; }

// Only flips the flag; nothing is drawn or erased here, and the remembered frame and generation
// stay as they were.
void ToggleSideViews() { g_shown = !g_shown; }

int SideViewsWidth(const SDL_Surface* surface) {
  if (!g_shown) return 0;
  // The smaller of the height and a third of the width: 1280x800 gives 426, 1920x480 gives 480.
  return surface->h < surface->w / 3 ? surface->h : surface->w / 3;
}

bool PaletteViewStale() { return g_view_dac_generation != pc::g_adapter.dac_generation; }

void DrawPaletteBeside(SDL_Surface* surface) {
  const int view_width = SideViewsWidth(surface);
  uint32_t colours[256];
  // The DAC's own entries: the PEL mask applies to dots, not to the view.
  common::DacLookup(
      pc::g_adapter.dac, 0xFF, [surface](pc::Rgb c) { return SDL_MapRGB(surface->format, c.r, c.g, c.b); }, colours);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int stride_pixels = surface->pitch / 4;
  uint32_t* origin = static_cast<uint32_t*>(surface->pixels) + (surface->w - view_width);
  common::DrawPaletteView(colours, -1, SDL_MapRGB(surface->format, 0, 0, 0), 0, origin, view_width,
                          surface->h - ActivityHeight(surface), stride_pixels);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  g_view_dac_generation = pc::g_adapter.dac_generation;
  // No longer counts any frame as shown, so even the same frame's activity is drawn again.
  g_activity_frame = -1;
}

bool ShowActivityBeside(SDL_Window* window, int64_t frame) {
  SDL_Surface* surface = WindowPixels(window);
  if (!surface || !DrawActivityBeside(surface, frame)) return false;
  const int height = ActivityHeight(surface), view_width = SideViewsWidth(surface);
  // Covers the column's full width, margins included, though the panel is drawn inside them.
  const SDL_Rect rect = {surface->w - view_width, surface->h - height, view_width, height};
  ShowWindowPixels(window, &rect, 1);
  return true;
}

}  // namespace host
