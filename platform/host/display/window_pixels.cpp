// The window's 32-bit pixels, and the copy that stands in for the window's
// surface where the display's pixels are not 32-bit.
#include "platform/host/display/window_pixels.h"

namespace host {

namespace {

SDL_Surface* g_copy = nullptr;  // 32-bit, where the window's surface is not

}  // namespace

bool DisplayPixelsUsable(std::string& why) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return true;  // the window finds out
  const uint32_t format = mode.format;
  if (format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(format) && !SDL_ISPIXELFORMAT_FOURCC(format)) {
    return true;
  }
  why = std::string("the display's pixels are of no kind SDL draws in (") + SDL_GetPixelFormatName(format) +
        "), as on an X server of 8 bits a pixel or fewer";
  return false;
}

SDL_Surface* WindowPixels(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || surface->format->BytesPerPixel == 4) {
    ForgetWindowPixels();
    return surface;
  }
  if (g_copy && (g_copy->w != surface->w || g_copy->h != surface->h)) ForgetWindowPixels();
  if (!g_copy) g_copy = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
  return g_copy;
}

void ShowWindowPixels(SDL_Window* window, const SDL_Rect* rects, int count) {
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
  if (g_copy) SDL_FreeSurface(g_copy);
  g_copy = nullptr;
}

}  // namespace host
