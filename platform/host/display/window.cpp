// The window display (SDL2): the emulated monitor from the start of the
// program to its end, the text screen (720x400) and the graphics (320x200)
// each at 4:3 and letterboxed, scaled as PictureScaler does (sharp pixels, even
// rows). This file is the display itself: the window opened and closed, its
// events, and the frames that end; its jobs each have their file beside it
// (the video driver, the picture, the side views, screenshots, full screen,
// the connection).
//
// Keys typed into the window drive the program, but for the host's own keys
// (platform/common/host_keys.h): while paused, the arrows and the points step
// through the run (platform/pc/run.h), never reaching the program. Closing
// the window ends the program as the break key does, at any stage.
#include <SDL.h>

#include <string>

#include "platform/common/activity_view.h"
#include "platform/common/run_steps.h"
#include "platform/host/display/display.h"
#include "platform/host/display/fit.h"
#include "platform/host/display/window_connection.h"
#include "platform/host/display/window_full_screen.h"
#include "platform/host/display/window_keys.h"
#include "platform/host/display/window_picture.h"
#include "platform/host/display/window_pixels.h"
#include "platform/host/display/window_screenshot.h"
#include "platform/host/display/window_side_views.h"
#include "platform/host/display/window_video_driver.h"
#include "platform/host/keyboard/key_input.h"
#include "platform/host/process/exit.h"
#include "platform/pc/adapter.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/run.h"

namespace host {

namespace {

// How often the window looks at the clock while a key is awaited (its
// events wake it at once, where the window system's connection is known).
constexpr int kIdlePeriodMs = 20;

struct WindowState {
  SDL_Window* window = nullptr;
  int64_t frame = 0;       // the last frame that ended
  bool idle = false;       // in Idle, which has seen the events already
  bool drop_text = false;  // a step key's text event is the host's too
};

WindowState g_window;

void ShowAgain(int64_t frame);

// A step while paused (platform/common/run_steps.h).
void Step(common::HostAction action) {
  switch (action) {
    case common::HostAction::kStepForward: common::RequestRunStep(common::RunStep::kFrameForward); break;
    case common::HostAction::kStepBack: common::RequestRunStep(common::RunStep::kFrameBack); break;
    case common::HostAction::kStageForward: common::RequestRunStep(common::RunStep::kStageForward); break;
    case common::HostAction::kStageBack: common::RequestRunStep(common::RunStep::kStageBack); break;
    default: break;
  }
}

void HandleKey(const SDL_KeyboardEvent& event) {
  pc::DosKey key;
  common::HostAction host = common::HostAction::kPause;
  g_window.drop_text = false;
  const bool paused = pc::ClockPaused() && pc::RunAvailable();
  switch (MapWindowKey(event.keysym.sym, event.keysym.mod, key, host, paused)) {
    case WindowKeyAction::kKey: pc::KeyboardPush(key); break;
    case WindowKeyAction::kHost:
      if (host == common::HostAction::kStepForward || host == common::HostAction::kStepBack ||
          host == common::HostAction::kStageForward || host == common::HostAction::kStageBack) {
        // Held down, the steps repeat.
        g_window.drop_text = true;
        Step(host);
        break;
      }
      if (event.repeat) break;
      switch (host) {
        case common::HostAction::kToggleFullScreen:
          ToggleFullScreen(g_window.window);
          DrawWholeWindow();
          break;
        case common::HostAction::kSaveFrame: SaveScreenshot(g_window.frame); break;
        case common::HostAction::kTogglePaletteView:
          ToggleSideViews();
          DrawWholeWindow();
          break;
        default: break;
      }
      break;
    case WindowKeyAction::kNone: break;
  }
}

void PumpEvents() {
  if (!VideoStarted()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: HostExit(kExitBreak);
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) HostExit(kExitBreak);
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          DrawWholeWindow();
        }
        break;
      case SDL_KEYDOWN:
        HandleKey(event.key);
        // A step is carried out before the events after it: a key that
        // follows it (Ctrl+F5) sees the frame it went to.
        if (pc::RunRequestedFrame() >= 0) return;
        break;
      case SDL_TEXTINPUT: {
        if (g_window.drop_text) {
          g_window.drop_text = false;
          break;
        }
        pc::DosKey keys[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        const int count = MapWindowText(event.text.text, keys, SDL_TEXTINPUTEVENT_TEXT_SIZE);
        for (int i = 0; i < count; ++i) pc::KeyboardPush(keys[i]);
        break;
      }
      default: break;
    }
  }
  if (WindowDestroyed()) HostExit(kExitBreak);
}

