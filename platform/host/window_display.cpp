// The window display (SDL2): a window while mode 13h is set, the picture at
// 4:3 and letterboxed. Pixels stay sharp with even rows: the picture is
// blown up by a whole number with nearest-pixel sampling, then brought down
// to the window linearly. SDL has no indexed textures, so each frame goes
// through a 256-entry lookup of the DAC into a streaming ARGB texture.
//
// Alt+Enter toggles full screen and Ctrl+F5 saves the frame as
// palette-demo-NNN.png; neither reaches the program. Closing the window ends
// the program as the break key does.
#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/host/adapter.h"
#include "platform/host/display.h"
#include "platform/host/fit.h"
#include "platform/host/keyboard.h"
#include "platform/host/png.h"
#include "platform/host/session.h"
#include "platform/host/window_keys.h"

namespace host {

namespace {

constexpr int kIdlePeriodMs = 10;  // how often events are seen while a key is awaited
constexpr int kMaxScreenshots = 1000;

struct WindowState {
  bool video = false;  // SDL's video subsystem is up
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;  // 320x200, the frame as it is
  SDL_Texture* blown_up = nullptr;  // the picture times a whole number, or null
  int blown_up_scale = 0;
  bool targets = false;  // the renderer can draw into textures
  uint32_t lookup[256];
  uint32_t lookup_generation = 0;
  uint8_t lookup_mask = 0;
  bool lookup_valid = false;
  uint32_t shown_dac_generation = 0, shown_vram_generation = 0;
  bool dirty = true;  // the window needs drawing whatever the adapter did
};

WindowState g_window;

bool StartVideo(std::string& why) {
  if (g_window.video) return true;
  // Signals stay the program's: Ctrl+C in a terminal is a key here.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0)) {
    why = std::string("SDL's ") + driver + " driver shows nothing";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  g_window.video = true;
  return true;
}

void UpdateLookup() {
  WindowState& w = g_window;
  if (w.lookup_valid && w.lookup_generation == g_adapter.dac_generation && w.lookup_mask == g_adapter.pel_mask) return;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = g_adapter.dac[i & g_adapter.pel_mask];
    w.lookup[i] = 0xFF000000u | (uint32_t{ExpandIntensity(c[0])} << 16) | (uint32_t{ExpandIntensity(c[1])} << 8) |
                  ExpandIntensity(c[2]);
  }
  w.lookup_generation = g_adapter.dac_generation;
  w.lookup_mask = g_adapter.pel_mask;
  w.lookup_valid = true;
}

void UploadPicture() {
  UpdateLookup();
  void* pixels;
  int pitch;
  if (SDL_LockTexture(g_window.picture, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < kScreenHeight; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    const uint8_t* source = g_adapter.vram + y * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) row[x] = g_window.lookup[source[x]];
  }
  SDL_UnlockTexture(g_window.picture);
}

// The intermediate texture for a picture shown at `shown`: the smallest
// whole multiple of 320x200 at least as large, so the last step shrinks.
SDL_Texture* BlownUp(const Rect& shown) {
  WindowState& w = g_window;
  if (!w.targets) return nullptr;
  int scale = (shown.width + kScreenWidth - 1) / kScreenWidth;
  const int for_height = (shown.height + kScreenHeight - 1) / kScreenHeight;
  if (for_height > scale) scale = for_height;
  if (scale < 1) scale = 1;
  if (scale != w.blown_up_scale || !w.blown_up) {
    if (w.blown_up) SDL_DestroyTexture(w.blown_up);
    w.blown_up = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   kScreenWidth * scale, kScreenHeight * scale);
    w.blown_up_scale = scale;
    if (!w.blown_up) {
      w.targets = false;
      return nullptr;
    }
    SDL_SetTextureScaleMode(w.blown_up, SDL_ScaleModeLinear);
  }
  return w.blown_up;
}

void Draw() {
  WindowState& w = g_window;
  UploadPicture();
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(w.renderer, &width, &height);
  const Rect fit = FitFourThree(width, height);
  const SDL_Rect shown = {fit.x, fit.y, fit.width, fit.height};
  SDL_Texture* blown_up = BlownUp(fit);
  if (blown_up) {
    SDL_SetRenderTarget(w.renderer, blown_up);
    SDL_RenderCopy(w.renderer, w.picture, nullptr, nullptr);
    SDL_SetRenderTarget(w.renderer, nullptr);
  }
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, blown_up ? blown_up : w.picture, nullptr, &shown);
  SDL_RenderPresent(w.renderer);
  w.shown_dac_generation = g_adapter.dac_generation;
  w.shown_vram_generation = g_adapter.vram_generation;
  w.dirty = false;
}

