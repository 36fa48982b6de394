// The picture in the window: the monitor's frame drawn straight into the
// window's surface, only the rows that changed, through the DAC's lookup.
#pragma once

#include <SDL.h>
#include <stdint.h>

namespace host {

// Draws frame `frame` into `window`'s surface, beside the F12 views when
// they are shown.
void DrawPicture(SDL_Window* window, int64_t frame);
// Whether frame `frame` would show other than the window does.
bool PictureChanged(int64_t frame);
// The whole window is drawn at the next draw, whatever the adapter did (the
// window was exposed or resized, a new mode, full screen, F12).
void DrawWholeWindow();
bool WholeWindowPending();
// The window closed: the next one is drawn from nothing.
void ForgetPicture();

}  // namespace host
