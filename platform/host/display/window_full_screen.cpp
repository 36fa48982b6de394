// Full screen for the window, by hand where no window manager runs: a request
// for full screen would then reach no one, while SDL would size the window's
// pixels for the whole screen all the same.
#include "platform/host/display/window_full_screen.h"

#include <SDL_syswm.h>

namespace host {

namespace {

bool g_covering = false;             // full screen made by covering the screen
SDL_Rect g_windowed = {0, 0, 0, 0};  // where the window was before it covered the screen

// Whether `window` is on an X server where no window manager runs (none has
// named itself on the root window, as window managers do).
bool BareXServer(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(PALETTE_DEMO_HAVE_XLIB)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data) == Success &&
                     type != None && count > 0;
  if (data) XFree(data);
  return !named;
#else
  (void)window;
  return false;
#endif
}

}  // namespace

void ToggleFullScreen(SDL_Window* window) {
  if (g_covering || BareXServer(window)) {
    // Nothing would act on the request: the window covers the screen itself,
    // and goes back where it was.
    if (!g_covering) {
      SDL_GetWindowPosition(window, &g_windowed.x, &g_windowed.y);
      SDL_GetWindowSize(window, &g_windowed.w, &g_windowed.h);
      SDL_Rect screen;
      if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen) != 0) return;
      SDL_SetWindowPosition(window, screen.x, screen.y);
      SDL_SetWindowSize(window, screen.w, screen.h);
    } else {
      SDL_SetWindowSize(window, g_windowed.w, g_windowed.h);
      SDL_SetWindowPosition(window, g_windowed.x, g_windowed.y);
    }
    g_covering = !g_covering;
  } else {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
}

void ForgetFullScreen() { g_covering = false; }

}  // namespace host
