// The steps of a paused run, for the window and the page: a frame on or
// back, or a stage on or back (activity_view.h's stages), each from the
// frame a step before it asked for, so that steps pressed in a row each count.
#pragma once

#include <stdint.h>

namespace common {

enum class RunStep { kFrameForward, kFrameBack, kStageForward, kStageBack };

// Asks the paused run (platform/pc/run.h) to go where `step` leads; nothing
// where it leads nowhere (back from frame 0).
void RequestRunStep(RunStep step);

}  // namespace common
