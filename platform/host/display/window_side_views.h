// The window's F12 views and where they go: the palette view and the frame's
// activity in one column at the right of the window, at most a third of its
// width, the palette's grid above and the activity at the bottom.
#pragma once

#include <SDL.h>
#include <stdint.h>

namespace host {

bool SideViewsShown();
void ToggleSideViews();
// The column's width in `surface`; 0 while the views are hidden.
int SideViewsWidth(const SDL_Surface* surface);
// Whether the palette view shows other colours than the DAC holds now.
bool PaletteViewStale();
// Draws the palette view in the column from the DAC as it is now; the
// activity under it is drawn again at its next show.
void DrawPaletteBeside(SDL_Surface* surface);
// Draws the activity of frame `frame` under the palette view and puts it in
// `window`, unless the view shows that frame's already; true if it did.
bool ShowActivityBeside(SDL_Window* window, int64_t frame);

}  // namespace host
