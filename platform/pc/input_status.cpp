// Input Status 1 (3DAh): what it reads at each dot of the frame, and where it
// changes.
#include "platform/pc/input_status.h"

namespace pc {

namespace {

// The edges within a frame, in dots from display line 0.
constexpr int64_t kEdges[] = {kFirstBlankLine * kDotsPerLine, kFirstRetraceDot,
                              (kFirstRetraceLine + kRetraceLines) * kDotsPerLine, kDotsPerFrame};

}  // namespace

uint8_t InputStatusAt(int64_t dot_in_frame) {
  const int64_t line = dot_in_frame / kDotsPerLine;
  uint8_t status = 0;
  if (line >= kFirstBlankLine) status |= kInputStatusBlank;
  if (line >= kFirstRetraceLine && line < kFirstRetraceLine + kRetraceLines) status |= kInputStatusRetrace;
  return status;
}

int64_t InputStatusNextEdge(int64_t dot) {
  const int64_t base = dot - dot % kDotsPerFrame;
  for (int64_t edge : kEdges) {
    if (base + edge > dot) return base + edge;
  }
  return base + kDotsPerFrame + kEdges[0];
}

}  // namespace pc
