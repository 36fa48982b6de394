// The run on its own stack: started, stood still at a frame, gone on, left
// and started again from power-on.
//
// The run stands still only in the clock's paused wait, where it hands over
// to whoever drives it (the host's loop, a test). Nothing on its stack there
// holds memory of its own (the system has no heap; the emulated PC's waits
// keep none on the stack), so a run left there and started again in the
// same place leaks nothing.
#include "platform/pc/run.h"

#include <stdlib.h>

#include <vector>

#include "platform/pc/activity.h"
#include "platform/pc/adapter.h"
#include "platform/pc/bios.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"

#ifndef __EMSCRIPTEN__
#include <setjmp.h>
#include <ucontext.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define PALETTE_DEMO_ASAN 1
#endif
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define PALETTE_DEMO_VALGRIND 1
#endif
#else
#include <emscripten/fiber.h>
#endif

namespace pc {

namespace {

struct RunState {
  RunFront front = {};
  bool alive = false;  // a run stands on the stack
  bool on_stack = false;
  bool ended = false;
  int status = 0;
  bool has_message = false;
  std::string message;
  Pace pace = Pace::kRealTime;  // the user's, between the steps
  double factor = 1.0;
  int64_t target = -1;    // the frame to stand at
  bool unseen = false;    // on its way there
  int64_t standing = -1;  // stood at this frame by a step or a seek (-1: live)
  int64_t furthest = -1;  // the furthest frame ended
  int64_t request = -1;   // RunRequestGoTo's
  bool stage_request = false;
  int64_t stage_from = -1;  // going on to the first frame of a stage after this one
};

// How far a step to the next stage looks past the frames the run has had: a
// minute of the run.
constexpr int64_t kStageSearchFrames = 4200;

RunState g_run;

void Hold(bool held) {
  ConsoleHoldOutput(held);
  BiosHoldModeSetHooks(held);
}

// After the machine's own hooks: stands at the target, and says whether the
// fronts see this frame.
bool FrameGate(int64_t frame) {
  RunState& r = g_run;
  if (r.stage_from >= 0 && frame > r.stage_from && ActivityStageOf(frame) != ActivityStageOf(frame - 1)) {
    r.target = frame;
  }
  if (frame == r.target) {
    r.stage_from = -1;
    ClockPause();
    ClockChangeSpeed(r.pace, r.factor);
    r.target = -1;
    r.standing = frame;
    r.unseen = false;
    KeyboardSetUnseen(false);
  }
  const bool first = frame > r.furthest;
  if (first) r.furthest = frame;
  Hold(r.unseen || frame + 1 <= r.furthest);
  if (r.unseen) return false;
  if (first) return true;
  if (r.front.show) r.front.show(frame);
  return false;
}

#ifndef __EMSCRIPTEN__

// The exit handlers of a run ended on its stack run there too: room for them.
constexpr size_t kStackBytes = 8u << 20;

// The run's stack is entered once through its ucontext; the switches
// between it and the driver's are jumps (swapcontext would cost a system
// call each, and the address sanitizer does not follow it).
struct Stacks {
  ucontext_t run;
  jmp_buf driver_jump, run_jump;
  bool fresh = false;  // the run's context not entered yet
  void* stack = nullptr;
#ifdef PALETTE_DEMO_ASAN
  const void* driver_bottom = nullptr;
  size_t driver_size = 0;
#endif
};

Stacks g_stacks;

void SwitchToRun() {
  g_run.on_stack = true;
#ifdef PALETTE_DEMO_ASAN
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, g_stacks.stack, kStackBytes);
#endif
  if (_setjmp(g_stacks.driver_jump) == 0) {
    if (g_stacks.fresh) {
      g_stacks.fresh = false;
      setcontext(&g_stacks.run);
    }
    _longjmp(g_stacks.run_jump, 1);
  }
#ifdef PALETTE_DEMO_ASAN
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
  g_run.on_stack = false;
}

void SwitchToDriver() {
#ifdef PALETTE_DEMO_ASAN
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, g_stacks.driver_bottom, g_stacks.driver_size);
#endif
  if (_setjmp(g_stacks.run_jump) == 0) _longjmp(g_stacks.driver_jump, 1);
#ifdef PALETTE_DEMO_ASAN
  __sanitizer_finish_switch_fiber(fake, &g_stacks.driver_bottom, &g_stacks.driver_size);
#endif
}