bool Changed() {
  const WindowState& w = g_window;
  return w.dirty || w.shown_dac_generation != g_adapter.dac_generation ||
         w.shown_vram_generation != g_adapter.vram_generation || w.lookup_mask != g_adapter.pel_mask;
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
      if (WriteAdapterPng(path, error)) return;
      unlink(path);
    }
    fprintf(stderr, "palette-demo: %s\n", error.c_str());
    return;
  }
  fprintf(stderr, "palette-demo: cannot save the frame: palette-demo-001.png to -%03d.png all exist\n",
          kMaxScreenshots - 1);
}

void ToggleFullScreen() {
  SDL_Window* window = g_window.window;
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  g_window.dirty = true;
}

void HandleKey(const SDL_KeyboardEvent& event) {
  DosKey key;
  switch (MapWindowKey(event.keysym.sym, event.keysym.mod, key)) {
    case WindowKeyAction::kKey:
      KeyboardPush(key);
      break;
    case WindowKeyAction::kToggleFullScreen:
      if (!event.repeat) ToggleFullScreen();
      break;
    case WindowKeyAction::kSaveFrame:
      if (!event.repeat) SaveFrame();
      break;
    case WindowKeyAction::kNone:
      break;
  }
}

void PumpEvents() {
  if (!g_window.video) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        HostExit(kExitBreak);
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) HostExit(kExitBreak);
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          g_window.dirty = true;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        g_window.dirty = true;
        break;
      case SDL_KEYDOWN:
        HandleKey(event.key);
        break;
      case SDL_TEXTINPUT: {
        // Alt+Enter must not also type a character.
        if (SDL_GetModState() & KMOD_ALT) break;
        DosKey keys[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        const int count = MapWindowText(event.text.text, keys, SDL_TEXTINPUTEVENT_TEXT_SIZE);
        for (int i = 0; i < count; ++i) KeyboardPush(keys[i]);
        break;
      }
      default:
        break;
    }
  }
}

void Idle() {
  PumpEvents();
  if (g_window.window && g_window.dirty) Draw();
}

void CloseWindow() {
  WindowState& w = g_window;
  if (w.blown_up) SDL_DestroyTexture(w.blown_up);
  if (w.picture) SDL_DestroyTexture(w.picture);
  if (w.renderer) SDL_DestroyRenderer(w.renderer);
  if (w.window) SDL_DestroyWindow(w.window);
  w.blown_up = w.picture = nullptr;
  w.renderer = nullptr;
  w.window = nullptr;
  w.blown_up_scale = 0;
}

void OpenWindow() {
  WindowState& w = g_window;
  SDL_DisplayMode desktop;
  Rect size = DefaultWindowSize(0, 0);
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) size = DefaultWindowSize(desktop.w, desktop.h);
  w.window = SDL_CreateWindow("palette-demo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (w.renderer) {
    w.picture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                  kScreenHeight);
  }
  if (!w.picture) {
    const std::string message = std::string("--display=window: cannot open a window: ") + SDL_GetError();
    CloseWindow();
    HostExit(kExitUsage, message.c_str());
  }
  SDL_SetTextureScaleMode(w.picture, SDL_ScaleModeNearest);
  SDL_RendererInfo info;
  w.targets = SDL_GetRendererInfo(w.renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  SDL_SetWindowMinimumSize(w.window, kScreenWidth, kScreenHeight * 6 / 5);
  w.dirty = true;
  Draw();
}

bool Available() {
  std::string why;
  return StartVideo(why);
}

bool Open(std::string& error) {
  std::string why;
  if (!StartVideo(why)) {
    error = "--display=window: no display server answers (" + why + ")";
    return false;
  }
  KeyboardAddDisplayKeys();
  KeyboardSetIdleHook(Idle, kIdlePeriodMs);
  return true;
}

void ModeChanged(uint8_t mode) {
  if (mode == 0x13 && !g_window.window) OpenWindow();
  if (mode != 0x13 && g_window.window) CloseWindow();
}

void FrameEnded(int64_t frame) {
  PumpEvents();
  if (!g_window.window || !Changed() || !DisplayFrameWanted(frame)) return;
  Draw();
  DisplayFrameShown(frame, 0);
}

void Close() {
  CloseWindow();
  if (g_window.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_window.video = false;
  SDL_Quit();
}

}  // namespace

const Display kWindowDisplay = {"window", Available, Open, ModeChanged, FrameEnded, Close};

}  // namespace host
