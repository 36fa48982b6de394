// The table of displays and the one in use.
#include "platform/host/display/display.h"

#include "platform/pc/bios.h"
#include "platform/pc/clock.h"

namespace host {

namespace {

bool Always() { return true; }
bool OpenNothing(const common::Options&, std::string&) { return true; }
void IgnoreMode(uint8_t) {}
void IgnoreFrame(int64_t) {}
void CloseNothing() {}

// In nanoseconds: 10,000,000 is 10 ms, so at most 100 frames a second.
constexpr int64_t kMaxSpeedShowNs = 10000000;

// In the order `auto` tries them.
const Display* const kDisplays[] = {
#ifdef PALETTE_DEMO_HAVE_SDL
    &kWindowDisplay,
#endif
    &kTerminalDisplay,
    &kNoDisplay,
};

// Null before a successful start and again once stopping begins; the two hooks below then do
// nothing, so they can stay registered.
const Display* g_display = nullptr;
int64_t g_last_shown_ns = 0;
ShownHook g_shown_hook = nullptr;
FrameSaver g_frame_saver = nullptr;

void FrameEnded(int64_t frame) {
  if (g_display) g_display->frame_ended(frame);
}

void ModeSet(uint8_t mode, bool) {
  if (g_display) g_display->mode_changed(mode);
}

}  // namespace

// Shows nothing: tests, recordings, benchmarks.
const Display kNoDisplay = {"none", Always, OpenNothing, IgnoreMode, IgnoreFrame, CloseNothing};

const Display* FindDisplay(const std::string& name) {
  for (const Display* display : kDisplays) {
    // Only `auto` asks whether a display is available; one chosen by name is returned regardless,
    // and its open reports the failure.
    if (name == "auto" ? display->available() : name == display->name) return display;
  }
  return nullptr;
}

bool DisplayStart(const Display* display, const common::Options& options, std::string& error) {
  // A failed open leaves no display in use and no hooks added.
  if (!display->open(options, error)) return false;
  g_display = display;
  pc::ClockAddFrameEndHook(FrameEnded);
  pc::BiosAddModeSetHook(ModeSet);
  return true;
}

void DisplayStop() {
  const Display* display = g_display;
  // Cleared before closing, so a frame or mode hook that runs meanwhile cannot reach a half-closed
  // display, and a second stop does nothing.
  g_display = nullptr;
  if (display) display->close();
}

bool DisplayFrameWanted(int64_t frame) {
  if (pc::ClockIsMax()) return pc::ClockHostNanosNow() - g_last_shown_ns >= kMaxSpeedShowNs;
  // Frame n ends at retrace n + 1 and its successor at n + 2: frame 5 is dropped once the host's
  // time reaches retrace 7.
  return pc::ClockHostNanosNow() < pc::ClockHostNanosAtDot(pc::ClockRetraceStart(frame + 2));
}

void DisplayFrameShown(int64_t frame, size_t bytes) {
  // Without this call the maximum-speed limit would never start a new interval.
  g_last_shown_ns = pc::ClockHostNanosNow();
  if (g_shown_hook) g_shown_hook(frame, bytes);
}

void DisplaySetShownHook(ShownHook hook) { g_shown_hook = hook; }

void DisplaySetFrameSaver(FrameSaver saver) { g_frame_saver = saver; }

bool DisplaySaveFrame(const std::string& path, int64_t frame, std::string& error) {
  if (g_frame_saver) return g_frame_saver(path, frame, error);
  error = "cannot save the frame: this program saves none";
  return false;
}

}  // namespace host
