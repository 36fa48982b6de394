// --record: the frames of the graphics part, from the switch to mode 13h to
// the switch back, or every frame of a range given with the file, text
// screens included, written to an animation with their true timing.
//
// The recorder watches every frame end and takes the monitor's picture as
// the clock leaves the frame, the same moment a snapshot sees. Without a
// range a frame belongs to the recording when the adapter is in mode 13h;
// with one, when its number is in the range, whatever it shows.
//
// Frame n starts at (n - first) / 70.0863 Hz, first being the first frame
// recorded, rounded to the millisecond each time, so rounding never adds up;
// the video formats count whole frames instead. Every frame counts as one
// period of mode 13h: mode 03h's frames are 4.4 in a million shorter, which
// takes almost four minutes of text to make a millisecond. In real time the
// host time the clock spent paused is added, so a pause shows as a longer
// frame. A frame equal to the one before only lengthens it, except in the
// formats that take every frame (the videos, at a constant frame rate).
//
// A file holds frames of one size, and a text screen needs a larger one
// than the graphics in some formats (.mkv, .webp, .gif). A range with no
// end (FIRST-:), or longer than kKeptFrames, has the larger frame from the
// start. A shorter one is written at the graphics' size while it shows
// graphics, and its frames are kept: if it meets a text screen, the file is
// begun again with the larger frame and they are written into it once more.
//
// The file is written beside its name as NAME.part (NAME.1.part ... where
// that is taken: see part_file.h) and renamed into place
// when complete. When the program ends inside the recording (the keys ran
// out, the break key, a signal) the file is completed with the frames that
// ended: it is a true record of what was on the screen. A write failure
// ends the program and leaves no file under the name.
#include "platform/host/capture/recorder.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/common/message.h"
#include "platform/host/capture/part_file.h"
#include "platform/host/capture/record_format.h"
#include "platform/host/process/exit.h"
#include "platform/pc/adapter.h"
#include "platform/pc/clock.h"
#include "platform/pc/monitor.h"

