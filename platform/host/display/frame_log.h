// The frame log that the benchmarks read. With PALETTE_DEMO_TIMING=FILE in the
// environment, the displays log when each frame was due, when its end was
// seen and when it was shown, and FILE gets one line per frame at exit:
//   FRAME DUE_NS ENDED_NS SHOWN_NS BYTES
// (host steady-clock nanoseconds; SHOWN_NS is -1 for a frame not shown,
// BYTES what the terminal was sent for it).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace bench {

// Reads the environment; when the log is wanted, hooks itself to the clock's
// frame ends and the display's shown frames (start it before the display,
// so that it sees a frame end before the display shows it) and returns true.
bool FrameLogStart();
// Writes the file.
void FrameLogFinish();

}  // namespace bench