// While the program waits for a key: the clock brought up to the host's
// time ends the frames gone by, which draws them (the cursor blinks).
void Idle() {
  PumpEvents();
  g_window.idle = true;
  pc::ClockNow();
  g_window.idle = false;
  // Drawn whole while no frame ends (paused, or a key awaited between two
  // frames): the views beside the picture with it, F12's and a resize's.
  if (g_window.window && WholeWindowPending()) {
    DrawPicture(g_window.window, g_window.frame);
    if (SideViewsShown()) ShowActivityBeside(g_window.window, g_window.frame);
  }
}

void CloseWindow() {
  KeyInputSetDisplayKeys(false);
  ForgetFullScreen();
  if (g_window.window && !ConnectionLost() && !WindowDestroyed()) SDL_DestroyWindow(g_window.window);
  g_window.window = nullptr;
  ForgetPicture();
}

void OpenWindow() {
  WindowState& w = g_window;
  SDL_DisplayMode desktop;
  Rect size = DefaultWindowSize(0, 0);
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) size = DefaultWindowSize(desktop.w, desktop.h);
  w.window = SDL_CreateWindow("palette-demo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                              SDL_WINDOW_RESIZABLE);
  if (!w.window) {
    const std::string message = std::string("--display=window: cannot open a window: ") + SDL_GetError();
    HostExit(kExitUsage, message.c_str());
  }
  SDL_SetWindowMinimumSize(w.window, pc::kScreenWidth, pc::kScreenHeight * 6 / 5);
  KeyInputSetDisplayKeys(true);
  DrawWholeWindow();
  DrawPicture(w.window, w.frame);
}

bool Available() {
  std::string why;
  if (!StartVideo(why)) return false;
  if (DisplayPixelsUsable(why)) return true;
  StopVideo();
  return false;
}

bool Open(const common::Options&, std::string& error) {
  std::string why;
  if (!StartVideo(why)) {
    error = "--display=window: no display server answers (" + why + ")";
    return false;
  }
  if (!DisplayPixelsUsable(why)) {
    error = "--display=window: " + why;
    return false;
  }
  OpenWindow();
  WatchTheConnection(g_window.window);
  KeyInputSetIdleHook(Idle, kIdlePeriodMs, ConnectionFd(g_window.window));
  pc::RunSetFront({ShowAgain});
  return true;
}

// The picture's size changes with the mode: the next frame draws it whole.
void ModeChanged(uint8_t) { DrawWholeWindow(); }

void FrameEnded(int64_t frame) {
  g_window.frame = frame;
  if (!g_window.idle) PumpEvents();
  if (!g_window.window || !(PictureChanged(frame) || SideViewsShown()) || !DisplayFrameWanted(frame)) return;
  const bool changed = PictureChanged(frame);
  if (changed) DrawPicture(g_window.window, frame);
  if (ShowActivityBeside(g_window.window, frame) || changed) DisplayFrameShown(frame, 0);
}

// A frame the run reaches again (platform/pc/run.h): played on after going
// back, as any frame; the frame gone to, paused, drawn whole at once.
void ShowAgain(int64_t frame) {
  if (!pc::ClockPaused()) {
    FrameEnded(frame);
    return;
  }
  g_window.frame = frame;
  if (!g_window.window) return;
  DrawWholeWindow();
  DrawPicture(g_window.window, frame);
  ShowActivityBeside(g_window.window, frame);
  DisplayFrameShown(frame, 0);
}

void Close() {
  pc::RunSetFront({nullptr});
  CloseWindow();
  if (ConnectionLost() || WindowDestroyed()) return;
  StopVideo();
}

}  // namespace

const Display palette_demo_window = {"window", Available, Open, ModeChanged, FrameEnded, Close};

}  // namespace host