namespace host {

#ifndef PALETTE_DEMO_HAVE_WEBP
const RecordFormat* WebpFormat() { return nullptr; }
#endif
#ifndef PALETTE_DEMO_HAVE_GIF
const RecordFormat* GifFormat() { return nullptr; }
#endif
#ifndef PALETTE_DEMO_HAVE_FFMPEG
const RecordFormat* Mp4Format() { return nullptr; }
const RecordFormat* WebmFormat() { return nullptr; }
const RecordFormat* MkvFormat() { return nullptr; }
#endif

namespace {

enum class Stage { kClosed, kWaiting, kRecording, kDone };

// The longest range that may start at the graphics' size: 14.6 s, so that
// at most 66 MB are kept and starting again costs at most about 1 s of
// encoding at maximum speed.
constexpr int64_t kKeptFrames = 1024;

// A frame written at the graphics' size, kept in case the file must be begun
// again.
struct KeptFrame {
  std::shared_ptr<const std::vector<uint8_t>> pixels;  // shared with the frames before while unchanged
  uint8_t dac[256][3];
  FrameStart start;
  bool repeat;
};

struct RecorderState {
  Stage stage = Stage::kClosed;
  const RecordFormat* format = nullptr;
  std::string path;
  PartFile part;            // the file being written
  bool any_screen = false;  // a range was given: text screens are recorded too
  int64_t wanted_first_frame = 0;
  int64_t wanted_last_frame = -1;
  int64_t first_frame = 0;
  int64_t last_frame = 0;     // the last recorded frame that ended
  int64_t pause_base_ns = 0;  // where the clock's start stood before the recording
  bool have_pause_base = false;
  int64_t pause_ns = 0;  // host time paused before the next frame starts
  int64_t last_start_ms = -1;
  pc::MonitorPicture picture;  // the last frame handed to the format
  pc::MonitorPicture rendered;
  uint8_t dac[256][3];
  pc::MonitorStamp stamp = {};
  bool with_text = false;    // the file's frame holds text screens
  bool provisional = false;  // it does not, but a text screen may yet come
  std::vector<KeptFrame> kept;
};

RecorderState g_recorder;

struct FormatName {
  const char* extension;
  const char* name;
  const char* library;  // named when the format is not built in
  const RecordFormat* (*format)();
};

const FormatName kFormats[] = {
    {".webp", "WebP", "libwebp", WebpFormat},
    {".gif", "GIF", "giflib", GifFormat},
    {".mp4", "MP4", "FFmpeg's libavcodec and libavformat", Mp4Format},
    {".webm", "WebM", "FFmpeg's libavcodec and libavformat", WebmFormat},
    {".mkv", "Matroska", "FFmpeg's libavcodec and libavformat", MkvFormat},
};

// A file name fit for a one-line message.
std::string Shown(const std::string& path) { return common::Printable(path, 200); }

// Host time by which pauses have moved the clock's start, real time only.
int64_t ClockStartNanos() { return pc::ClockIsMax() ? 0 : pc::ClockHostNanosAtDot(0); }

FrameStart StartOf(int64_t frame, int64_t pause_ns) {
  const int64_t frames = frame - g_recorder.first_frame;
  const double ms = static_cast<double>(frames) * 1000.0 / pc::kRefreshHz + static_cast<double>(pause_ns) / 1e6;
  const double paused_frames = static_cast<double>(pause_ns) * pc::kRefreshHz / 1e9;
  return {static_cast<int64_t>(llround(ms)), frames + static_cast<int64_t>(llround(paused_frames))};
}

void Discard() {
  if (g_recorder.format) g_recorder.format->abandon();
  PartFileDiscard(g_recorder.part);
  g_recorder.kept.clear();
  g_recorder.stage = Stage::kDone;
}

[[noreturn]] void Fail(const std::string& why) {
  Discard();
  const std::string message = "--record: cannot write " + Shown(g_recorder.path) + ": " + why;
  HostExit(kExitIoError, message.c_str());
}

void Add(const RecordPicture& picture, FrameStart start, bool repeat) {
  std::string error;
  if (!g_recorder.format->add(picture, start, repeat, error)) Fail(error);
}

// A text screen has come: the file is begun again with the frame that holds
// it, and the frames kept are written into it.
void BeginWithText() {
  g_recorder.format->abandon();
  std::string error;
  FILE* file = g_recorder.part.file;
  if (fflush(file) != 0 || fseek(file, 0, SEEK_SET) != 0 || ftruncate(fileno(file), 0) != 0) Fail(strerror(errno));
  if (!g_recorder.format->begin(file, g_recorder.part.part, true, error)) Fail(error);
  g_recorder.with_text = true;
  g_recorder.provisional = false;
  for (const KeptFrame& frame : g_recorder.kept) {
    Add({pc::kScreenWidth, pc::kScreenHeight, frame.pixels->data(), frame.dac}, frame.start, frame.repeat);
  }
  g_recorder.kept.clear();
}

void Keep(const RecordPicture& picture, FrameStart start, bool repeat) {
  std::vector<KeptFrame>& kept = g_recorder.kept;
  kept.emplace_back();
  KeptFrame& frame = kept.back();
  const size_t bytes = static_cast<size_t>(picture.width) * picture.height;
  if (kept.size() > 1 && memcmp(kept[kept.size() - 2].pixels->data(), picture.pixels, bytes) == 0) {
    frame.pixels = kept[kept.size() - 2].pixels;
  } else {
    frame.pixels = std::make_shared<const std::vector<uint8_t>>(picture.pixels, picture.pixels + bytes);
  }
  memcpy(frame.dac, picture.dac, sizeof frame.dac);
  frame.start = start;
  frame.repeat = repeat;
}

// Completes the file with the last frame ending at `end_frame`'s start.
void Finish(int64_t end_frame) {
  g_recorder.kept.clear();
  std::string error;
  if (!g_recorder.format->finish(StartOf(end_frame, g_recorder.pause_ns), error)) Fail(error);
  g_recorder.format->abandon();
  if (!PartFileClose(g_recorder.part, error)) Fail(error);
  g_recorder.stage = Stage::kDone;
}

// Takes the monitor's picture of `frame`, unless its stamp says it is the
// last one again; true if it shows what the last one showed.
bool TakePicture(int64_t frame, bool first) {
  const pc::MonitorStamp stamp = pc::MonitorStampOf(frame);
  if (!first && stamp == g_recorder.stamp) return true;
  g_recorder.stamp = stamp;
  pc::MonitorRender(frame, g_recorder.rendered);
  // Rewriting a value the DAC already holds still moves the stamp on.
  const bool same = !first && g_recorder.rendered.width == g_recorder.picture.width &&
                    g_recorder.rendered.pixels == g_recorder.picture.pixels &&
                    memcmp(pc::g_adapter.dac, g_recorder.dac, sizeof g_recorder.dac) == 0;
  if (!same) {
    std::swap(g_recorder.picture, g_recorder.rendered);
    memcpy(g_recorder.dac, pc::g_adapter.dac, sizeof g_recorder.dac);
  }
  return same;
}

void Capture(int64_t frame, int64_t pause_ns) {
  const FrameStart start = StartOf(frame, pause_ns);
  const bool first = g_recorder.last_start_ms < 0;
  const bool repeat = TakePicture(frame, first);
  if (!first && (start.ms <= g_recorder.last_start_ms || repeat) && !g_recorder.format->every_frame) return;
  g_recorder.last_start_ms = start.ms;
  const pc::MonitorPicture& shown = g_recorder.picture;
  const RecordPicture picture = {shown.width, shown.height, shown.pixels.data(), g_recorder.dac};
  const bool text = shown.width != pc::kScreenWidth;
  if (g_recorder.provisional && text) BeginWithText();
  if (g_recorder.provisional) Keep(picture, start, repeat);
  Add(picture, start, repeat);
}

void FrameEnded(int64_t frame) {
  if (g_recorder.stage != Stage::kWaiting && g_recorder.stage != Stage::kRecording) return;
  const bool wanted = (g_recorder.any_screen || pc::g_adapter.mode == 0x13) && frame >= g_recorder.wanted_first_frame &&
                      (g_recorder.wanted_last_frame < 0 || frame <= g_recorder.wanted_last_frame);
  if (g_recorder.stage == Stage::kWaiting) {
    if (!wanted || !g_recorder.have_pause_base) {
      g_recorder.pause_base_ns = ClockStartNanos();
      g_recorder.have_pause_base = true;
    }
    if (!wanted) return;
    g_recorder.stage = Stage::kRecording;
    g_recorder.first_frame = frame;
    g_recorder.pause_ns = 0;
  }
  if (!wanted) {
    // Back in text mode: this frame is the first one after the graphics part.
    Finish(frame);
    return;
  }
  Capture(frame, g_recorder.pause_ns);
  // Pauses during this frame lengthen it and move every later start.
  g_recorder.pause_ns = ClockStartNanos() - g_recorder.pause_base_ns;
  g_recorder.last_frame = frame;
  if (frame == g_recorder.wanted_last_frame) Finish(frame + 1);
}

}  // namespace

bool RecorderOpen(const std::string& path, bool any_screen, int64_t first_frame, int64_t last_frame,
                  std::string& error) {
  const FormatName* name = nullptr;
  for (const FormatName& candidate : kFormats) {
    if (common::EndsWithAnyCase(path, candidate.extension)) name = &candidate;
  }
  if (!name) {
    error = "--record: " + Shown(path) + ": the file name must end in .webp, .gif, .mp4, .webm or .mkv";
    return false;
  }
  const RecordFormat* format = name->format();
  if (!format) {
    error = "--record: " + Shown(path) + ": " + name->name + " recording is not built into this program (it needs " +
            name->library + ")";
    return false;
  }

  struct stat status;
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    error = "--record: " + Shown(path) + " is a folder";
    return false;
  }
  g_recorder = RecorderState();
  g_recorder.path = path;
  g_recorder.any_screen = any_screen;
  g_recorder.wanted_first_frame = first_frame;
  g_recorder.wanted_last_frame = last_frame;
  const bool may_show_text = any_screen && !format->one_frame_size;
  g_recorder.with_text = may_show_text && (last_frame < 0 || last_frame - first_frame >= kKeptFrames);
  g_recorder.provisional = may_show_text && !g_recorder.with_text;
  std::string why;
  if (!PartFileOpen(path, g_recorder.part, why)) {
    error = "--record: cannot write " + Shown(path) + ": " + why;
    return false;
  }
  if (!format->begin(g_recorder.part.file, g_recorder.part.part, g_recorder.with_text, error)) {
    error = "--record: " + Shown(path) + ": " + error;
    PartFileDiscard(g_recorder.part);
    return false;
  }
  g_recorder.format = format;
  g_recorder.stage = Stage::kWaiting;
  pc::ClockAddFrameEndHook(FrameEnded);
  return true;
}

void RecorderClose() {
  switch (g_recorder.stage) {
    case Stage::kRecording: Finish(g_recorder.last_frame + 1); break;
    case Stage::kWaiting:
      Discard();
      fprintf(stderr, "palette-demo: no frame to record was shown; %s not written\n", Shown(g_recorder.path).c_str());
      break;
    case Stage::kClosed:
    case Stage::kDone: break;
  }
}

}  // namespace host
