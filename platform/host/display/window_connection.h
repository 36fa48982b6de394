// The window system's connection: the descriptor the window waits on for
// events, and the way out when the X server or the window goes away.
#pragma once

#include <SDL.h>

namespace host {

// The connection of `window`, which becomes readable when events come; -1
// where it is not known.
int ConnectionFd(SDL_Window* window);
// Has Xlib end the run as a lost display (exit status, one line, the
// recording completed) when the X server goes away, and notes `window`'s
// destruction by another client instead of letting Xlib end the process.
void WatchTheConnection(SDL_Window* window);
// Whether the connection broke: nothing more is asked of the window system.
bool ConnectionLost();
// Whether another client destroyed the window: the user closed it, and
// nothing more is asked of the window system.
bool WindowDestroyed();

}  // namespace host
