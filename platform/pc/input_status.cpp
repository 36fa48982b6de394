// Input Status 1 (3DAh): what it reads at each dot of the frame, and where it
// changes.
#include "platform/pc/input_status.h"

namespace pc {

uint8_t InputStatusAt(int64_t dot_in_frame, const CrtcTiming& timing) {
  const int64_t line = dot_in_frame / timing.dots_per_line;
  uint8_t status = 0;
  if (line >= kFirstBlankLine) status |= kInputStatusBlank;
  if (line >= kFirstRetraceLine && line < kFirstRetraceLine + kRetraceLines) status |= kInputStatusRetrace;
  return status;
}

int64_t InputStatusNextEdge(int64_t dot, const CrtcTiming& timing) {
  // The edges within a frame, in lines from display line 0.
  constexpr int64_t kEdgeLines[] = {kFirstBlankLine, kFirstRetraceLine, kFirstRetraceLine + kRetraceLines,
                                    kLinesPerFrame};
  const int64_t frame_dots = timing.DotsPerFrame();
  const int64_t base = dot - dot % frame_dots;
  for (int64_t line : kEdgeLines) {
    if (base + line * timing.dots_per_line > dot) return base + line * timing.dots_per_line;
  }
  return base + frame_dots + kFirstBlankLine * timing.dots_per_line;
}

}  // namespace pc
