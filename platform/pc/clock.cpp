// The emulated clock: the dot counter that Input Status 1 is read against,
// the waits, Pause, and the hooks that see each frame end.
//
// In real time the clock follows a schedule, dot 0 at start_ns and the dot
// clock's rate from there, but it never jumps over an edge of Input Status 1
// because the host woke late from a sleep: after each sleep it stands at the
// edge it slept for and runs on from there, and the next sleep, aimed at the
// schedule, makes the lateness up. A retrace lasts 64 us, less than a late
// wake-up on a busy machine, so without this WaitRetrace would miss frames.
// Only a stall of more than a frame costs frames.
//
// A mode set changes the CRTC's timing at once (mode 03h's frames are a
// little shorter than mode 13h's), keeping its place in the frame: the same
// line, as far into it. The clock keeps one segment of timing for each mode
// set, so every frame's retrace, past or to come, is known exactly.
#include "platform/pc/clock.h"

#include <errno.h>
#include <time.h>

#include <vector>

#include "platform/pc/activity.h"
#include "platform/pc/input_status.h"

namespace pc {

namespace {

constexpr int kMaxHooks = 8;
constexpr int64_t kMaxLeadNs = 1500000;

int64_t RealHostNanos();
void RealSleepUntil(int64_t ns);

// What stays from run to run: who is told of frame ends, and the host.
struct ClockSettings {
  FrameEndHook hooks[kMaxHooks] = {};
  bool of_the_machine[kMaxHooks] = {};
  int hook_count = 0;
  bool (*front_gate)(int64_t frame) = nullptr;
  void (*paused_wait)() = nullptr;
  int64_t (*host_now)() = RealHostNanos;
  void (*host_sleep_until)(int64_t ns) = RealSleepUntil;
  void (*interrupt_check)() = nullptr;
  CrtcTiming timing = kMode13hTiming;  // the CRTC's, as the last mode set left it
  int64_t catch_up_ns = 0;
};

// From `anchor_dot` on the CRTC counts its own dots with `timing`: `crtc_dot`
// is its count at the anchor, from line 0 of frame 0 as if it had always run
// at this timing. Its first retrace is that of frame `first_retrace`.
struct TimingSegment {
  int64_t anchor_dot;
  int64_t crtc_dot;
  int64_t first_retrace;
  CrtcTiming timing;
};

// One run of the clock, from ClockStart.
struct ClockRun {
  Pace pace = Pace::kMax;
  double dots_per_ns = kDotClockHz / 1e9;
  int64_t start_ns = 0;  // host time of dot 0, moved on by pauses and stalls
  int64_t sync_dot = 0;  // the clock stood at sync_dot at host time sync_ns
  int64_t sync_ns = 0;
  int64_t paused_at_ns = -1;
  int64_t now = 0;       // the emulated dot
  int64_t frame = 0;     // the frame `now` stands in
  int last_status = -1;  // what the previous read of 3DAh returned
  // In time order; the last one runs on.
  std::vector<TimingSegment> segments = {TimingSegment{0, 0, 1, kMode13hTiming}};
};

ClockSettings g_settings;
ClockRun g_clock;

void CheckInterrupt() {
  if (g_settings.interrupt_check) g_settings.interrupt_check();
}

constexpr int64_t kClockKhz = kMode13hTiming.dot_clock_khz;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The segment the clock is in at `dot`.
const TimingSegment& SegmentAtDot(int64_t dot) {
  for (size_t i = g_clock.segments.size(); i-- > 1;) {
    if (g_clock.segments[i].anchor_dot <= dot) return g_clock.segments[i];
  }
  return g_clock.segments.front();
}

// The CRTC's count at `dot` (>= the segment's anchor). The products are
// taken in 128 bits: a key script reaches 2^44 frames, some 2^62 dots.
int64_t CrtcDotAt(const TimingSegment& s, int64_t dot) {
  return s.crtc_dot +
         static_cast<int64_t>(static_cast<__int128>(dot - s.anchor_dot) * s.timing.dot_clock_khz / kClockKhz);
}

// The first clock dot at which the CRTC's count reaches `crtc_dot`.
int64_t DotAtCrtcDot(const TimingSegment& s, int64_t crtc_dot) {
  const __int128 clock_dots = static_cast<__int128>(crtc_dot - s.crtc_dot) * kClockKhz;
  return s.anchor_dot + static_cast<int64_t>((clock_dots + s.timing.dot_clock_khz - 1) / s.timing.dot_clock_khz);
}

int64_t RetraceCrtcDot(const CrtcTiming& timing, int64_t frame) {
  return (frame - 1) * timing.DotsPerFrame() + kFirstRetraceLine * timing.dots_per_line;
}

int64_t FrameAtCrtcDot(const CrtcTiming& timing, int64_t crtc_dot) {
  return FloorDiv(crtc_dot - kFirstRetraceLine * timing.dots_per_line, timing.DotsPerFrame()) + 1;
}

uint8_t InputStatusAtDot(int64_t dot) {
  const TimingSegment& s = SegmentAtDot(dot);
  return InputStatusAt(CrtcDotAt(s, dot) % s.timing.DotsPerFrame(), s.timing);
}

int64_t NextEdgeAfter(int64_t dot) {
  const TimingSegment& s = SegmentAtDot(dot);
  return DotAtCrtcDot(s, InputStatusNextEdge(CrtcDotAt(s, dot), s.timing));
}

// Moves the emulated clock forward to `dot`, ending the frames passed. A
// hook that saw the Pause key stops the clock at the retrace it ran at.
void AdvanceTo(int64_t dot) {
  if (dot <= g_clock.now) return;
  const int64_t frame = ClockFrameAtDot(dot);
  while (g_clock.frame < frame) {
    const int64_t ended = g_clock.frame++;
    g_clock.now = ClockRetraceStart(g_clock.frame);
    ActivityEndFrame(ended);
    for (int i = 0; i < g_settings.hook_count; ++i) {
      if (g_settings.of_the_machine[i]) g_settings.hooks[i](ended);
    }
    const bool fronts = !g_settings.front_gate || g_settings.front_gate(ended);
    for (int i = 0; i < g_settings.hook_count && fronts; ++i) {
      if (!g_settings.of_the_machine[i]) g_settings.hooks[i](ended);
    }
    if (ClockPaused()) return;
  }
  g_clock.now = dot;
}

int64_t RealHostNanos() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void RealSleepUntil(int64_t ns) {
  timespec until;
  until.tv_sec = static_cast<time_t>(ns / 1000000000);
  until.tv_nsec = static_cast<long>(ns % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) CheckInterrupt();
}

int64_t HostDotNow() {
  if (g_clock.paused_at_ns >= 0) return g_clock.now;
  return g_clock.sync_dot +
         static_cast<int64_t>(static_cast<double>(ClockHostNanosNow() - g_clock.sync_ns) * g_clock.dots_per_ns);
}

int64_t FrameNanos() { return static_cast<int64_t>(static_cast<double>(kDotsPerFrame) / g_clock.dots_per_ns); }

// The clock reached `dot` at host time `host_ns` and runs on from there.
void SyncAt(int64_t dot, int64_t host_ns) {
  const int64_t limit_ns = g_settings.catch_up_ns > 0 ? g_settings.catch_up_ns : FrameNanos();
  if (host_ns - ClockHostNanosAtDot(dot) > limit_ns) {
    // Too far behind: the host stalled, or a display could not keep up.
    // The frames in between are lost, as a busy PC loses them, and the
    // clock keeps its schedule rather than slowing the demonstration down.
    const int64_t scheduled =
        static_cast<int64_t>(static_cast<double>(host_ns - g_clock.start_ns) * g_clock.dots_per_ns);
    if (scheduled > dot) dot = scheduled;
  }
  g_clock.sync_dot = dot;
  g_clock.sync_ns = host_ns;
  AdvanceTo(dot);
  // A frame-end hook paused the clock short of `dot`: it stands there.
  if (g_clock.now < dot) g_clock.sync_dot = g_clock.now;
}

}  // namespace

int64_t ClockHostNanosNow() { return g_settings.host_now(); }

void ClockSetHostTime(int64_t (*now)(), void (*sleep_until)(int64_t ns)) {
  g_settings.host_now = now ? now : RealHostNanos;
  g_settings.host_sleep_until = sleep_until ? sleep_until : RealSleepUntil;
}

void ClockHostSleepUntil(int64_t ns) { g_settings.host_sleep_until(ns); }

void ClockSetInterruptCheck(void (*check)()) { g_settings.interrupt_check = check; }

void ClockSetCatchUpLimit(int64_t ns) { g_settings.catch_up_ns = ns; }

void ClockStart(Pace pace, double factor) {
  g_clock = ClockRun();
  g_clock.pace = pace;
  g_clock.dots_per_ns = kDotClockHz / 1e9 * factor;
  g_clock.start_ns = ClockHostNanosNow();
  g_clock.sync_ns = g_clock.start_ns;
  g_clock.segments.assign(1, TimingSegment{0, 0, 1, g_settings.timing});
}

void ClockSetTiming(const CrtcTiming& timing) {
  g_settings.timing = timing;
  const TimingSegment& current = g_clock.segments.back();
  if (current.timing == timing) return;
  // The same frame, line and place in the line, counted in the new dots.
  const int64_t now = g_clock.now;
  const int64_t old_crtc = CrtcDotAt(current, now);
  const int64_t old_frame_dots = current.timing.DotsPerFrame();
  const int64_t frame_start = old_crtc - old_crtc % old_frame_dots;
  const int64_t line = old_crtc % old_frame_dots / current.timing.dots_per_line;
  const int64_t into_line =
      old_crtc % current.timing.dots_per_line * timing.dots_per_line / current.timing.dots_per_line;
  const int64_t crtc = frame_start / old_frame_dots * timing.DotsPerFrame() + line * timing.dots_per_line + into_line;
  const TimingSegment segment = {now, crtc, FrameAtCrtcDot(timing, crtc) + 1, timing};
  if (current.anchor_dot == now && g_clock.segments.size() > 1) {
    g_clock.segments.back() = segment;
  } else {
    g_clock.segments.push_back(segment);
  }
}

bool ClockIsMax() { return g_clock.pace == Pace::kMax; }

void ClockChangeSpeed(Pace pace, double factor) {
  const int64_t now_ns = ClockHostNanosNow();
  g_clock.pace = pace;
  g_clock.dots_per_ns = kDotClockHz / 1e9 * factor;
  g_clock.sync_dot = g_clock.now;
  g_clock.sync_ns = now_ns;
  g_clock.start_ns = now_ns - static_cast<int64_t>(static_cast<double>(g_clock.now) / g_clock.dots_per_ns);
  // A paused clock's pause is counted from now on, under the new schedule.
  if (g_clock.paused_at_ns >= 0) g_clock.paused_at_ns = now_ns;
}

int64_t ClockNow() {
  if (g_clock.pace == Pace::kRealTime) AdvanceTo(HostDotNow());
  return g_clock.now;
}

int64_t ClockFrame() {
  ClockNow();
  return g_clock.frame;
}

int64_t ClockFrameAsItStands() { return g_clock.frame; }

int64_t ClockRetraceStart(int64_t frame) {
  size_t i = g_clock.segments.size() - 1;
  while (i > 0 && g_clock.segments[i].first_retrace > frame) --i;
  const TimingSegment& s = g_clock.segments[i];
  return DotAtCrtcDot(s, RetraceCrtcDot(s.timing, frame));
}

int64_t ClockFrameAtDot(int64_t dot) {
  const TimingSegment& s = SegmentAtDot(dot);
  return FrameAtCrtcDot(s.timing, CrtcDotAt(s, dot));
}

int64_t ClockHostNanosAtDot(int64_t dot) {
  return g_clock.start_ns + static_cast<int64_t>(static_cast<double>(dot) / g_clock.dots_per_ns);
}

namespace {

// A wait met a paused clock: the paused-wait hook blocks until the key that
// resumes it has come.
void AwaitResume() {
  if (g_settings.paused_wait) g_settings.paused_wait();
  // A hook that found no key can come must not leave the clock frozen.
  ClockResume();
}

}  // namespace

void ClockWaitUntil(int64_t dot) {
  // A paused clock is waited out first, even when it already stands at
  // `dot`: the caller is waiting, and a wait is where a pause holds.
  for (;;) {
    if (ClockPaused()) AwaitResume();
    if (g_clock.now >= dot) return;
    if (g_clock.pace == Pace::kMax) {
      // Frame by frame, looking for a signal after each: a wait for a key
      // scripted far ahead runs frames without ever sleeping.
      const int64_t next = ClockRetraceStart(g_clock.frame + 1);
      AdvanceTo(next < dot ? next : dot);
      CheckInterrupt();
      continue;
    }
    // Sleep frame by frame, so that every frame on the way ends on time.
    const int64_t step = ClockRetraceStart(g_clock.frame + 1) < dot ? ClockRetraceStart(g_clock.frame + 1) : dot;
    const int64_t wake_ns = ClockHostNanosAtDot(step);
    if (ClockHostNanosNow() < wake_ns) {
      g_settings.host_sleep_until(wake_ns);
      // Woken early (the speed changed meanwhile): sleep again.
      if (ClockHostNanosNow() < ClockHostNanosAtDot(step)) continue;
    }
    SyncAt(step, ClockHostNanosNow());
  }
}

uint8_t ClockPollInputStatus() {
  CheckInterrupt();
  int64_t now = ClockNow();
  uint8_t status = InputStatusAtDot(now);
  if (status == g_clock.last_status) {
    // Nothing can have changed yet: wait for the next edge and report the
    // register as it stands there, even if the host woke a little late. An
    // edge due within kMaxLeadNs is taken at once: the clock may run that
    // far ahead of the host, which saves the short sleeps around the
    // retrace (a sleep costs tens of microseconds of CPU).
    const int64_t edge = NextEdgeAfter(now);
    if (g_clock.pace == Pace::kRealTime && !ClockPaused() &&
        ClockHostNanosAtDot(edge) - ClockHostNanosNow() <= kMaxLeadNs) {
      SyncAt(edge, ClockHostNanosNow());
    }
    // (A frame-end hook may have paused the clock short of the edge.)
    if (g_clock.now < edge) ClockWaitUntil(edge);
    now = edge;
    status = InputStatusAtDot(now);
  }
  g_clock.last_status = status;
  return status;
}

void ClockPause() {
  // Not brought up to date first: this may run inside a frame-end hook. Time
  // the clock still owes the host stays owed and is made up on resuming.
  if (g_clock.paused_at_ns < 0) g_clock.paused_at_ns = ClockHostNanosNow();
}

void ClockResume() {
  if (g_clock.paused_at_ns < 0) return;
  const int64_t paused_ns = ClockHostNanosNow() - g_clock.paused_at_ns;
  g_clock.start_ns += paused_ns;
  g_clock.sync_ns += paused_ns;
  g_clock.paused_at_ns = -1;
}

bool ClockPaused() { return g_clock.paused_at_ns >= 0; }

void ClockSetPausedWait(void (*wait)()) { g_settings.paused_wait = wait; }

void ClockAddFrameEndHook(FrameEndHook hook, bool of_the_machine) {
  for (int i = 0; i < g_settings.hook_count; ++i) {
    if (g_settings.hooks[i] == hook) return;
  }
  if (g_settings.hook_count == kMaxHooks) return;
  g_settings.of_the_machine[g_settings.hook_count] = of_the_machine;
  g_settings.hooks[g_settings.hook_count++] = hook;
}

void ClockSetFrontHookGate(bool (*gate)(int64_t frame)) { g_settings.front_gate = gate; }

void ClockClearFrameEndHooks() {
  g_settings.hook_count = 0;
  g_settings.front_gate = nullptr;
}

}  // namespace pc
