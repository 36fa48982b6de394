// --record: every frame of the graphics part written to an animation.
#pragma once

#include <stdint.h>

#include <string>

namespace host {

// Checks the file name and that the file can be written, before the program
// starts; false with `error` set if not. Only frames `first_frame` to
// `last_frame` (-1: no end) of the graphics part are recorded.
bool RecorderOpen(const std::string& path, int64_t first_frame, int64_t last_frame, std::string& error);
// Completes the file; called on every way out.
void RecorderClose();

}  // namespace host
