// The window system's connection, and the two ways it goes away under the
// window: the X server lost (Xlib's I/O error handler), and the window
// destroyed by another client (Xlib's error handler and the window's
// DestroyNotify), both set through the Xlib that SDL's x11 driver loaded.
#include "platform/host/display/window_connection.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include "platform/host/process/exit.h"

namespace host {

namespace {

bool g_lost = false;
bool g_destroyed = false;

// The X server gone (killed, or its connection cut): Xlib calls this from
// whatever call found out, and ends the process if it returns. The way out
// instead: the recording completed, the terminal given back, one line.
int DisplayLost(void*) {
  g_lost = true;
  HostExit(kExitDisplayLost, "--display=window: the display was lost");
}

#if defined(SDL_VIDEO_DRIVER_X11)
using ErrorHandler = int (*)(Display*, XErrorEvent*);

Window g_window = 0;
ErrorHandler g_previous_handler = nullptr;

// A request on the window after another client destroyed it (SDL's drawing,
// its input grabs): Xlib's default handler would print the error and exit
// with the terminal still raw. The window's end is noted instead, and no
// request on it reaches Xlib again; the run ends at the next look at the
// events. Other errors go where they went.
int WindowError(Display* display, XErrorEvent* error) {
  if (g_window && error->resourceid == g_window && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    g_destroyed = true;
    return 0;
  }
  return g_previous_handler ? g_previous_handler(display, error) : 0;
}

// The window's DestroyNotify, for a window destroyed while nothing is
// drawn in it.
int WatchDestruction(void*, SDL_Event* event) {
  if (event->type == SDL_SYSWMEVENT && event->syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == g_window) g_destroyed = true;
  }
  return 1;
}
#endif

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

// Xlib is in the process where SDL's x11 driver runs; its handlers are set
// through it, without linking it.
void WatchTheConnection(SDL_Window* window) {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  const auto set_handler = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetIOErrorHandler"));
  if (set_handler) set_handler(DisplayLost);
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const auto set_error_handler =
      reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
  if (set_error_handler && window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    g_window = info.info.x11.window;
    g_previous_handler = set_error_handler(WindowError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(WatchDestruction, nullptr);
  }
#else
  (void)window;
#endif
  dlclose(xlib);
}

bool ConnectionLost() { return g_lost; }

bool WindowDestroyed() { return g_destroyed; }

}  // namespace host
