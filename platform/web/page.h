// The emulated PC's front in a web page: the browser's clock and animation
// frames for time, the page's key events for the keyboard, a canvas for the
// monitor with the palette view beside it, and the text screen's rows also
// as the page's text. Blocking waits return to the browser through Asyncify,
// so the page stays live and nothing spins while the machine waits.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/common/options.h"

namespace web {

// Sets the machine's hooks (time, keyboard, mode sets, the end of a run)
// before power-on.
void PageStart();

// Shows the frames on the canvas as they end, and hands the page the PNG of
// each frame asked for.
void PageWatchFrames(std::vector<common::SnapshotRequest> snapshots);

// The frame the monitor shows now.
int64_t PageFrameOnMonitor();

// The page says why it will not run, as text; and the help text.
void PageRefuse(const char* error);
void PageShowUsage(const char* text);

// Ends the run: the page shows `status` (and `message`, if any) and offers to
// run again. The program stops here for good.
[[noreturn]] void PageEnd(int status, const char* message);

}  // namespace web
