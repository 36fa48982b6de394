// The window display (SDL2): the emulated monitor from the start of the
// program to its end, the text screen (720x400) and the graphics (320x200)
// each at 4:3 and letterboxed, scaled as PictureScaler does (sharp pixels, even
// rows). SDL has no indexed pixels, so each frame goes through a 256-entry
// lookup of the DAC, made again only when the DAC changed. The picture is
// kept scaled as indices (IndexScaler), scaled again only where its pixels
// changed: a frame where only the DAC did is one lookup per dot. A picture
// that did not change is not drawn again, and of one that did only the rows
// that changed (a blink of the cursor is two lines of one cell).
//
// Keys typed into the window drive the program. Alt+Enter toggles full
// screen, Ctrl+F5 saves the frame as palette-demo-NNN.png and F12 shows the
// palette view beside the picture, over the frame's activity; none of them reaches the program. Closing the window ends
// the program as the break key does, at any stage.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/common/activity_view.h"
#include "platform/common/palette_view.h"
#include "platform/common/scaler.h"
#include "platform/host/display/display.h"
#include "platform/host/display/fit.h"
#include "platform/host/display/index_scaler.h"
#include "platform/host/display/window_keys.h"
#include "platform/host/keyboard/key_input.h"
#include "platform/host/process/exit.h"
#include "platform/pc/activity.h"
#include "platform/pc/adapter.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/monitor.h"
#include "platform/pc/text_screen.h"

namespace host {

namespace {

// How often the window looks at the clock while a key is awaited (its
// events wake it at once, where the window system's connection is known).
constexpr int kIdlePeriodMs = 20;
constexpr int kMaxScreenshots = 1000;

struct WindowState {
  bool video = false;  // SDL's video subsystem is up
  SDL_Window* window = nullptr;
  IndexScaler scaler;
  Rect fit = {0, 0, 0, 0};  // where the picture goes in the window
  uint32_t format = 0;      // of the window surface the lookup is made for
  uint32_t lookup[256];
  uint32_t lookup_generation = 0;
  uint8_t lookup_mask = 0;
  bool lookup_valid = false;
  pc::MonitorPicture picture;   // what the window shows
  pc::MonitorPicture rendered;  // the frame to show, compared with it
  pc::MonitorStamp shown = {};
  int64_t frame = 0;          // the last frame that ended
  bool dirty = true;          // the whole window needs drawing whatever the adapter did
  bool idle = false;          // in Idle, which has seen the events already
  bool palette_view = false;  // F12: the DAC's grid beside the picture
  bool lost = false;          // the window system's connection broke: nothing more is asked of it
  uint32_t view_dac_generation = 0;
  int64_t activity_frame = -1;       // whose activity the view shows
  bool covering = false;             // full screen made by covering the screen, where no window manager is
  SDL_Rect windowed = {0, 0, 0, 0};  // where the window was before it covered the screen
};

WindowState g_window;

bool Named(const char* variable) {
  const char* value = getenv(variable);
  return value && *value;
}

// Whether SDL's video driver `name` could show a window here: not the ones
// that show nothing, and not a window system that no variable points to
// (trying it anyway can print to standard error).
bool Candidate(const char* name) {
  if (strcmp(name, "dummy") == 0 || strcmp(name, "offscreen") == 0 || strcmp(name, "evdev") == 0) return false;
  if (strcmp(name, "x11") == 0) return Named("DISPLAY");
  if (strcmp(name, "wayland") == 0) return Named("WAYLAND_DISPLAY");
  return true;
}

bool StartVideo(std::string& why) {
  if (g_window.video) return true;
  // Signals stay the program's: Ctrl+C in a terminal is a key here.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window system's own framebuffer (shared memory on X11): a renderer
  // behind the surface would only add a texture upload and, without a GPU,
  // a software rasteriser.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (Named("SDL_VIDEODRIVER")) {
    // The user's choice, whatever it is.
    g_window.video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!g_window.video) why = SDL_GetError();
    return g_window.video;
  }
  why.clear();
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!name || !Candidate(name)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      g_window.video = true;
      return true;
    }
    why += std::string(why.empty() ? "" : "; ") + name + ": " + SDL_GetError();
  }
  if (why.empty()) why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  return false;
}

// The DAC as the window surface's pixels, made again only when it changed.
void UpdateLookup(const SDL_PixelFormat* format) {
  WindowState& w = g_window;
  if (w.lookup_valid && w.format == format->format && w.lookup_generation == pc::g_adapter.dac_generation &&
      w.lookup_mask == pc::g_adapter.pel_mask) {
    return;
  }
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb c = pc::DacToRgb(pc::g_adapter.dac[i & pc::g_adapter.pel_mask]);
    w.lookup[i] = SDL_MapRGB(format, c.r, c.g, c.b);
  }
  w.format = format->format;
  w.lookup_generation = pc::g_adapter.dac_generation;
  w.lookup_mask = pc::g_adapter.pel_mask;
  w.lookup_valid = true;
}

