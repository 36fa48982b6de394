// Input Status 1 (3DAh) and the CRTC timing it reports. Both modes the
// program uses scan 449 lines a frame, 400 of them shown:
//
//   mode 13h  25.175 MHz dot clock over 800 dots x 449 lines: 70.0863 Hz
//   mode 03h  28.322 MHz dot clock over 900 dots x 449 lines: 70.0866 Hz
//
//   bit 3  vertical retrace: lines 412 and 413 of each frame (about 63.6 us)
//   bit 0  display blanked: line 400 to the end of the frame
//   others read 0
//
// Not modelled: bit 0 during each line's horizontal blanking (the program
// never looks at it), the light pen and the feature connector bits.
#pragma once

#include <stdint.h>

namespace pc {

// Mode 13h's figures; the clock counts time in these dots.
constexpr int64_t kDotsPerLine = 800;
constexpr int64_t kLinesPerFrame = 449;
constexpr int64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
constexpr int64_t kFirstBlankLine = 400;
constexpr int64_t kFirstRetraceLine = 412;
constexpr int64_t kRetraceLines = 2;
constexpr int64_t kFirstRetraceDot = kFirstRetraceLine * kDotsPerLine;
constexpr double kDotClockHz = 25.175e6;
constexpr double kRefreshHz = kDotClockHz / kDotsPerFrame;  // 70.0863 Hz

constexpr uint8_t kInputStatusRetrace = 0x08;
constexpr uint8_t kInputStatusBlank = 0x01;

// A mode's dot clock and line length; the lines are the same in both.
struct CrtcTiming {
  int64_t dot_clock_khz;
  int64_t dots_per_line;
  constexpr int64_t DotsPerFrame() const { return dots_per_line * kLinesPerFrame; }
  constexpr double RefreshHz() const { return dot_clock_khz * 1e3 / static_cast<double>(DotsPerFrame()); }
  constexpr bool operator==(const CrtcTiming& other) const {
    return dot_clock_khz == other.dot_clock_khz && dots_per_line == other.dots_per_line;
  }
};
constexpr CrtcTiming kMode13hTiming = {25175, kDotsPerLine};
constexpr CrtcTiming kMode03hTiming = {28322, 900};

// The register at a moment of the frame, `dot_in_frame` of the timing's
// dots into it (0 is the first dot of display line 0).
uint8_t InputStatusAt(int64_t dot_in_frame, const CrtcTiming& timing = kMode13hTiming);

// The first dot after `dot` (the timing's dots from line 0 of frame 0) at
// which the register changes.
int64_t InputStatusNextEdge(int64_t dot, const CrtcTiming& timing = kMode13hTiming);

}  // namespace pc
