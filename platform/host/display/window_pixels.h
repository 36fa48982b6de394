// The pixels the window is drawn in, 32-bit whatever the display's are.
// Where the window system's own are 32-bit they are the window's surface
// itself; otherwise (a 16-bit desktop, as VNC and other remote desktops
// still give, or 24-bit packed) a 32-bit surface of the window's size,
// whose rectangles SDL converts into the window's as they are shown.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

// Whether the display's pixels are of a kind the window can be shown in;
// false with `why` in one line where they are not (an 8-bit X server's
// colour map: SDL draws in none). Known before any window opens.
bool DisplayPixelsUsable(std::string& why);
// The 32-bit surface to draw `window`'s pixels in; null where the window
// has none.
SDL_Surface* WindowPixels(SDL_Window* window);
// Puts `count` rectangles of what was drawn on the screen, or all of it
// where `count` is 0.
void ShowWindowPixels(SDL_Window* window, const SDL_Rect* rects, int count);
// The window closed.
void ForgetWindowPixels();

}  // namespace host
