// What the program did to the emulated PC in each frame, counted where the
// machine sees it: at the DAC's and Input Status 1's ports, at the stores
// into the screen's memory and at the video BIOS's entry. A frame runs from
// one retrace to the next (clock.h); the clock closes each frame's counts as
// it ends the frame, before the frame-end hooks. Every frame of the run is
// kept, compactly (24 bytes a frame: a run left cycling for an hour keeps
// 6 MB), so that the timeline shows the whole run.
#pragma once

#include <stdint.h>

namespace pc {

struct FrameActivity {
  int64_t frame;              // which frame these are; -1 for none
  uint32_t memory_stores;     // bytes stored into the frame buffer or the text window
  uint32_t entries_written;   // DAC entries completed by a write of their blue through 3C9h
  uint32_t entries_changed;   // of those, entries that now hold another colour than before
  uint32_t entries_read;      // DAC entries completed by a read of their blue through 3C9h
  uint32_t write_index_outs;  // writes of 3C8h
  uint32_t data_outs;         // writes of 3C9h
  uint32_t read_index_outs;   // writes of 3C7h
  uint32_t data_ins;          // reads of 3C9h
  uint32_t status_ins;        // reads of Input Status 1 (3DAh)
  uint32_t bios_calls;        // int 10h: the program's, and DOS's for the console
};

// The frame in progress; the adapter, the memory windows and the BIOS add
// to it (plain increments: they are on every access).
extern FrameActivity g_activity;

// Nothing counted, no frame kept (power-on).
void ActivityReset();
// The frame in progress counts from 0 again, what is kept stays (a run
// started again from power-on to reach one of its frames).
void ActivityRestartFrame();
// The clock ends `frame`: its counts are kept (in place of what was kept of
// it, when the run went back), and the next frame's start at 0. Counts of
// more than 65,535 in a frame are kept as 65,535, but for the pixels.
void ActivityEndFrame(int64_t frame);
// The run goes on otherwise from `frame` on: what was kept of it and later
// frames is dropped.
void ActivityForgetFrom(int64_t frame);
// The frames kept: 0 to ActivityFrameCount() - 1 (those that ended).
int64_t ActivityFrameCount();
// The counts of `frame`, null for a frame not kept. The pointer holds until
// the next call.
const FrameActivity* ActivityOf(int64_t frame);

// Which kinds of work a frame did (pixels, a whole picture of them, palette
// writes, palette reads, BIOS calls), as bits: the stage of the run, which
// changes when the program goes on to its next part, not with each frame's
// numbers.
int ActivityStageBits(const FrameActivity& activity);
// The stage of a kept frame; -1 for a frame not kept.
int ActivityStageOf(int64_t frame);

}  // namespace pc
