// The table of displays and the one in use.
#include "platform/host/display.h"

#include "platform/host/clock.h"

namespace host {

namespace {

// A table of displays is searched by name, and the one that opens becomes current and receives
// mode changes and frame ends. With no current display, both are dropped. The do-nothing functions
// fill every slot of the table's entry, so callers need no null checks on its members.
bool Always() { return true; }
bool OpenNothing(std::string&) { return true; }
void IgnoreMode(uint8_t) {}
void IgnoreFrame(int64_t) {}
void CloseNothing() {}

// Shows nothing: tests, recordings, benchmarks.
const Display kNone = {"none", Always, OpenNothing, IgnoreMode, IgnoreFrame, CloseNothing};

// In the order `auto` tries them.
const Display* const kDisplays[] = {&kNone};

const Display* g_display = nullptr;

void FrameEnded(int64_t frame) {
  if (g_display) g_display->frame_ended(frame);
}

}  // namespace

const Display* FindDisplay(const std::string& name) {
  for (const Display* display : kDisplays) {
    if (name == "auto" ? display->available() : name == display->name) return display;
  }
  return nullptr;
}

std::string DisplayNames() {
  std::string names = "auto";
  for (const Display* display : kDisplays) names += std::string("|") + display->name;
  return names;
}

bool DisplayStart(const Display* display, std::string& error) {
  // A display that fails to open is never made current, so it gets no events and no close.
  if (!display->open(error)) return false;
  g_display = display;
  ClockAddFrameEndHook(FrameEnded);
  return true;
}

void DisplayModeChanged(uint8_t mode) {
  if (g_display) g_display->mode_changed(mode);
}

void DisplayStop() {
  const Display* display = g_display;
  // Cleared before closing, so a second stop does nothing.
  g_display = nullptr;
  if (display) display->close();
}

}  // namespace host
