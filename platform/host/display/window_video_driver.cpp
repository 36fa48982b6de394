// Choosing SDL's video driver for the window. SDL would try the ones that
// show nothing, and window systems no variable points to, which can print
// to standard error; here only the drivers that could show a window are
// tried, in SDL's order.
#include "platform/host/display/window_video_driver.h"

#include <SDL.h>
#include <stdlib.h>
#include <string.h>

namespace host {

namespace {

bool g_video = false;  // SDL's video subsystem is up

bool Named(const char* variable) {
  const char* value = getenv(variable);
  return value && *value;
}

// Whether SDL's video driver `name` could show a window here: not the ones
// that show nothing, and not a window system that no variable points to
// (trying it anyway can print to standard error).
bool Candidate(const char* name) {
  if (strcmp(name, "dummy") == 0 || strcmp(name, "offscreen") == 0 || strcmp(name, "evdev") == 0) return false;
  if (strcmp(name, "x11") == 0) return Named("DISPLAY");
  if (strcmp(name, "wayland") == 0) return Named("WAYLAND_DISPLAY");
  return true;
}

}  // namespace

bool StartVideo(std::string& why) {
  if (g_video) return true;
  // Signals stay the program's: Ctrl+C in a terminal is a key here.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window system's own framebuffer (shared memory on X11): a renderer
  // behind the surface would only add a texture upload and, without a GPU,
  // a software rasteriser.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (Named("SDL_VIDEODRIVER")) {
    // The user's choice, whatever it is.
    g_video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!g_video) why = SDL_GetError();
    return g_video;
  }
  why.clear();
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!name || !Candidate(name)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      g_video = true;
      return true;
    }
    why += std::string(why.empty() ? "" : "; ") + name + ": " + SDL_GetError();
  }
  if (why.empty()) why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  return false;
}

bool VideoStarted() { return g_video; }

void StopVideo() {
  if (g_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_video = false;
  SDL_Quit();
}

}  // namespace host
