// --record: every frame of the graphics part written to an animation.
#pragma once

#include <string>

namespace host {

// Checks the file name and that the file can be written, before the program
// starts; false with `error` set if not.
bool RecorderOpen(const std::string& path, std::string& error);
// Completes the file; called on every way out.
void RecorderClose();

}  // namespace host
