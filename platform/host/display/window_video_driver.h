// Choosing SDL's video driver for the window: the user's SDL_VIDEODRIVER
// whatever it is, otherwise the first of SDL's drivers that could show a
// window here.
#pragma once

#include <string>

namespace host {

// Starts SDL's video subsystem, once; false with `why` saying what each
// driver tried answered.
bool StartVideo(std::string& why);
bool VideoStarted();
// Gives the subsystem and SDL back.
void StopVideo();

}  // namespace host
