// The frame's activity for the page: the shared code's rows, sentence and
// strip chart (platform/common/activity_view.h), handed to activity.js,
// which keeps the text and the strip's canvas. The strip is drawn at one
// column a frame into a store the page's CSS scales; the browser blows it up.
#include "platform/web/page_activity.h"

#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/common/activity_view.h"
#include "platform/pc/activity.h"
#include "platform/pc/adapter.h"

// clang-format off
// The strip's store in dots, width << 16 | height; 0 while it is hidden.
EM_JS(int, JsActivityStripSize, (), { return window.paletteActivity ? window.paletteActivity.stripSize() : 0; });
// The frame's rows (label TAB value, each ended by LF), its sentence, its
// stage (ActivityStage) and the strip (RGBA, `width` x `height`).
EM_JS(void, JsActivity, (double frame, const char* rows, const char* sentence, int stage, const uint32_t* strip,
                         int width, int height), {
  window.paletteActivity.show(frame, UTF8ToString(rows), UTF8ToString(sentence), stage,
                              HEAPU8.subarray(strip, strip + 4 * width * height), width, height);
});
// clang-format on

namespace web {

namespace {

// RGBA in memory: bytes red, green, blue, alpha.
constexpr uint32_t Rgba(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }
constexpr common::ActivityColours kColours = {Rgba(0x161616), Rgba(0xD8D8D8), Rgba(0x404040), Rgba(0xFFB030),
                                              Rgba(0x307090), Rgba(0x40D0FF), Rgba(0xFF50D0)};

struct ActivityState {
  int64_t frame = -1;  // shown, -1 for none
  int size = 0;        // of the strip it was drawn for
  std::vector<uint32_t> strip;
};

ActivityState g_activity;

bool PaletteBlack() {
  const uint8_t* dac = &pc::g_adapter.dac[0][0];
  for (int i = 0; i < 256 * 3; ++i) {
    if (dac[i] != 0) return false;
  }
  return true;
}

}  // namespace

void ShowActivity(int64_t frame) {
  ActivityState& s = g_activity;
  const int size = JsActivityStripSize();
  if (size == 0) {
    s.frame = -1;
    return;
  }
  if (frame == s.frame && size == s.size) return;
  const int width = size >> 16 & 0xFFFF, height = size & 0xFFFF;
  s.strip.resize(static_cast<size_t>(width) * height);
  common::DrawActivityStrip(frame, kColours, s.strip.data(), width, height, width);
  pc::FrameActivity none = {};
  none.frame = frame;
  const pc::FrameActivity* kept = pc::ActivityOf(frame);
  const pc::FrameActivity& activity = kept ? *kept : none;
  common::ActivityRow rows[common::kActivityRowCount];
  common::ActivityRows(activity, rows);
  std::string text;
  for (const common::ActivityRow& row : rows) text += std::string(row.label) + "\t" + std::to_string(row.value) + "\n";
  JsActivity(static_cast<double>(frame), text.c_str(), common::DescribeActivity(activity, PaletteBlack()).c_str(),
             common::ActivityStage(activity), s.strip.data(), width, height);
  s.frame = frame;
  s.size = size;
}

void ForgetActivity() { g_activity.frame = -1; }

const common::ActivityColours& ActivityColoursOfPage() { return kColours; }

}  // namespace web
