// Input Status 1 (3DAh) and the CRTC timing it reports, for mode 13h: a
// 25.175 MHz dot clock over 800 dots x 449 lines, 70.0863 frames a second.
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

// The register at a moment of the frame, `dot_in_frame` dots into it (0 is
// the first dot of display line 0).
uint8_t InputStatusAt(int64_t dot_in_frame);

// The first dot after `dot` at which the register changes.
int64_t InputStatusNextEdge(int64_t dot);

}  // namespace pc