// With the palette view, its column takes the right of the window, at most a
// third of its width; the frame's activity takes the bottom of the column.
int ViewWidth(const SDL_Surface* surface) {
  if (!g_window.palette_view) return 0;
  return surface->h < surface->w / 3 ? surface->h : surface->w / 3;
}
constexpr int kActivityMargin = 8;
constexpr int kActivityHeight = common::kActivityPanelHeight + 2 * kActivityMargin;
int ActivityHeight(const SDL_Surface* surface) {
  return surface->h / 2 < kActivityHeight ? surface->h / 2 : kActivityHeight;
}

// The frame's activity under the palette view; true if it was drawn.
bool DrawActivityBeside(SDL_Surface* surface, int64_t frame) {
  const int view_width = ViewWidth(surface), height = ActivityHeight(surface);
  const int left = surface->w - view_width + kActivityMargin, top = surface->h - height;
  if (view_width <= kActivityMargin || g_window.activity_frame == frame) return false;
  const SDL_PixelFormat* f = surface->format;
  const common::ActivityColours colours = {SDL_MapRGB(f, 0, 0, 0),          SDL_MapRGB(f, 0xC0, 0xC0, 0xC0),
                                           SDL_MapRGB(f, 0x40, 0x40, 0x40), SDL_MapRGB(f, 0xFF, 0xB0, 0x30),
                                           SDL_MapRGB(f, 0x30, 0x70, 0x90), SDL_MapRGB(f, 0x40, 0xD0, 0xFF),
                                           SDL_MapRGB(f, 0xFF, 0x50, 0xD0)};
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int pitch_pixels = surface->pitch / 4;
  uint32_t* origin = static_cast<uint32_t*>(surface->pixels) + static_cast<long>(top) * pitch_pixels + left;
  common::DrawActivityPanel(pc::ActivityOf(frame), frame, colours, origin, view_width - 2 * kActivityMargin,
                            height - kActivityMargin, pitch_pixels);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  g_window.activity_frame = frame;
  return true;
}

// The palette view in the right `view_width` columns of `surface`, above the
// frame's activity.
void DrawPaletteBeside(SDL_Surface* surface, int view_width) {
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb c = pc::DacToRgb(pc::g_adapter.dac[i]);
    colours[i] = SDL_MapRGB(surface->format, c.r, c.g, c.b);
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int pitch_pixels = surface->pitch / 4;
  uint32_t* origin = static_cast<uint32_t*>(surface->pixels) + (surface->w - view_width);
  common::DrawPaletteView(colours, -1, SDL_MapRGB(surface->format, 0, 0, 0), 0, origin, view_width,
                          surface->h - ActivityHeight(surface), pitch_pixels);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  g_window.view_dac_generation = pc::g_adapter.dac_generation;
}

