// The window's Alt+Enter: full screen through the window manager, or by hand
// where none runs.
#pragma once

#include <SDL.h>

namespace host {

// Toggles full screen for `window`. On an X server where no window manager
// runs, the window itself covers the screen and goes back where it was.
void ToggleFullScreen(SDL_Window* window);
// The window closed: a new one starts in a window.
void ForgetFullScreen();

}  // namespace host
