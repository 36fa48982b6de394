// The window system's connection, and the lost X connection: Xlib's I/O
// error handler, set through the Xlib that SDL's x11 driver loaded.
#include "platform/host/display/window_connection.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include "platform/host/process/exit.h"

namespace host {

namespace {

bool g_lost = false;

// The X server gone (killed, or its connection cut): Xlib calls this from
// whatever call found out, and ends the process if it returns. The way out
// instead: the recording completed, the terminal given back, one line.
int DisplayLost(void*) {
  g_lost = true;
  HostExit(kExitDisplayLost, "--display=window: the display was lost");
}

}  // namespace

int ConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    return ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
  return -1;
}

// Xlib is in the process where SDL's x11 driver runs; its handler is set
// through it, without linking it.
void WatchTheConnection() {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  const auto set_handler = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetIOErrorHandler"));
  if (set_handler) set_handler(DisplayLost);
  dlclose(xlib);
}

bool ConnectionLost() { return g_lost; }

}  // namespace host