// Draws frame `frame` straight into the window's surface: one pass over the
// pixels the window shows, and no texture upload or second copy. Where only
// the picture's pixels changed, only the rows that show them.
void Draw(int64_t frame) {
  WindowState& w = g_window;
  SDL_Surface* surface = SDL_GetWindowSurface(w.window);
  if (!surface) return;
  if (surface->format->BytesPerPixel != 4) {
    const std::string message = std::string("--display=window: the window's pixels are not 32-bit (") +
                                SDL_GetPixelFormatName(surface->format->format) + ")";
    HostExit(kExitUsage, message.c_str());
  }
  const pc::MonitorStamp stamp = pc::MonitorStampOf(frame);
  const int view_width = ViewWidth(surface);
  const Rect fit = FitFourThree(surface->w - view_width, surface->h);
  const bool same_colours = w.lookup_valid && w.format == surface->format->format &&
                            w.lookup_generation == pc::g_adapter.dac_generation &&
                            w.lookup_mask == pc::g_adapter.pel_mask;
  const bool same_fit =
      !w.dirty && fit.x == w.fit.x && fit.y == w.fit.y && fit.width == w.fit.width && fit.height == w.fit.height;
  int first = 0, last = 0;
  if (same_fit && same_colours && stamp.mode == 0x03 && stamp.mode == w.shown.mode &&
      stamp.memory_generation == w.shown.memory_generation && !pc::TextHasBlinkingCells(pc::g_adapter.text)) {
    // Only the blink phase moved on: only the cursor's cell can differ.
    const int row = pc::g_adapter.text.cursor_row;
    pc::RenderTextScreen(pc::g_adapter.text, frame, w.picture.pixels.data(), row, row);
    first = row * pc::kCellHeight;
    last = first + pc::kCellHeight - 1;
    w.scaler.Map(w.picture.pixels.data(), first, last);
  } else if (same_fit && stamp.mode != 0x03 && stamp.mode == w.shown.mode &&
             stamp.memory_generation == w.shown.memory_generation) {
    // Graphics whose memory was not written: only the colours can differ.
    if (same_colours) {
      w.shown = stamp;
      return;
    }
    last = w.picture.height - 1;
  } else {
    pc::MonitorPicture& rendered = w.rendered;
    pc::MonitorRender(frame, rendered);
    const bool same_size = rendered.width == w.picture.width && rendered.height == w.picture.height;
    last = rendered.height - 1;
    // Only the rows whose pixels changed are scaled again.
    bool changed = !(same_fit && same_size) || common::ChangedRows(w.picture.pixels.data(), rendered.pixels.data(),
                                                                   rendered.width, rendered.height, first, last);
    if (!changed && same_colours) {
      w.shown = stamp;
      return;
    }
    w.picture.pixels.swap(rendered.pixels);
    w.picture.width = rendered.width;
    w.picture.height = rendered.height;
    if (!same_fit || !same_size) {
      // A new place or size: the bars are cleared and every row drawn.
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      w.fit = fit;
      if (fit.width > 0 && fit.height > 0) w.scaler.SetSize(fit.width, fit.height, w.picture.width, w.picture.height);
      first = 0;
      last = w.picture.height - 1;
      w.dirty = true;
    }
    if (changed && fit.width > 0 && fit.height > 0) w.scaler.Map(w.picture.pixels.data(), first, last);
    if (!same_colours) {
      first = 0;
      last = w.picture.height - 1;
    }
  }
  SDL_Rect band = {0, 0, surface->w, surface->h};
  if (fit.width > 0 && fit.height > 0) {
    UpdateLookup(surface->format);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const int pitch_pixels = surface->pitch / 4;
    uint32_t* origin = static_cast<uint32_t*>(surface->pixels) + fit.y * pitch_pixels + fit.x;
    int rows = 0;
    const int top = w.scaler.Draw(w.lookup, origin, pitch_pixels, first, last, rows);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    band = {fit.x, fit.y + top, fit.width, rows};
  }
  const bool view_changed = view_width > 0 && (w.dirty || w.view_dac_generation != pc::g_adapter.dac_generation);
  if (view_changed) DrawPaletteBeside(surface, view_width);
  if (view_changed) w.activity_frame = -1;
  if (w.dirty) {
    SDL_UpdateWindowSurface(w.window);
  } else {
    const SDL_Rect rects[2] = {band, {surface->w - view_width, 0, view_width, surface->h}};
    SDL_UpdateWindowSurfaceRects(w.window, rects, view_changed ? 2 : 1);
  }
  w.shown = stamp;
  w.dirty = false;
}

bool Changed(int64_t frame) {
  const WindowState& w = g_window;
  return w.dirty || w.shown != pc::MonitorStampOf(frame);
}

void SaveFrame() {
  for (int n = 1; n < kMaxScreenshots; ++n) {
    char path[32];
    snprintf(path, sizeof path, "palette-demo-%03d.png", n);
    // Claiming the name first means an existing file is never overwritten.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    std::string error;
    if (fd < 0) {
      error = std::string("cannot save the frame as ") + path + ": " + strerror(errno);
    } else {
      close(fd);
      if (DisplaySaveFrame(path, g_window.frame, error)) return;
      unlink(path);
    }
    fprintf(stderr, "palette-demo: %s\n", error.c_str());
    return;
  }
  fprintf(stderr, "palette-demo: cannot save the frame: palette-demo-001.png to -%03d.png all exist\n",
          kMaxScreenshots - 1);
}

// Whether the window is on an X server where no window manager runs (none
// has named itself on the root window, as window managers do): a request
// for full screen would then reach no one, while SDL would size the window's
// pixels for the whole screen all the same.
bool BareXServer() {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(PALETTE_DEMO_HAVE_XLIB)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(g_window.window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data) == Success &&
                     type != None && count > 0;
  if (data) XFree(data);
  return !named;
#else
  return false;
#endif
}

void ToggleFullScreen() {
  WindowState& w = g_window;
  if (w.covering || BareXServer()) {
    // Nothing would act on the request: the window covers the screen itself,
    // and goes back where it was.
    if (!w.covering) {
      SDL_GetWindowPosition(w.window, &w.windowed.x, &w.windowed.y);
      SDL_GetWindowSize(w.window, &w.windowed.w, &w.windowed.h);
      SDL_Rect screen;
      if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w.window), &screen) != 0) return;
      SDL_SetWindowPosition(w.window, screen.x, screen.y);
      SDL_SetWindowSize(w.window, screen.w, screen.h);
    } else {
      SDL_SetWindowSize(w.window, w.windowed.w, w.windowed.h);
      SDL_SetWindowPosition(w.window, w.windowed.x, w.windowed.y);
    }
    w.covering = !w.covering;
  } else {
    const bool full = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  w.dirty = true;
}

