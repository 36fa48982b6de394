// --record: every frame of the graphics part, or of a range of frames,
// written to an animation.
#pragma once

#include <stdint.h>

#include <string>

namespace host {

// Checks the file name and that the file can be written, before the program
// starts; false with `error` set if not. Only frames `first_frame` to
// `last_frame` (-1: no end) are recorded: those of the graphics part, or
// with `any_screen` every one of them, text screens too.
bool RecorderOpen(const std::string& path, bool any_screen, int64_t first_frame, int64_t last_frame,
                  std::string& error);
// Completes the file; called on every way out.
void RecorderClose();

}  // namespace host
