// The displays of the emulated PC: a table of fronts, one of which shows the
// adapter's picture while the program runs.
#pragma once

#include <stdint.h>

#include <string>

namespace host {

struct Display {
  const char* name;
  // Whether the display could open here; `auto` takes the first that can.
  bool (*available)();
  // Prepares the display at start-up; false with `error` set if it cannot.
  bool (*open)(std::string& error);
  // The video BIOS set `mode` (13h or 03h).
  void (*mode_changed)(uint8_t mode);
  // Frame `frame` ended: the adapter holds what it showed.
  void (*frame_ended)(int64_t frame);
  // Gives back whatever the display took (screen, window, terminal modes).
  void (*close)();
};

// The display named `name`, or `auto`'s choice; null for an unknown name.
const Display* FindDisplay(const std::string& name);
// Names of the displays, for the help text: "auto|window|terminal|none".
std::string DisplayNames();

// Opens `display` and makes it the one the BIOS and the clock report to.
bool DisplayStart(const Display* display, std::string& error);
void DisplayModeChanged(uint8_t mode);
void DisplayStop();

}  // namespace host
