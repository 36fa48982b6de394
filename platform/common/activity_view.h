// A frame's activity beside the palette view: what the program did to the
// emulated PC in the frame on the screen (platform/pc/activity.h), as rows of
// counts, as a sentence a visitor reads, and as a strip chart of the last
// frames. It does no I/O; the web page and the window both show it.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/pc/activity.h"

namespace common {

// One count with what it counts.
struct ActivityRow {
  const char* label;
  uint32_t value;
};
constexpr int kActivityRowCount = 10;
// The frame's counts in the order the views list them: the work in words
// (pixels, entries written, with new colours, read, BIOS calls), then the
// port accesses that did it.
void ActivityRows(const pc::FrameActivity& activity, ActivityRow rows[kActivityRowCount]);

// What the frame did, in one sentence: "This frame drew 0 pixels and wrote
// all 256 palette entries, 200 of them with new colours." `palette_black`:
// every DAC entry is black as the frame ends.
std::string DescribeActivity(const pc::FrameActivity& activity, bool palette_black);

// Which kinds of work the frame did (pixels, a whole picture of them,
// palette writes, palette reads, BIOS calls), as bits: it changes when the stage does, not with each
// frame's numbers, so that a screen reader is told only then.
int ActivityStage(const pc::FrameActivity& activity);

// Among the frames the machine keeps, where the stage changes next after
// `frame` (direction > 0: the first frame of the next stage) or last before
// it (direction < 0: the first frame of this stage, or of the one before when
// `frame` is that first frame); -1 for none.
int64_t StageChange(int64_t frame, int direction);

struct ActivityColours {
  uint32_t background, text, axis, pixels, written, changed, read;
};

// The frames the strip chart shows.
constexpr int kStripFrames = 256;

// The strip chart of the kStripFrames frames up to `last_frame`, one column each, the newest at the right: above, the pixels drawn
// (a bar on a log scale, 1 to the 64,000 of a whole picture); below, the DAC
// entries written (a bar, 0 to 256, its part with new colours in `changed`)
// and the entries read (a mark at their height). Frames not kept are
// background, kept ones have a line in `axis` at each zero. A strip wider than the frames kept shows each frame in as
// many whole columns as fit.
void DrawActivityStrip(int64_t last_frame, const ActivityColours& colours, uint32_t* pixels, int width, int height,
                       int pitch_pixels);

// A stage in a word, for the timeline: "text", "fan", "cycling", "noise",
// "fade", "wait" ...
const char* StageName(int stage);

// The timeline of the whole run: every frame the machine keeps, squeezed or
// stretched into `width` columns, the pixels drawn above (log scale, the most
// of the column's frames) and the DAC entries written below; each change of
// stage a tick, labelled with its stage where there is room (a row of text
// at the top); the frame `shown` a line in `text` across it.
constexpr int kTimelineHeight = 16 + 36;
void DrawRunTimeline(int64_t shown, const ActivityColours& colours, uint32_t* pixels, int width, int height,
                     int pitch_pixels);

// The window's view: the frame's number and its rows as text in the 8x16
// font of the text screen, under them the strip and a line naming its
// colours, then the run's timeline, in a `width` x `height` area, clipped to
// it. `activity` null draws the rows without values.
constexpr int kActivityTextHeight = 16 * (kActivityRowCount + 1);
constexpr int kActivityPanelHeight = kActivityTextHeight + 8 + 64 + 4 + 16 + 8 + kTimelineHeight;
void DrawActivityPanel(const pc::FrameActivity* activity, int64_t last_frame, const ActivityColours& colours,
                       uint32_t* pixels, int width, int height, int pitch_pixels);

}  // namespace common
