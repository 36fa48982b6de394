// The displays of the host program: a table of them, one of which shows the
// adapter's picture while the program runs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/common/options.h"

namespace host {

struct Display {
  const char* name;
  // Whether the display could open here; `auto` takes the first that can.
  bool (*available)();
  // Prepares the display at start-up, with the settings of the run (those it
  // has are its own to read); false with `error` set if it cannot.
  bool (*open)(const common::Options& options, std::string& error);
  // The video BIOS set `mode` (13h or 03h).
  void (*mode_changed)(uint8_t mode);
  // Frame `frame` ended: the adapter holds what it showed.
  void (*frame_ended)(int64_t frame);
  // Gives back whatever the display took (screen, window, terminal modes).
  void (*close)();
};

// The displays, in the order `auto` tries them. The window is there only when
// the program is built with SDL2; kWindowDisplay loads it from its module
// (palette_demo_window) when it is first asked for.
#ifdef PALETTE_DEMO_HAVE_SDL
extern const Display kWindowDisplay;
extern "C" const Display palette_demo_window;
#endif
extern const Display kTerminalDisplay;
extern const Display kNoDisplay;

// The display named `name`, or `auto`'s choice; null for an unknown name.
const Display* FindDisplay(const std::string& name);

// Opens `display` with the run's `options` and hooks it to the BIOS's mode
// sets and the clock's frame ends.
bool DisplayStart(const Display* display, const common::Options& options, std::string& error);
void DisplayStop();

// For a display's frame_ended: whether frame `frame` is worth showing. In
// real time a frame whose successor is already due is skipped, never
// queued; at maximum speed frames are shown at most every 10 ms.
bool DisplayFrameWanted(int64_t frame);
// The display showed `frame`, sending `bytes` (terminal) to do so.
void DisplayFrameShown(int64_t frame, size_t bytes);
// Told of every frame shown (the frame log).
using ShownHook = void (*)(int64_t frame, size_t bytes);
void DisplaySetShownHook(ShownHook hook);

// How a display saves the picture of `frame` as the PNG file `path` (the
// window's Ctrl+F5); false with `error` set on failure. The program sets it.
using FrameSaver = bool (*)(const std::string& path, int64_t frame, std::string& error);
void DisplaySetFrameSaver(FrameSaver saver);
bool DisplaySaveFrame(const std::string& path, int64_t frame, std::string& error);

}  // namespace host
