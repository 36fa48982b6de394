// The run: the demonstration on a stack of its own, driven from outside it,
// so that it can stand paused at any frame, be left there and start again.
//
// A run is decided by its keys and their frames (keyboard.h): any frame of it
// is reached again by pressing the same keys from power-on at maximum speed,
// unseen: the fronts' frame-end and mode-set hooks held, the console's output
// held, the keyboard reading nothing, until that frame. The fronts' hooks
// see each frame once, the first time the run reaches it; a frame reached
// again (the frame gone back to, and those played on from it) goes to the
// front's show hook instead, and prints nothing.
//
// Natively the stack is a ucontext's; in the page it is an emscripten fiber's
// (a static stack, with Asyncify's buffers for the browser's waits).
#pragma once

#include <stdint.h>

#include <string>

#include "platform/pc/clock.h"

namespace pc {

struct RunFront {
  // A frame reached again is on the screen: the display shows it. May be null.
  void (*show)(int64_t frame);
};
void RunSetFront(const RunFront& front);

// Whether this build can run the demonstration on a stack of its own.
bool RunAvailable();

// Starts the demonstration from the machine as it stands (reset, the clock
// started, the keyboard's source set), going on at `pace` and `factor`, and
// lets it run until it stands paused or ends. With `pause_at` >= 0 it goes
// to the end of that frame unseen and stands paused there. False when the
// run ended (RunStatus).
bool RunStart(Pace pace, double factor, int64_t pause_at = -1);
// Brings the paused run to stand at the end of `frame`, the frame then on the
// screen: on from where it stands when it stood there by a step or a seek and
// `frame` is no earlier, otherwise from power-on. False when it ended first.
bool RunGoTo(int64_t frame);
// Brings the paused run to stand at the first frame of the next stage
// (activity.h): among the frames it has had, or on unseen until the stage
// changes, a minute of the run at most.
bool RunGoToNextStage();
// Lets the paused run go on, live, until it is paused again or ends.
bool RunGoOn();
// The frame on the screen: the last that ended.
int64_t RunFrame();
// The furthest frame the run has reached.
int64_t RunFurthestFrame();
bool RunEnded();
int RunStatus();
// Null, or why the machine ended the run.
const char* RunEndMessage();

// From inside the run's waits (a host key while paused): the run is to go to
// `frame` before it goes on; the paused wait returns.
void RunRequestGoTo(int64_t frame);
// The same for the next stage.
void RunRequestNextStage();
// The frame asked for and not yet gone to; -1 for none.
int64_t RunRequestedFrame();

// The host's run: RunStart, then, while paused, the keyboard's paused wait
// with the requests carried out, until the run ends. Returns its status.
int RunToEnd(Pace pace, double factor, int64_t pause_at);

// Whether the code running now is the run's (MachineEnd ends it there).
bool RunOnItsStack();
// Ends the run from its own stack: back to whoever drives it.
[[noreturn]] void RunEnd(int status, const char* message);

}  // namespace pc
