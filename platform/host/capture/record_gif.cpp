// Animated GIF through giflib, resampled to 50 frames a second: browsers
// show delays of 10 ms or less as 100 ms, so each 20 ms tick shows the frame
// current at its start. Every image carries the DAC as its own colour table,
// since the palette changes while the indices do not. The screen is
// 320x200, or 640x400 in a file that holds text screens, as the WebP's
// canvas (record_webp.cpp).
#include <errno.h>
#include <gif_lib.h>
#include <string.h>

#include <vector>

#include "platform/host/capture/record_canvas.h"
#include "platform/host/capture/record_format.h"
#include "platform/pc/adapter.h"
#include "platform/pc/text_screen.h"

namespace host {

namespace {

constexpr int64_t kTickMs = 20;
constexpr int64_t kMaxDelayTicks = 65535 / 2;  // the delay field holds centiseconds

struct GifState {
  GifFileType* gif = nullptr;
  int write_errno = 0;  // what the failed write of the file said
  bool have_pending = false;
  int64_t ticks_written = 0;
  CanvasMap graphics_map;  // the pictures into the screen
  CanvasMap text_map;
  std::vector<uint8_t> pending_pixels;  // on the screen, as DAC entries
  uint8_t pending_dac[256][3];
};

GifState g_gif;

int Write(GifFileType* gif, const GifByteType* bytes, int count) {
  FILE* file = static_cast<FILE*>(gif->UserData);
  const size_t written = fwrite(bytes, 1, static_cast<size_t>(count), file);
  if (written != static_cast<size_t>(count)) g_gif.write_errno = errno;
  return static_cast<int>(written);
}

std::string GifError(int code) {
  if (g_gif.write_errno) return strerror(g_gif.write_errno);
  const char* why = GifErrorString(code);
  return why ? why : "giflib failed";
}

bool Fail(std::string& error) {
  error = GifError(g_gif.gif ? g_gif.gif->Error : 0);
  return false;
}

// The first tick at or after `ms`.
int64_t TickAt(int64_t ms) { return (ms + kTickMs - 1) / kTickMs; }

bool PutImage(int ticks, std::string& error) {
  GraphicsControlBlock control = {DISPOSE_DO_NOT, false, ticks * 2, NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb c = pc::DacToRgb(g_gif.pending_dac[i]);
    colours[i] = {c.r, c.g, c.b};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  if (!map) {
    error = "out of memory";
    return false;
  }
  const int width = g_gif.graphics_map.width;
  const int height = g_gif.graphics_map.height;
  bool ok = EGifPutExtension(g_gif.gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
            EGifPutImageDesc(g_gif.gif, 0, 0, width, height, false, map) == GIF_OK;
  for (int y = 0; ok && y < height; ++y) {
    ok = EGifPutLine(g_gif.gif, g_gif.pending_pixels.data() + static_cast<size_t>(y) * width, width) == GIF_OK;
  }
  GifFreeMapObject(map);
  return ok || Fail(error);
}

// Writes the pending frame for the ticks that start before `until_ms`.
bool FlushPending(int64_t until_ms, std::string& error) {
  if (!g_gif.have_pending) return true;
  int64_t ticks = TickAt(until_ms) - g_gif.ticks_written;
  while (ticks > 0) {
    const int64_t now = ticks < kMaxDelayTicks ? ticks : kMaxDelayTicks;
    if (!PutImage(static_cast<int>(now), error)) return false;
    g_gif.ticks_written += now;
    ticks -= now;
  }
  return true;
}

void Abandon() {
  if (g_gif.gif) EGifCloseFile(g_gif.gif, nullptr);
  g_gif.gif = nullptr;
  g_gif.have_pending = false;
}

bool Begin(FILE* file, const std::string&, bool with_text, std::string& error) {
  Abandon();
  g_gif.write_errno = 0;
  g_gif.ticks_written = 0;
  const int width = with_text ? 2 * pc::kScreenWidth : pc::kScreenWidth;
  const int height = with_text ? 2 * pc::kScreenHeight : pc::kScreenHeight;
  g_gif.graphics_map = MapOntoCanvas(pc::kScreenWidth, pc::kScreenHeight, width, height);
  g_gif.text_map = MapOntoCanvas(pc::kTextPictureWidth, pc::kTextPictureHeight, width, height);
  g_gif.pending_pixels.resize(static_cast<size_t>(width) * height);
  int code = 0;
  g_gif.gif = EGifOpen(file, Write, &code);
  if (!g_gif.gif) {
    error = GifError(code);
    return false;
  }
  EGifSetGifVersion(g_gif.gif, true);
  // NETSCAPE2.0 application block: loop forever.
  static const GifByteType kLoopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopForever[] = {1, 0, 0};
  if (EGifPutScreenDesc(g_gif.gif, width, height, 8, 0, nullptr) != GIF_OK ||
      EGifPutExtensionLeader(g_gif.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(g_gif.gif, sizeof kLoopName, kLoopName) != GIF_OK ||
      EGifPutExtensionBlock(g_gif.gif, sizeof kLoopForever, kLoopForever) != GIF_OK ||
      EGifPutExtensionTrailer(g_gif.gif) != GIF_OK) {
    Fail(error);
    Abandon();
    return false;
  }
  return true;
}

bool Add(const RecordPicture& picture, FrameStart start, bool, std::string& error) {
  const int64_t start_ms = start.ms;
  if (!FlushPending(start_ms, error)) return false;
  const CanvasMap& map = picture.width == pc::kTextPictureWidth ? g_gif.text_map : g_gif.graphics_map;
  MapPicture(picture.pixels, picture.width, map, g_gif.pending_pixels.data());
  memcpy(g_gif.pending_dac, picture.dac, sizeof g_gif.pending_dac);
  g_gif.have_pending = true;
  return true;
}

bool Finish(FrameStart end, std::string& error) {
  const int64_t end_ms = end.ms;
  if (!FlushPending(end_ms, error)) return false;
  g_gif.have_pending = false;
  int code = 0;
  GifFileType* gif = g_gif.gif;
  g_gif.gif = nullptr;
  if (EGifCloseFile(gif, &code) != GIF_OK) {
    error = GifError(code);
    return false;
  }
  return true;
}

const RecordFormat kGif = {Begin, Add, Finish, Abandon, false, false};

}  // namespace

const RecordFormat* GifFormat() { return &kGif; }

}  // namespace host
