// The window's dirty-row drawing. SDL has no indexed pixels, so each frame
// goes through a 256-entry lookup of the DAC, made again only when the DAC
// changed. The picture is kept scaled as indices (IndexScaler), scaled again
// only where its pixels changed: a frame where only the DAC did is one
// lookup per dot. A picture that did not change is not drawn again, and of
// one that did only the rows that changed (a blink of the cursor is two
// lines of one cell).
#include "platform/host/display/window_picture.h"

#include "platform/common/dac_lookup.h"
#include "platform/common/rect.h"
#include "platform/common/scaler.h"
#include "platform/host/display/fit.h"
#include "platform/host/display/index_scaler.h"
#include "platform/host/display/window_pixels.h"
#include "platform/host/display/window_side_views.h"
#include "platform/pc/adapter.h"
#include "platform/pc/monitor.h"
#include "platform/pc/text_screen.h"

namespace host {

namespace {

struct PictureState {
  IndexScaler scaler;
  Rect fit = {0, 0, 0, 0};  // where the picture goes in the window
  uint32_t format = 0;      // of the window surface the lookup is made for
  uint32_t lookup[256];
  uint32_t lookup_generation = 0;
  uint8_t lookup_mask = 0;
  bool lookup_valid = false;
  pc::MonitorPicture picture;   // what the window shows
  pc::MonitorPicture rendered;  // the frame to show, compared with it
  pc::MonitorStamp shown = {};
  bool whole = true;  // the whole window needs drawing whatever the adapter did
};

PictureState g_picture;

bool SameColours(const SDL_PixelFormat* format) {
  const PictureState& p = g_picture;
  return p.lookup_valid && p.format == format->format && p.lookup_generation == pc::g_adapter.dac_generation &&
         p.lookup_mask == pc::g_adapter.pel_mask;
}

// The DAC as the window surface's pixels, made again only when it changed.
void UpdateLookup(const SDL_PixelFormat* format) {
  PictureState& p = g_picture;
  if (SameColours(format)) return;
  common::DacLookup(
      pc::g_adapter.dac, pc::g_adapter.pel_mask, [format](pc::Rgb c) { return SDL_MapRGB(format, c.r, c.g, c.b); },
      p.lookup);
  p.format = format->format;
  p.lookup_generation = pc::g_adapter.dac_generation;
  p.lookup_mask = pc::g_adapter.pel_mask;
  p.lookup_valid = true;
}

}  // namespace

// One pass over the pixels the window shows, and no texture upload or second
// copy. Where only the picture's pixels changed, only the rows that show them.
void DrawPicture(SDL_Window* window, int64_t frame) {
  PictureState& p = g_picture;
  SDL_Surface* surface = WindowPixels(window);
  if (!surface) return;
  const pc::MonitorStamp stamp = pc::MonitorStampOf(frame);
  const int view_width = SideViewsWidth(surface);
  const Rect fit = FitFourThree(surface->w - view_width, surface->h);
  const bool same_colours = SameColours(surface->format);
  const bool same_fit =
      !p.whole && fit.x == p.fit.x && fit.y == p.fit.y && fit.width == p.fit.width && fit.height == p.fit.height;
  int first = 0, last = 0;
  if (same_fit && same_colours && stamp.mode == 0x03 && stamp.mode == p.shown.mode &&
      stamp.memory_generation == p.shown.memory_generation && !pc::TextHasBlinkingCells(pc::g_adapter.text)) {
    // Only the blink phase moved on: only the cursor's cell can differ.
    const int row = pc::g_adapter.text.cursor_row;
    pc::RenderTextScreen(pc::g_adapter.text, frame, p.picture.pixels.data(), row, row);
    first = row * pc::kCellHeight;
    last = first + pc::kCellHeight - 1;
    p.scaler.Map(p.picture.pixels.data(), first, last);
  } else if (same_fit && stamp.mode != 0x03 && stamp.mode == p.shown.mode &&
             stamp.memory_generation == p.shown.memory_generation) {
    // Graphics whose memory was not written: only the colours can differ.
    if (same_colours) {
      p.shown = stamp;
      return;
    }
    last = p.picture.height - 1;
  } else {
    pc::MonitorPicture& rendered = p.rendered;
    pc::MonitorRender(frame, rendered);
    const bool same_size = rendered.width == p.picture.width && rendered.height == p.picture.height;
    last = rendered.height - 1;
    // Only the rows whose pixels changed are scaled again.
    bool changed = !(same_fit && same_size) || common::ChangedRows(p.picture.pixels.data(), rendered.pixels.data(),
                                                                   rendered.width, rendered.height, first, last);
    if (!changed && same_colours) {
      p.shown = stamp;
      return;
    }
    p.picture.pixels.swap(rendered.pixels);
    p.picture.width = rendered.width;
    p.picture.height = rendered.height;
    if (!same_fit || !same_size) {
      // A new place or size: the bars are cleared and every row drawn.
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      p.fit = fit;
      if (fit.width > 0 && fit.height > 0) p.scaler.SetSize(fit.width, fit.height, p.picture.width, p.picture.height);
      first = 0;
      last = p.picture.height - 1;
      p.whole = true;
    }
    if (changed && fit.width > 0 && fit.height > 0) p.scaler.Map(p.picture.pixels.data(), first, last);
    if (!same_colours) {
      first = 0;
      last = p.picture.height - 1;
    }
  }
  SDL_Rect band = {0, 0, surface->w, surface->h};
  if (fit.width > 0 && fit.height > 0) {
    UpdateLookup(surface->format);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const int stride_pixels = surface->pitch / 4;
    uint32_t* origin = static_cast<uint32_t*>(surface->pixels) + fit.y * stride_pixels + fit.x;
    int rows = 0;
    const int top = p.scaler.Draw(p.lookup, origin, stride_pixels, first, last, rows);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    band = {fit.x, fit.y + top, fit.width, rows};
  }
  const bool view_changed = view_width > 0 && (p.whole || PaletteViewStale());
  if (view_changed) DrawPaletteBeside(surface);
  if (p.whole) {
    ShowWindowPixels(window, nullptr, 0);
  } else {
    const SDL_Rect rects[2] = {band, {surface->w - view_width, 0, view_width, surface->h}};
    ShowWindowPixels(window, rects, view_changed ? 2 : 1);
  }
  p.shown = stamp;
  p.whole = false;
}

bool PictureChanged(int64_t frame) { return g_picture.whole || g_picture.shown != pc::MonitorStampOf(frame); }

void DrawWholeWindow() { g_picture.whole = true; }

bool WholeWindowPending() { return g_picture.whole; }

void ForgetPicture() {
  g_picture.fit = Rect{0, 0, 0, 0};
  ForgetWindowPixels();
}

}  // namespace host
