// The emulated clock. Time is counted in dots of mode 13h's 25.175 MHz dot
// clock from the start of the program, which is the first dot of frame 0's
// display period; the CRTC counts its frames in the dots of the mode set
// (input_status.h). Frame n is the picture scanned out after the n-th
// vertical retrace, so frame n begins with retrace n (n >= 1).
//
// Real time follows the host's steady clock, scaled by a factor; waiting
// sleeps and costs no CPU. At maximum speed code takes no time and the clock
// moves only while the program waits, so runs repeat frame for frame.
#pragma once

#include <stdint.h>

#include "platform/pc/input_status.h"

namespace pc {

enum class Pace { kRealTime, kMax };

// Starts the clock at dot 0. `factor` scales the refresh rate in real time.
// The hooks, the host time and the CRTC's timing are settings and stay as
// they are.
void ClockStart(Pace pace, double factor = 1.0);

// A mode set gave the CRTC `timing`: from now on the frames are counted in
// its dots, the current one going on from the same line.
void ClockSetTiming(const CrtcTiming& timing);
bool ClockIsMax();
// Changes the pace and the factor during a run. The schedule goes on from the
// dot the clock stands at; no frame ends here, so a hook may call it.
void ClockChangeSpeed(Pace pace, double factor);

// The current dot. In real time this first brings the clock up to the host's
// time, ending the frames that have gone by.
int64_t ClockNow();
// The frame the clock stands in.
int64_t ClockFrame();
// The same, not brought up to the host's time (safe in a frame-end hook).
int64_t ClockFrameAsItStands();
// The dot at which retrace `frame` begins and with it the frame (frame >= 1).
int64_t ClockRetraceStart(int64_t frame);
int64_t ClockFrameAtDot(int64_t dot);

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
int64_t ClockHostNanosAtDot(int64_t dot);
int64_t ClockHostNanosNow();
// Sleeps until the host's steady time reaches `ns`.
void ClockHostSleepUntil(int64_t ns);
// Replaces the host's steady clock and its sleep (the web page's, a test's);
// null for the real ones.
void ClockSetHostTime(int64_t (*now)(), void (*sleep_until)(int64_t ns));
// How late a wake from a sleep may be and still have the frames it owes run
// one by one; a later one loses them and the clock keeps its schedule. 0
// (the default) allows one frame. A host woken only at its monitor's
// refresh (the web page) allows more.
void ClockSetCatchUpLimit(int64_t ns);
// Called where a wait may have to end the run: at each poll of Input Status 1,
// when a sleep is interrupted (the host's signals), and after each frame a
// wait at maximum speed runs through.
void ClockSetInterruptCheck(void (*check)());

// Called once for every frame that ends, in order, with the adapter as it
// stands when the clock leaves that frame. A hook is added once only. The
// machine's own hooks (the key script's, `of_the_machine`) come first; the
// fronts' (displays, snapshots, recordings) after them, unless the gate
// holds them back for that frame (a run replayed unseen, run.h).
using FrameEndHook = void (*)(int64_t frame);
void ClockAddFrameEndHook(FrameEndHook hook, bool of_the_machine = false);
void ClockSetFrontHookGate(bool (*gate)(int64_t frame));
// Every hook and the gate gone.
void ClockClearFrameEndHooks();

}  // namespace pc
