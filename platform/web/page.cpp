// The web front of the emulated PC. The page's side is page.js, reached as
// `Module.page`; the functions below named Js* are its calls.
//
// Time is the browser's clock (performance.now). A sleep waits for the first
// animation frame at or after its time, so the machine runs in bursts, one
// per frame of the browser's monitor, each bringing the 70.0863 Hz clock up
// to the present. The picture is put on the page as a burst ends, before
// the machine waits: of the frames a burst ended only the last is shown, the
// others are dropped, never queued. At maximum speed the machine gives the
// browser one animation frame after every slice of work.
//
// Where the browser composites without a GPU, the picture is scaled here, as
// the window scales it (PictureScaler), to the canvas's own size in device
// pixels, so that the browser shows the canvas dot for dot and resamples
// nothing: its smoothing in software cost more than the scaling does here.
// With a GPU the page looks the colours up itself (the WebGL2 path of
// page.js): it takes the screen's colour indices, only the rows that changed,
// and the DAC's colours when they changed, and nothing is scaled here; where
// it has no WebGL2, it takes the picture at its own size and has the browser
// scale it.
#include "platform/web/page.h"

#include <emscripten.h>
#include <string.h>

#include "platform/common/activity_view.h"
#include "platform/common/dac_lookup.h"
#include "platform/common/palette_view.h"
#include "platform/common/run_steps.h"
#include "platform/common/png.h"
#include "platform/common/scaler.h"
#include "platform/common/snapshot_bytes.h"
#include "platform/pc/activity.h"
#include "platform/pc/adapter.h"
#include "platform/pc/bios.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/monitor.h"
#include "platform/pc/run.h"
#include "platform/pc/text_screen.h"
#include "platform/web/page_activity.h"

// clang-format off
EM_JS(double, JsNowMs, (), { return performance.now(); });
// Resolves at the first animation frame at or after `until_ms` (never, for
// a negative time) or, with `for_key`, as soon as a key is queued.
EM_ASYNC_JS(void, JsWait, (double until_ms, int for_key), { await Module.page.wait(until_ms, for_key != 0); });
EM_ASYNC_JS(void, JsHalt, (), { await new Promise(() => {}); });
// The next queued key as packed by PageMapKey, which enters the keyboard as
// a key script's key of `frame` would; -1 for none.
EM_JS(int, JsNextKey, (double frame), { return Module.page.nextKey(frame); });
// A speed the page asked for since the last call: -1 none, 0 maximum, else the factor.
EM_JS(double, JsTakeSpeed, (), { return Module.page.takeSpeed(); });
EM_JS(int, JsViewSide, (), { return Module.page.viewSide(); });
// The monitor canvas's size in device pixels, width << 16 | height; 0 when
// the page takes the picture at its own size and scales it itself; -1 when
// it takes the colour indices and the DAC's colours and looks them up
// itself.
EM_JS(int, JsMonitorSize, (), { return Module.page.monitorSize(); });
EM_JS(int, JsMarkedEntry, (), { return Module.page.markedEntry(); });
// The last frame ended; the monitor's picture as the page takes it (RGBA,
// `width` x `height`; null when unchanged or where the page looks the
// colours up) of which `row_count` rows from `first_row` changed; the
// picture's colour indices (`source_width` x `source_height`) and the DAC,
// which stay valid views for pointing at; the 256 colours (RGBA) the
// indices stand for, where the page looks them up and they changed, else
// null; and
// the palette view, `side` dots square, in two layers, each null when
// unchanged: its frame (RGBA: the background, the mark, the cells clear) and
// the 256 colours (RGBA) of its cells, `pitch` dots apart from (`left`,
// `top`), the last `gap` dots of each the frame's.
EM_JS(void, JsShow, (double frame, const uint32_t* rgba, int width, int height, int first_row, int row_count,
                     const uint8_t* indices, int source_width, int source_height, const uint8_t* dac,
                     const uint32_t* colours, const uint32_t* view_frame, const uint32_t* view_colours, int side,
                     int left, int top, int pitch, int gap), {
  const pixels = source_width * source_height;
  Module.page.show(frame, rgba ? HEAPU8.subarray(rgba, rgba + 4 * width * height) : null, width, height, first_row,
                   row_count, HEAPU8.subarray(indices, indices + pixels), source_width, source_height,
                   HEAPU8.subarray(dac, dac + 768), colours ? HEAPU8.subarray(colours, colours + 4 * 256) : null,
                   view_frame ? HEAPU8.subarray(view_frame, view_frame + 4 * side * side) : null,
                   view_colours ? HEAPU8.subarray(view_colours, view_colours + 4 * 256) : null,
                   {side, left, top, pitch, gap});
});
EM_JS(void, JsPaused, (int paused), { Module.page.paused(paused != 0); });
EM_JS(void, JsMode, (int mode), { Module.page.mode(mode); });
// The text screen's 25 rows, each ended by LF.
EM_JS(void, JsTextRows, (const char* rows), { Module.page.textRows(UTF8ToString(rows)); });
// A snapshot's bytes (null for a frame never shown) and their type.
EM_JS(void, JsSnapshot, (int frame, const char* name, const uint8_t* bytes, int size, const char* type), {
  Module.page.snapshot(frame, UTF8ToString(name), size > 0 ? HEAPU8.slice(bytes, bytes + size) : null,
                       UTF8ToString(type));
});
EM_JS(void, JsEnded, (int status, const char* message), { Module.page.ended(status, message ? UTF8ToString(message) : ""); });
EM_JS(void, JsRefused, (const char* error), { Module.page.refused(UTF8ToString(error)); });
EM_JS(void, JsUsage, (const char* text), { Module.page.usage(UTF8ToString(text)); });
// clang-format on