// The clock's paused wait on the run's stack: the driver waits instead.
void Park() { SwitchToDriver(); }

void Entry() {
#ifdef PALETTE_DEMO_ASAN
  __sanitizer_finish_switch_fiber(nullptr, &g_stacks.driver_bottom, &g_stacks.driver_size);
#endif
  RunEnd(DemoMain(), nullptr);
}

void Launch() {
  if (!g_stacks.stack) {
    // From the heap, which the leak checker reads for pointers: a run that
    // ends the program from its stack leaves its frames there.
    g_stacks.stack = malloc(kStackBytes);
    if (!g_stacks.stack) abort();
#ifdef PALETTE_DEMO_VALGRIND
    VALGRIND_STACK_REGISTER(g_stacks.stack, static_cast<char*>(g_stacks.stack) + kStackBytes);
#endif
  }
#ifdef PALETTE_DEMO_ASAN
  // A run left standing leaves its frames' poison behind.
  __asan_unpoison_memory_region(g_stacks.stack, kStackBytes);
#endif
  getcontext(&g_stacks.run);
  g_stacks.run.uc_stack.ss_sp = g_stacks.stack;
  g_stacks.run.uc_stack.ss_size = kStackBytes;
  g_stacks.run.uc_link = nullptr;
  makecontext(&g_stacks.run, Entry, 0);
  g_stacks.fresh = true;
  g_run.alive = true;
  g_run.ended = false;
  SwitchToRun();
}

#else

// In the page the run is an emscripten fiber, its switches Asyncify's
// unwinding and rewinding. The driver is the fiber of main, which the
// browser's waits reach as they reach the run. The run's stack is static: on
// one taken from the heap, runs in real time found words near its top written
// over (a frame's sentence came out empty), for a reason not yet pinned down.
constexpr size_t kStackBytes = 1u << 20;
// What Asyncify keeps of a fiber's calls while it is switched away from.
constexpr size_t kUnwoundBytes = 64u << 10;

struct Stacks {
  emscripten_fiber_t run, driver;
  bool driver_set = false;
  char* stack = nullptr;
  void* run_unwound = nullptr;
  void* driver_unwound = nullptr;
};

Stacks g_stacks;

void SwitchToRun() {
  g_run.on_stack = true;
  emscripten_fiber_swap(&g_stacks.driver, &g_stacks.run);
  g_run.on_stack = false;
}

void SwitchToDriver() { emscripten_fiber_swap(&g_stacks.run, &g_stacks.driver); }

void Park() { SwitchToDriver(); }

void Entry(void*) { RunEnd(DemoMain(), nullptr); }

void Launch() {
  Stacks& s = g_stacks;
  if (!s.stack) {
    alignas(16) static char run_stack[kStackBytes];
    s.stack = run_stack;
    s.run_unwound = malloc(kUnwoundBytes);
    s.driver_unwound = malloc(kUnwoundBytes);
    if (!s.stack || !s.run_unwound || !s.driver_unwound) abort();
  }
  if (!s.driver_set) {
    emscripten_fiber_init_from_current_context(&s.driver, s.driver_unwound, kUnwoundBytes);
    s.driver_set = true;
  }
  // A run left standing is forgotten: its fiber starts afresh on the same stack.
  emscripten_fiber_init(&s.run, Entry, nullptr, s.stack, kStackBytes, s.run_unwound, kUnwoundBytes);
  g_run.alive = true;
  g_run.ended = false;
  SwitchToRun();
}

#endif

void Prepare() {
  ClockSetPausedWait(Park);
  ClockSetFrontHookGate(FrameGate);
}

