// The emulated clock. Time is counted in dots of the 25.175 MHz dot clock
// from the start of the program, which is the first dot of frame 0's display
// period. Frame n is the picture scanned out after the n-th vertical retrace,
// so frame n begins with retrace n (n >= 1).
//
// Real time follows the host's steady clock, scaled by a factor; waiting
// sleeps and costs no CPU. At maximum speed code takes no time and the clock
// moves only while the program waits, so runs repeat frame for frame.
#pragma once

#include <stdint.h>

namespace host {

constexpr int64_t kDotsPerLine = 800;
constexpr int64_t kLinesPerFrame = 449;
constexpr int64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
constexpr int64_t kFirstBlankLine = 400;    // bit 0 from here to the end of the frame
constexpr int64_t kFirstRetraceLine = 412;  // bit 3 for two lines
constexpr int64_t kRetraceLines = 2;
constexpr double kDotClockHz = 25.175e6;
constexpr double kRefreshHz = kDotClockHz / kDotsPerFrame;  // 70.0863 Hz

enum class Pace { kRealTime, kMax };

// Starts the clock at dot 0. `factor` scales the refresh rate in real time.
void ClockStart(Pace pace, double factor = 1.0);
bool ClockIsMax();

// The current dot. In real time this first brings the clock up to the host's
// time, ending the frames that have gone by.
int64_t ClockNow();
// The frame the clock stands in.
int64_t ClockFrame();
// The dot at which retrace `frame` begins and with it the frame (frame >= 1).
int64_t RetraceStart(int64_t frame);
int64_t FrameAtDot(int64_t dot);

// Moves the clock to `dot`: in real time by sleeping until the host reaches
// it, at maximum speed at once. Ends every frame it passes.
void ClockWaitUntil(int64_t dot);

// One read of Input Status 1. A read that would return what the previous read
// returned waits for the register's next edge instead, so polling loops sleep
// in real time and jump ahead at maximum speed.
uint8_t ClockPollInputStatus();

// Pause freezes the emulated clock until Resume; nothing ends meanwhile.
// A wait that meets a paused clock calls the paused-wait hook, which blocks
// (without spinning) until whatever resumes the clock has happened.
void ClockPause();
void ClockResume();
bool ClockPaused();
void ClockSetPausedWait(void (*wait)());

// The host's steady time (ns) at which the clock's schedule reaches `dot` in
// real time.
int64_t HostNanosAtDot(int64_t dot);
int64_t HostNanosNow();
// Replaces the host's steady clock and its sleep, for tests; null for the
// real ones.
void ClockSetHostTime(int64_t (*now)(), void (*sleep_until)(int64_t ns));

// Called once for every frame that ends, in order, with the adapter as it
// stands when the clock leaves that frame. A hook is added once only.
using FrameEndHook = void (*)(int64_t frame);
void ClockAddFrameEndHook(FrameEndHook hook);
void ClockClearFrameEndHooks();

}  // namespace host