namespace web {

namespace {

// At maximum speed the machine runs this long before the browser gets a frame.
constexpr double kMaxSpeedSliceMs = 12.0;
// A burst may catch up this much time; a longer gap (a hidden tab) loses its
// frames, and the clock keeps its schedule.
constexpr int64_t kCatchUpLimitNs = 250000000;
constexpr uint32_t kViewBackground = 0xFF161616u;  // RGBA in memory: the page's dark grey
constexpr uint32_t kViewMark = 0xFFFFFFFFu;

struct PageState {
  std::vector<common::SnapshotRequest> snapshots;
  double yielded_ms = 0;
  bool paused = false;
  bool watching = false;     // frames are shown
  bool frame_ended = false;  // since the picture was last put on the page
  // The last frame that ended, which the monitor shows as the window does
  // and as --snapshot saves it (the cursor's blink of that frame).
  int64_t last_frame = -1;
  pc::MonitorStamp shown = {};
  bool picture_valid = false;
  pc::MonitorPicture indices;   // the monitor's picture, DAC entries
  pc::MonitorPicture rendered;  // the next one, compared with it
  // The picture as the page takes it, RGBA: scaled to the monitor canvas's
  // size, or at its own size where the page scales it (JsMonitorSize 0);
  // none where the page looks the colours up (-1), which takes `colours`.
  int monitor_size = -2;
  common::PictureScaler scaler;
  int scaled_width = 0, scaled_height = 0;
  std::vector<uint32_t> scaled;
  uint32_t colours[256];
  bool colours_changed = false;  // since the page last took them
  uint32_t text_generation = 0;  // of the rows last given to the page
  bool text_valid = false;
  std::vector<uint32_t> view;  // the palette view's frame
  uint32_t view_colours[256];
  int view_side = 0, view_marked = -1;
  uint32_t view_dac_generation = 0;
  bool view_valid = false;
  int mode_told = -1;  // the mode the page was last told of
  std::vector<uint32_t> timeline;
};

PageState g_page;

int64_t NowNanos() { return static_cast<int64_t>(JsNowMs() * 1e6); }

// A speed the page asked for; true when there was one.
bool ApplySpeed() {
  const double speed = JsTakeSpeed();
  if (speed < 0) return false;
  pc::ClockChangeSpeed(speed == 0 ? pc::Pace::kMax : pc::Pace::kRealTime, speed == 0 ? 1.0 : speed);
  return true;
}

void ShowEndedFrame();

void SleepUntil(int64_t ns) {
  // The clock sleeps again when woken early by a change of speed. A burst
  // that is behind goes on at once, and what it shows is put on the page
  // only when it waits: the browser draws nothing before.
  if (ApplySpeed()) return;
  if (NowNanos() >= ns) return;
  ShowEndedFrame();
  JsWait(static_cast<double>(ns) / 1e6, 0);
}

// Colours as the canvas takes them: bytes red, green, blue, alpha.
uint32_t Rgba(pc::Rgb c) { return 0xFF000000u | uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | c.r; }

// The text screen's rows to the page, when they changed.
void ShowText() {
  PageState& p = g_page;
  const pc::TextScreen& screen = pc::g_adapter.text;
  if (p.text_valid && p.text_generation == screen.generation) return;
  JsTextRows(common::TextScreenRows().c_str());
  p.text_generation = screen.generation;
  p.text_valid = true;
}

// Makes the monitor's picture ready for the page, if it changed: true with
// `count` rows of p.scaled from `first` to be put on the page.
bool UpdatePicture(int& first, int& count) {
  PageState& p = g_page;
  const pc::Adapter& a = pc::g_adapter;
  const int64_t frame = PageFrameOnMonitor();
  const pc::MonitorStamp stamp = pc::MonitorStampOf(frame);
  const int size = JsMonitorSize();
  const bool resized = size != p.monitor_size;
  first = count = 0;
  if (p.picture_valid && stamp == p.shown && !resized) return false;
  pc::MonitorRender(frame, p.rendered);
  const int source_width = p.rendered.width, source_height = p.rendered.height;
  const bool same_size =
      p.picture_valid && !resized && source_width == p.indices.width && source_height == p.indices.height;
  const bool same_colours =
      same_size && stamp.dac_generation == p.shown.dac_generation && stamp.pel_mask == p.shown.pel_mask;
  // Where the page looks the colours up, the rows of indices that changed
  // are all it takes; else they are all that changed only with the same
  // colours.
  int first_row = 0, last_row = source_height - 1;
  if ((size < 0 ? same_size : same_colours) && !common::ChangedRows(p.indices.pixels.data(), p.rendered.pixels.data(),
                                                                    source_width, source_height, first_row, last_row)) {
    first_row = source_height;
    last_row = source_height - 1;
  }
  uint32_t lookup[256];
  common::DacLookup(a.dac, a.pel_mask, Rgba, lookup);
  p.indices.pixels.swap(p.rendered.pixels);
  p.indices.width = source_width;
  p.indices.height = source_height;
  p.shown = stamp;
  p.picture_valid = true;
  if (size < 0) {
    // The page looks the colours up: the rows of indices that changed, and
    // the colours when they did.
    p.monitor_size = size;
    if (!same_colours) memcpy(p.colours, lookup, sizeof(lookup));
    p.colours_changed = !same_colours;
    first = first_row;
    count = last_row - first_row + 1;
    return count > 0 || p.colours_changed;
  }
  // With the same colours and sizes only the rows that changed are put on
  // the page: a blink of the cursor is one row of cells.
  const bool own_size = size == 0;
  const int width = own_size ? source_width : size >> 16 & 0xFFFF, height = own_size ? source_height : size & 0xFFFF;
  if (resized || width != p.scaled_width || height != p.scaled_height || !same_size) {
    p.monitor_size = size;
    p.scaled_width = width;
    p.scaled_height = height;
    p.scaled.assign(static_cast<size_t>(width) * height, 0);
    if (!own_size) p.scaler.SetSize(width, height, source_width, source_height);
  }
  if (first_row <= last_row && own_size) {
    const size_t end = static_cast<size_t>(last_row + 1) * width;
    for (size_t i = static_cast<size_t>(first_row) * width; i < end; ++i) p.scaled[i] = lookup[p.indices.pixels[i]];
    first = first_row;
    count = last_row - first_row + 1;
  } else if (first_row <= last_row) {
    first = p.scaler.ScaleRows(p.indices.pixels.data(), lookup, p.scaled.data(), width, first_row, last_row, count);
  }
  return count > 0;
}

// What of the palette view is to be put on the page again.
struct ViewChanges {
  int side;
  bool frame, colours;
};

// The palette view: its frame is drawn again only when its size or the mark
// changes, its colours when the DAC does; nothing while it is hidden.
ViewChanges UpdatePaletteView() {
  PageState& p = g_page;
  const pc::Adapter& a = pc::g_adapter;
  const int side = JsViewSide(), marked = JsMarkedEntry();
  const bool view_resized = !p.view_valid || side != p.view_side;
  const ViewChanges changes = {side, side > 0 && (view_resized || marked != p.view_marked),
                               side > 0 && (view_resized || p.view_dac_generation != a.dac_generation)};
  if (changes.frame) {
    static const uint32_t kClear[256] = {};
    p.view.resize(static_cast<size_t>(side) * side);
    common::DrawPaletteView(kClear, marked, kViewBackground, kViewMark, p.view.data(), side, side, side);
  }
  if (changes.colours) {
    common::DacLookup(a.dac, 0xFF, Rgba, p.view_colours);
  }
  p.view_side = side;
  p.view_marked = marked;
  p.view_dac_generation = a.dac_generation;
  p.view_valid = true;
  return changes;
}

// Puts the monitor's picture and the palette view on the page, each only if
// it changed, and in text mode the text screen's rows.
void Show() {
  PageState& p = g_page;
  const pc::Adapter& a = pc::g_adapter;
  // A frame gone back to, or stepped to, across a change of mode: the mode
  // sets were held on the way.
  if (a.mode != p.mode_told) {
    p.mode_told = a.mode;
    JsMode(a.mode);
  }
  int first, count;
  const bool picture_changed = UpdatePicture(first, count);
  if (a.mode == 0x03) ShowText();
  const ViewChanges view = UpdatePaletteView();
  ShowActivity(p.last_frame);
  if (!picture_changed && !view.frame && !view.colours) return;
  const common::PaletteViewLayout layout = common::PaletteViewLayoutFor(view.side, view.side);
  const bool page_looks_up = p.monitor_size < 0;
  JsShow(static_cast<double>(p.last_frame), picture_changed && !page_looks_up ? p.scaled.data() : nullptr,
         p.scaled_width, p.scaled_height, first, count, p.indices.pixels.data(), p.indices.width, p.indices.height,
         &a.dac[0][0], page_looks_up && p.colours_changed ? p.colours : nullptr, view.frame ? p.view.data() : nullptr,
         view.colours ? p.view_colours : nullptr, view.side, layout.left, layout.top, layout.pitch, layout.gap);
}

void ShowEndedFrame() {
  if (!g_page.frame_ended) return;
  g_page.frame_ended = false;
  Show();
}

pc::DosKey Unpack(int packed) {
  pc::DosKey key;
  key.codes[0] = static_cast<uint8_t>(packed);
  key.codes[1] = static_cast<uint8_t>(packed >> 8);
  key.count = static_cast<uint8_t>(packed >> 16);
  return key;
}

// Hands the page's queued keys to the keyboard, in the frame the clock
// stands in or, at the end of a frame, as the next begins.
void TakeKeys(int64_t frame = pc::ClockFrame()) {
  for (int packed; (packed = JsNextKey(static_cast<double>(frame))) >= 0;) pc::KeyboardPush(Unpack(packed));
  if (pc::ClockPaused() != g_page.paused) {
    g_page.paused = pc::ClockPaused();
    JsPaused(g_page.paused);
  }
}

// While the machine waits for a key the monitor changes only with the
// cursor's blink, every 8 frames: the time at which the next such frame
// begins; negative when the clock does not run by itself (maximum speed, a
// pause). The frames in between end as the wait ends, in order.
double NextBlinkMs() {
  if (pc::ClockIsMax() || pc::ClockPaused()) return -1;
  const int64_t next = (pc::ClockFrame() / pc::kCursorBlinkFrames + 1) * pc::kCursorBlinkFrames;
  return static_cast<double>(pc::ClockHostNanosAtDot(pc::ClockRetraceStart(next))) / 1e6;
}

// The keyboard's waits: until a key comes, the frames go on being shown.
// A key may come in a frame-end hook on the way too.
void TakeInput(bool block) {
  const uint64_t arrivals = pc::KeyboardArrivals();
  for (;;) {
    ApplySpeed();
    TakeKeys();
    if (!block || pc::KeyboardArrivals() != arrivals) return;
    // What changed is shown; a resize, which wakes the wait too, changes the
    // palette view's size.
    g_page.frame_ended = false;
    Show();
    JsWait(NextBlinkMs(), 1);
    pc::ClockNow();
  }
}

void Wait(int timeout_ms) {
  const double until_ms = timeout_ms < 0 ? NextBlinkMs() : JsNowMs() + timeout_ms;
  ShowEndedFrame();
  JsWait(until_ms, 1);
  pc::ClockNow();
  // The page's Pause in a scripted run waits here for the key that ends it.
  if (pc::ClockPaused()) TakeKeys();
}

// The page gives keys for as long as it is open.
bool DisplayKeys() { return true; }

void Pump() { TakeKeys(); }

// At maximum speed the browser gets a frame after every slice of work; a run
// paused gives it one as it waits, not on its stack, where it takes no steps.
void YieldAtMaxSpeed() {
  if (pc::ClockIsMax() && !pc::ClockPaused() && JsNowMs() - g_page.yielded_ms >= kMaxSpeedSliceMs) {
    ShowEndedFrame();
    JsWait(0, 0);
    g_page.yielded_ms = JsNowMs();
  }
}

void FrameEnded(int64_t frame) {
  ApplySpeed();
  TakeKeys(frame + 1);
  for (common::SnapshotRequest& request : g_page.snapshots) {
    if (request.frame != frame) continue;
    request.frame = -1;
    const size_t slash = request.path.rfind('/');
    const std::string name = slash == std::string::npos ? request.path : request.path.substr(slash + 1);
    std::string bytes;
    if (common::SnapshotBytes(request.path, frame, bytes)) {
      JsSnapshot(static_cast<int>(frame), name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                 static_cast<int>(bytes.size()), common::IsTextSnapshot(request.path) ? "text/plain" : "image/png");
    } else {
      JsSnapshot(static_cast<int>(frame), name.c_str(), nullptr, 0, "graphics");
    }
  }
  g_page.frame_ended = true;
  g_page.last_frame = frame;
  YieldAtMaxSpeed();
}

// A frame the run has had already is on the monitor: the frame stepped or
// gone to, or one of those played on from it, which take the page's keys as
// the first time.
void ShowAgain(int64_t frame) {
  g_page.frame_ended = true;
  g_page.last_frame = frame;
  if (pc::ClockPaused()) return;
  ApplySpeed();
  TakeKeys(frame + 1);
  YieldAtMaxSpeed();
}

void ModeSet(uint8_t mode, bool) {
  g_page.mode_told = mode;
  JsMode(mode);
  Show();
}

void EndRun(int status, const char* message) { PageEnd(status, message); }

}  // namespace

void PageStart() {
  pc::MachineSetEnd(EndRun);
  pc::ClockSetHostTime(NowNanos, SleepUntil);
  pc::ClockSetCatchUpLimit(kCatchUpLimitNs);
  pc::KeyboardSetFront(pc::KeyboardFront{TakeInput, Wait, Pump, DisplayKeys});
  pc::RunSetFront(pc::RunFront{ShowAgain});
  pc::BiosAddModeSetHook(ModeSet);
  g_page.yielded_ms = JsNowMs();
}

void PageWatchFrames(std::vector<common::SnapshotRequest> snapshots) {
  g_page.snapshots = std::move(snapshots);
  g_page.watching = true;
  pc::ClockAddFrameEndHook(FrameEnded);
  g_page.mode_told = pc::g_adapter.mode;
  JsMode(pc::g_adapter.mode);
  Show();
}

void PageRefuse(const char* error) { JsRefused(error); }

int64_t PageFrameOnMonitor() { return g_page.last_frame < 0 ? 0 : g_page.last_frame; }

void PageShowUsage(const char* text) { JsUsage(text); }

void PageEnd(int status, const char* message) {
  for (const common::SnapshotRequest& request : g_page.snapshots) {
    if (request.frame >= 0) JsSnapshot(static_cast<int>(request.frame), request.path.c_str(), nullptr, 0, "never");
  }
  Show();
  JsEnded(status, message);
  for (;;) JsHalt();
}

}  // namespace web