void HandleKey(const SDL_KeyboardEvent& event) {
  pc::DosKey key;
  switch (MapWindowKey(event.keysym.sym, event.keysym.mod, key)) {
    case WindowKeyAction::kKey: pc::KeyboardPush(key); break;
    case WindowKeyAction::kToggleFullScreen:
      if (!event.repeat) ToggleFullScreen();
      break;
    case WindowKeyAction::kSaveFrame:
      if (!event.repeat) SaveFrame();
      break;
    case WindowKeyAction::kTogglePaletteView:
      if (!event.repeat) {
        g_window.palette_view = !g_window.palette_view;
        g_window.dirty = true;
      }
      break;
    case WindowKeyAction::kNone: break;
  }
}

void PumpEvents() {
  if (!g_window.video) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: HostExit(kExitBreak);
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) HostExit(kExitBreak);
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          g_window.dirty = true;
        }
        break;
      case SDL_KEYDOWN: HandleKey(event.key); break;
      case SDL_TEXTINPUT: {
        pc::DosKey keys[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        const int count = MapWindowText(event.text.text, keys, SDL_TEXTINPUTEVENT_TEXT_SIZE);
        for (int i = 0; i < count; ++i) pc::KeyboardPush(keys[i]);
        break;
      }
      default: break;
    }
  }
}

// While the program waits for a key: the clock brought up to the host's
// time ends the frames gone by, which draws them (the cursor blinks).
void Idle() {
  PumpEvents();
  g_window.idle = true;
  pc::ClockNow();
  g_window.idle = false;
  if (g_window.window && g_window.dirty) Draw(g_window.frame);
}

void CloseWindow() {
  KeyInputSetDisplayKeys(false);
  g_window.covering = false;
  if (g_window.window && !g_window.lost) SDL_DestroyWindow(g_window.window);
  g_window.window = nullptr;
  g_window.fit = Rect{0, 0, 0, 0};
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
  w.dirty = true;
  Draw(w.frame);
}

// The window system's connection, which becomes readable when events come;
// -1 where it is not known.
int ConnectionFd() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (g_window.window && SDL_GetWindowWMInfo(g_window.window, &info) && info.subsystem == SDL_SYSWM_X11) {
    return ConnectionNumber(info.info.x11.display);
  }
#endif
  return -1;
}

bool Available() {
  std::string why;
  return StartVideo(why);
}

// The X server gone (killed, or its connection cut): Xlib calls this from
// whatever call found out, and ends the process if it returns. The way out
// instead: the recording completed, the terminal given back, one line.
int DisplayLost(void*) {
  g_window.lost = true;
  HostExit(kExitDisplayLost, "--display=window: the display was lost");
}

// Xlib is in the process where SDL's x11 driver runs; its handler is set
// through it, without linking it.
void WatchTheConnection() {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  const auto set_handler = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetIOErrorHandler"));
  if (set_handler) set_handler(DisplayLost);
  dlclose(xlib);
}

bool Open(std::string& error) {
  std::string why;
  if (!StartVideo(why)) {
    error = "--display=window: no display server answers (" + why + ")";
    return false;
  }
  OpenWindow();
  WatchTheConnection();
  KeyInputSetIdleHook(Idle, kIdlePeriodMs, ConnectionFd());
  return true;
}

// The picture's size changes with the mode: the next frame draws it whole.
void ModeChanged(uint8_t) { g_window.dirty = true; }

// The activity view alone, where the picture did not change.
bool ShowActivity(int64_t frame) {
  SDL_Surface* surface = SDL_GetWindowSurface(g_window.window);
  if (!surface || !DrawActivityBeside(surface, frame)) return false;
  const int height = ActivityHeight(surface), view_width = ViewWidth(surface);
  const SDL_Rect rect = {surface->w - view_width, surface->h - height, view_width, height};
  SDL_UpdateWindowSurfaceRects(g_window.window, &rect, 1);
  return true;
}

void FrameEnded(int64_t frame) {
  g_window.frame = frame;
  if (!g_window.idle) PumpEvents();
  if (!g_window.window || !(Changed(frame) || g_window.palette_view) || !DisplayFrameWanted(frame)) return;
  const bool changed = Changed(frame);
  if (changed) Draw(frame);
  if (ShowActivity(frame) || changed) DisplayFrameShown(frame, 0);
}

void Close() {
  CloseWindow();
  if (g_window.lost) return;
  if (g_window.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_window.video = false;
  SDL_Quit();
}

}  // namespace

const Display palette_demo_window = {"window", Available, Open, ModeChanged, FrameEnded, Close};

}  // namespace host