// Power-on again, with the run's keys.
void Restart(int64_t frame) {
  RunState& r = g_run;
  std::vector<ScriptKey> keys = KeyboardRunKeys();
  const bool input = KeyboardReadsInput();
  // The generations run on, so that no picture of the run before looks like
  // one of this run's to whoever compares them.
  const uint32_t dac = g_adapter.dac_generation, vram = g_adapter.vram_generation, text = g_adapter.text.generation;
  AdapterReset();
  g_adapter.dac_generation = dac + 1;
  g_adapter.vram_generation = vram + 1;
  g_adapter.text.generation = text + 1;
  BiosSetMode(0x03, false);
  RuntimeReset();
  ActivityRestartFrame();
  ClockStart(Pace::kMax);
  KeyboardUseReplay(std::move(keys), input);
  Prepare();
  r.target = frame;
  r.standing = -1;
  r.unseen = true;
  KeyboardSetUnseen(true);
  Hold(true);
  Launch();
}

}  // namespace

void RunSetFront(const RunFront& front) { g_run.front = front; }

bool RunAvailable() { return true; }

bool RunStart(Pace pace, double factor, int64_t pause_at) {
  RunState& r = g_run;
  r.pace = pace;
  r.factor = factor;
  r.furthest = -1;
  r.request = -1;
  if (pause_at >= 0) {
    Restart(pause_at);
  } else {
    Prepare();
    r.target = -1;
    r.standing = -1;
    r.unseen = false;
    KeyboardSetUnseen(false);
    Hold(false);
    Launch();
  }
  return !r.ended;
}

bool RunGoTo(int64_t frame) {
  RunState& r = g_run;
  if (r.ended || frame < 0) return !r.ended;
  if (r.standing >= 0 && frame == r.standing) return true;
  if (r.standing >= 0 && frame > r.standing) {
    r.target = frame;
    r.standing = -1;
    r.unseen = true;
    KeyboardSetUnseen(true);
    Hold(true);
    ClockChangeSpeed(Pace::kMax, 1.0);
    ClockResume();
    SwitchToRun();
  } else {
    Restart(frame);
  }
  return !r.ended;
}

bool RunGoOn() {
  RunState& r = g_run;
  if (r.ended) return false;
  r.standing = -1;
  ClockResume();
  SwitchToRun();
  return !r.ended;
}

int64_t RunFrame() { return ClockFrameAsItStands() - 1; }

int64_t RunFurthestFrame() { return g_run.furthest; }

bool RunEnded() { return g_run.ended; }

int RunStatus() { return g_run.status; }

const char* RunEndMessage() { return g_run.has_message ? g_run.message.c_str() : nullptr; }

int64_t RunRequestedFrame() { return g_run.stage_request ? RunFrame() : g_run.request; }

void RunRequestNextStage() {
  g_run.stage_request = true;
  KeyboardNoteHostKey();
}

bool RunGoToNextStage() {
  RunState& r = g_run;
  const int64_t from = RunFrame();
  for (int64_t f = from + 1; f < ActivityFrameCount(); ++f) {
    if (ActivityStageOf(f) != ActivityStageOf(f - 1)) return RunGoTo(f);
  }
  // Not among the frames the run has had: on unseen until it changes, or a
  // minute on at most.
  if (r.standing < 0 && !RunGoTo(from)) return false;
  r.stage_from = from;
  return RunGoTo((r.furthest > from ? r.furthest : from) + kStageSearchFrames);
}

void RunRequestGoTo(int64_t frame) {
  g_run.request = frame;
  KeyboardNoteHostKey();
}

int RunToEnd(Pace pace, double factor, int64_t pause_at) {
  RunState& r = g_run;
  RunStart(pace, factor, pause_at);
  while (!r.ended) {
    if (r.request >= 0) {
      const int64_t frame = r.request;
      r.request = -1;
      RunGoTo(frame);
      continue;
    }
    if (r.stage_request) {
      r.stage_request = false;
      RunGoToNextStage();
      continue;
    }
    KeyboardWaitWhilePaused();
    if (r.request >= 0 || r.stage_request) continue;
    RunGoOn();
  }
  return r.status;
}

bool RunOnItsStack() { return g_run.on_stack; }

void RunEnd(int status, const char* message) {
  RunState& r = g_run;
  r.ended = true;
  r.alive = false;
  r.status = status;
  r.has_message = message != nullptr;
  r.message = message ? message : "";
  SwitchToDriver();
  abort();
}

}  // namespace pc