// The entry of the palette view at (x, y) of a view `side` dots square; -1
// for none.
extern "C" EMSCRIPTEN_KEEPALIVE int PageViewEntryAt(int x, int y, int side) {
  return common::PaletteViewEntryAt(x, y, side, side);
}

// The page's canvases changed size: the picture and the palette view drawn
// again at once, at the canvases' sizes now, whether or not the machine runs;
// nothing before the first frame is watched.
extern "C" EMSCRIPTEN_KEEPALIVE void PageRedraw() {
  using web::g_page;
  if (!g_page.watching) return;
  g_page.picture_valid = false;
  g_page.view_valid = false;
  web::ForgetActivity();
  web::Show();
}

// The snapshot button: the PNG of the frame on the monitor, as Ctrl+F5 saves
// it from the window, handed to the page as frame -1.
extern "C" EMSCRIPTEN_KEEPALIVE void PageSaveFrame() {
  const std::vector<uint8_t> png = common::EncodeMonitorPng(web::PageFrameOnMonitor());
  JsSnapshot(-1, "", png.data(), static_cast<int>(png.size()), "image/png");
}

namespace {

// Whether the run stands paused, where the step keys and the timeline go.
bool Standing() { return pc::ClockPaused() && !pc::RunEnded() && !pc::RunOnItsStack(); }

}  // namespace

// A step of the paused run: `how` 1 the next frame, -1 the one before, 2 the
// first frame of the next stage, -2 that of this stage or the one before.
// 0 when the run is not paused.
extern "C" EMSCRIPTEN_KEEPALIVE int PageStep(int how) {
  if (!Standing()) return 0;
  common::RequestRunStep(how == 2    ? common::RunStep::kStageForward
                         : how == -2 ? common::RunStep::kStageBack
                         : how > 0   ? common::RunStep::kFrameForward
                                     : common::RunStep::kFrameBack);
  return 1;
}

// The paused run to `frame`; 0 when it is not paused.
extern "C" EMSCRIPTEN_KEEPALIVE int PageSeek(double frame) {
  if (!Standing() || frame < 0) return 0;
  pc::RunRequestGoTo(static_cast<int64_t>(frame));
  return 1;
}

// The frame on the monitor, and the furthest the run has reached.
extern "C" EMSCRIPTEN_KEEPALIVE double PageShownFrame() { return static_cast<double>(pc::RunFrame()); }
extern "C" EMSCRIPTEN_KEEPALIVE double PageFurthestFrame() { return static_cast<double>(pc::RunFurthestFrame()); }
// Whether a step or a seek is asked for and not yet carried out.
extern "C" EMSCRIPTEN_KEEPALIVE int PageStepPending() { return pc::RunRequestedFrame() >= 0; }

// The run's keys, for Share: how many, and each packed as PageMapKey packs
// them, with its frame.
extern "C" EMSCRIPTEN_KEEPALIVE int PageRunKeyCount() { return static_cast<int>(pc::KeyboardRunKeys().size()); }
extern "C" EMSCRIPTEN_KEEPALIVE int PageRunKey(int i) {
  const pc::DosKey& k = pc::KeyboardRunKeys()[static_cast<size_t>(i)].key;
  return k.codes[0] | k.codes[1] << 8 | k.count << 16;
}
extern "C" EMSCRIPTEN_KEEPALIVE double PageRunKeyFrame(int i) {
  return static_cast<double>(pc::KeyboardRunKeys()[static_cast<size_t>(i)].frame);
}

// The stage of `frame` in a word ("fan", "cycling" ...), NUL-terminated.
extern "C" EMSCRIPTEN_KEEPALIVE const char* PageStageName(double frame) {
  return common::StageName(pc::ActivityStageOf(static_cast<int64_t>(frame)));
}
// The first frame of the stage after `frame` (direction 1) or of this one or
// the one before (-1) among the frames kept; -1 for none.
extern "C" EMSCRIPTEN_KEEPALIVE double PageStageChange(double frame, int direction) {
  return static_cast<double>(common::StageChange(static_cast<int64_t>(frame), direction));
}

// The timeline of the whole run, `width` x `height` dots of RGBA, the frame on
// the monitor marked.
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* PageDrawTimeline(int width, int height) {
  std::vector<uint32_t>& pixels = web::g_page.timeline;
  pixels.assign(static_cast<size_t>(width) * height, 0);
  common::DrawRunTimeline(pc::RunFrame(), web::ActivityColoursOfPage(), pixels.data(), width, height, width);
  return pixels.data();
}
// The frames the timeline shows: those the run has kept.
extern "C" EMSCRIPTEN_KEEPALIVE double PageFrameCount() { return static_cast<double>(pc::ActivityFrameCount()); }
