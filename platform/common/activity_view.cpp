// A frame's activity: its rows, its sentence and the strip chart.
#include "platform/common/activity_view.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/pc/adapter.h"
#include "platform/pc/font.h"

namespace common {

namespace {

// Turns a frame's counters into labelled rows, an English sentence and charts drawn straight into
// the caller's 32-bit pixel buffer. The text functions format the FrameActivity they are handed,
// while the charts and the stage search look frames up by number through pc; the charts treat a
// null lookup as a frame not kept. DrawActivityPanel joins the parts: it clears the area, writes
// the rows, then passes the strip and the timeline a pointer moved down to their share of the
// buffer. No state is held here between calls, and a pitch counts pixels, not bytes.
constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
constexpr int kEntries = 256;

// 64000 as "64,000".
std::string Number(uint32_t value) {
  std::string digits = std::to_string(value);
  // Commas go in from the right, so an insertion never shifts a position still to come: 1234567
  // becomes 1234,567 at i = 4, then 1,234,567 at i = 1. Stopping at i > 0 keeps 999 free of a
  // leading comma.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

std::string Counted(uint32_t count, const char* one, const char* many) {
  return Number(count) + " " + (count == 1 ? one : many);
}

// "all 256 palette entries", or "12 palette entries".
std::string Entries(uint32_t count) {
  return count == kEntries ? "all 256 palette entries" : Counted(count, "palette entry", "palette entries");
}

// Text in the 8x16 font from (x, y), clipped to the area.
void DrawText(const char* text, int x, int y, uint32_t colour, uint32_t* pixels, int width, int height,
              int pitch_pixels) {
  for (; *text != '\0'; ++text, x += kGlyphWidth) {
    // Later characters lie further right still, so nothing more can show. A negative x does not
    // end the loop, because the text may yet run into the area.
    if (x >= width) return;
    // The cast matters where char is signed: a code above 127 would otherwise index before the
    // font table.
    const uint8_t* glyph = pc::kFont8x16[static_cast<uint8_t>(*text)];
    for (int row = 0; row < kGlyphHeight && y + row < height; ++row) {
      if (y + row < 0) continue;
      uint32_t* line = pixels + static_cast<long>(y + row) * pitch_pixels;
      for (int bit = 0; bit < kGlyphWidth && x + bit < width; ++bit) {
        // Bit 7 is the leftmost dot. Only set dots are written, so whatever lies behind the text
        // stays visible between its strokes.
        if (x + bit >= 0 && (glyph[row] & (0x80 >> bit))) line[x + bit] = colour;
      }
    }
  }
}

// Of `height` dots, how many `value` of `full` fills: on a log scale when
// `log_scale`, so that one line's few hundred pixels show beside a whole
// picture's 64,000. Anything above 0 is at least one dot.
int BarHeight(uint32_t value, uint32_t full, int height, bool log_scale) {
  if (value == 0 || height <= 0) return 0;
  // For 320 of 64,000 in 31 dots the log scale gives 5.77 / 11.07 = 0.52, so 16 dots, where the
  // linear one rounds to 0 and is lifted to 1. log1p rather than log keeps a value of 1 above
  // zero.
  const double share = log_scale ? log1p(static_cast<double>(value)) / log1p(static_cast<double>(full))
                                 : static_cast<double>(value) / full;
  const int dots = static_cast<int>(lround(share * height));
  // The upper clamp is for counts above `full`: pixels are counted per store, so a frame that
  // draws over itself can pass a whole picture.
  return dots < 1 ? 1 : dots > height ? height : dots;
}

}  // namespace

void ActivityRows(const pc::FrameActivity& a, ActivityRow rows[kActivityRowCount]) {
  // The initialisers must stay in step with kActivityRowCount: one too many does not compile, but
  // one too few leaves a row with a null label, which the panel would hand to snprintf.
  const ActivityRow all[kActivityRowCount] = {
      {"pixels drawn", a.memory_stores},
      {"DAC entries written", a.entries_written},
      {"  with new colours", a.entries_changed},
      {"DAC entries read", a.entries_read},
      {"BIOS calls", a.bios_calls},
      {"3C8h writes", a.write_index_outs},
      {"3C9h writes", a.data_outs},
      {"3C7h writes", a.read_index_outs},
      {"3C9h reads", a.data_ins},
      {"3DAh reads", a.status_ins},
  };
  for (int i = 0; i < kActivityRowCount; ++i) rows[i] = all[i];
}

std::string DescribeActivity(const pc::FrameActivity& a, bool palette_black) {
  // Four is the most there can be: pixels, entries read, entries written and BIOS calls. The
  // read-and-written wording replaces two of them with one.
  std::string parts[4];
  int count = 0;
  parts[count++] = "drew " + Counted(a.memory_stores, "pixel", "pixels");
  // Equal counts are taken as a read-back of the same entries, as a fade does. Only the totals are
  // compared, not which entries they were.
  if (a.entries_read > 0 && a.entries_read == a.entries_written) {
    parts[count++] = "read " + Entries(a.entries_read) + " back and wrote them again, " + Number(a.entries_changed) +
                     " with new colours";
  } else {
    if (a.entries_read > 0) parts[count++] = "read " + Entries(a.entries_read);
    if (a.entries_written > 0) {
      parts[count++] =
          "wrote " + Entries(a.entries_written) + ", " + Number(a.entries_changed) + " of them with new colours";
    }
  }
  if (a.bios_calls > 0) parts[count++] = "made " + Counted(a.bios_calls, "BIOS call", "BIOS calls");
  // The pixel part is always present, even at 0, so a count of 1 means no DAC entry was read or
  // written and no BIOS call made.
  if (count == 1 && a.memory_stores == 0) {
    return "This frame drew 0 pixels and touched no palette entry.";
  }
  std::string sentence = "This frame ";
  for (int i = 0; i < count; ++i) {
    // Three parts come out as "a, b and c", two as "a and b".
    if (i > 0) sentence += i == count - 1 ? " and " : ", ";
    sentence += parts[i];
  }
  sentence += ".";
  if (palette_black && a.memory_stores > 0) sentence += " The palette is all black: none of it shows.";
  return sentence;
}

int ActivityStage(const pc::FrameActivity& a) { return pc::ActivityStageBits(a); }

int64_t StageChange(int64_t frame, int direction) {
  const int64_t count = pc::ActivityFrameCount();
  if (direction > 0) {
    for (int64_t f = frame + 1; f < count; ++f) {
      // Frame 0 has no predecessor to compare with; f reaches 0 here only when the caller passes a
      // negative frame.
      if (f > 0 && pc::ActivityStageOf(f) != pc::ActivityStageOf(f - 1)) return f;
    }
    return -1;
  }
  // Starts one before `frame`, so repeated calls keep moving back. With stages A A B B B, frame 4
  // gives 2, frame 2 gives 0, and frame 0 gives -1. A frame past the end starts from the newest
  // one.
  for (int64_t f = (frame < count ? frame : count) - 1; f > 0; --f) {
    if (pc::ActivityStageOf(f) != pc::ActivityStageOf(f - 1)) return f;
  }
  return frame > 0 ? 0 : -1;
}

void DrawActivityStrip(int64_t last_frame, const ActivityColours& colours, uint32_t* pixels, int width, int height,
                       int pitch_pixels) {
  if (width <= 0 || height <= 0) return;
  // Whole dots per frame: a width of 800 gives 3 dots, 266 columns and 2 dots left over at the
  // left. Below 256 dots the scale stays 1 and fewer frames are shown.
  const int scale = width / kStripFrames > 1 ? width / kStripFrames : 1;
  const int columns = width / scale;
  // The pixels above, the palette below, one dot of background between.
  const int upper = (height - 1) / 2, lower = height - 1 - upper;
  for (int column = 0; column < columns + 1; ++column) {
    // Column `columns` is the part left over at the left, if any.
    const int x0 = column < columns ? width - (column + 1) * scale : 0;
    const int x1 = column < columns ? x0 + scale : width - columns * scale;
    if (x1 <= x0) continue;
    // The bar heights are all worked out before the next lookup, since the pointer is not good
    // beyond it.
    const pc::FrameActivity* a = column < columns ? pc::ActivityOf(last_frame - column) : nullptr;
    const int drawn = a ? BarHeight(a->memory_stores, pc::kPictureBytes, upper, true) : 0;
    const int written = a ? BarHeight(a->entries_written, kEntries, lower, false) : 0;
    const int changed = a ? BarHeight(a->entries_changed, kEntries, lower, false) : 0;
    // Levels start at 1, so -1 matches neither test of the mark below and a frame without reads
    // gets none.
    const int read = a && a->entries_read ? BarHeight(a->entries_read, kEntries, lower, false) : -1;
    for (int y = 0; y < height; ++y) {
      // A kept frame's zero is a line of `axis`: nothing drawn shows.
      uint32_t colour = a && (y == upper - 1 || y == height - 1) ? colours.axis : colours.background;
      if (y < upper) {
        if (upper - y <= drawn) colour = colours.pixels;
      } else if (y > upper) {
        const int level = height - y;  // 1 at the bottom
        // Tested before `written`, since the new colours are part of the entries written and the
        // taller bar would cover them.
        if (level <= changed) {
          colour = colours.changed;
        } else if (level <= written) {
          colour = colours.written;
        }
        // A separate test after the bars, so the two-dot read mark stays visible on top of them,
        // as in a fade that reads and writes all 256.
        if (level == read || level == read - 1) colour = colours.read;
      }
      uint32_t* row = pixels + static_cast<long>(y) * pitch_pixels;
      for (int x = x0; x < x1; ++x) row[x] = colour;
    }
  }
}

// The first rule that fits wins, so the order matters: 19 (pixels, written, whole) is "noise", not
// "fan"; 6 is "fade", 3 "fan", 2 "cycling", and 5 is "drawing" although entries were read. The bit
// values are spelled out here and must match those ActivityStage returns.
const char* StageName(int stage) {
  const bool pixels = stage & 1, written = stage & 2, read = stage & 4, bios = stage & 8, whole = stage & 16;
  if (stage <= 0) return "wait";
  if (bios) return "text";
  if (whole) return "noise";
  if (read && written) return "fade";
  if (pixels && written) return "fan";
  if (written) return "cycling";
  return pixels ? "drawing" : "reading";
}

void DrawRunTimeline(int64_t shown, const ActivityColours& colours, uint32_t* pixels, int width, int height,
                     int pitch_pixels) {
  // Cleared before the checks below, so a run without frames or an area too low for bars still
  // ends up as plain background.
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<long>(y) * pitch_pixels;
    for (int x = 0; x < width; ++x) row[x] = colours.background;
  }
  const int64_t frames = pc::ActivityFrameCount();
  const int top = kGlyphHeight + 2, bars = height - top;
  if (frames <= 0 || width <= 0 || bars < 4) return;
  const int upper = (bars - 1) / 2, lower = bars - 1 - upper;
  auto column_of = [&](int64_t frame) { return static_cast<int>(frame * width / frames); };
  // Each stage's first column, for the names drawn after the bars.
  std::vector<std::pair<int, int>> starts;  // column, stage
  // Differs from the 0 of an idle frame, so that the first kept frame opens a stage even when it
  // did nothing.
  int previous_stage = -2;
  int64_t first = 0;
  for (int x = 0; x < width; ++x) {
    // The frames of this column: at least one.
    int64_t last = (static_cast<int64_t>(x) + 1) * frames / width;
    if (last <= first) last = first + 1;
    if (first >= frames) break;
    uint32_t drawn = 0, written = 0;
    bool tick = false;
    for (int64_t f = first; f < last && f < frames; ++f) {
      const pc::FrameActivity* a = pc::ActivityOf(f);
      // A frame not kept leaves previous_stage alone, so a gap inside one stage adds neither tick
      // nor name.
      if (!a) continue;
      // The column takes its busiest frame, not an average, so a single full redraw among idle
      // frames still stands out.
      drawn = a->memory_stores > drawn ? a->memory_stores : drawn;
      written = a->entries_written > written ? a->entries_written : written;
      const int stage = ActivityStage(*a);
      if (stage != previous_stage) {
        tick = true;
        starts.push_back({x, stage});
        previous_stage = stage;
      }
    }
    const bool mark = shown >= first && shown < last;
    const int drawn_dots = BarHeight(drawn, pc::kPictureBytes, upper, true);
    const int written_dots = BarHeight(written, kEntries, lower, false);
    for (int y = 0; y < bars; ++y) {
      uint32_t colour = y == upper ? colours.axis : colours.background;
      // From here the last assignment that applies wins: a tick covers the bars, and the shown
      // frame's line covers both.
      if (y < upper && upper - y <= drawn_dots) colour = colours.pixels;
      if (y > upper && bars - y <= written_dots) colour = colours.written;
      if (tick && (y < 3 || y >= bars - 3)) colour = colours.axis;
      if (mark) colour = colours.text;
      pixels[static_cast<long>(top + y) * pitch_pixels + x] = colour;
    }
    first = last;
  }
  // The stages' names, the longest stages first: where names would meet,
  // the long stage keeps its name (the fan's beside the intro's few frames).
  std::vector<size_t> order(starts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A stage's width in columns, up to the next stage or the right edge. Several stages may start
  // in one column; all but the last of them have width 0 and sort to the end.
  const auto span = [&](size_t i) { return (i + 1 < starts.size() ? starts[i + 1].first : width) - starts[i].first; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return span(a) > span(b); });
  std::vector<std::pair<int, int>> taken;  // columns of the names drawn
  for (size_t i : order) {
    const char* name = StageName(starts[i].second);
    const int left = starts[i].first, right = left + kGlyphWidth * static_cast<int>(strlen(name));
    // A name that would pass the right edge is dropped whole rather than cut: "cycling" takes 56
    // dots, so in a width of 640 it must start at 584 or before.
    bool free = right <= width;
    for (const auto& [l, r] : taken) free = free && (right <= l || left >= r + kGlyphWidth);
    if (!free) continue;
    DrawText(name, left, 0, colours.text, pixels, width, top, pitch_pixels);
    taken.push_back({left, right});
  }
  // A shown frame squeezed into a column of many is marked all the same.
  if (shown >= 0 && shown < frames) {
    const int x = column_of(shown) < width ? column_of(shown) : width - 1;
    for (int y = 0; y < bars; ++y) pixels[static_cast<long>(top + y) * pitch_pixels + x] = colours.text;
  }
}

void DrawActivityPanel(const pc::FrameActivity* kept, int64_t last_frame, const ActivityColours& colours,
                       uint32_t* pixels, int width, int height, int pitch_pixels) {
  // A copy: the machine's pointer holds only until its next lookup.
  pc::FrameActivity copy = kept ? *kept : pc::FrameActivity{};
  const pc::FrameActivity* activity = kept ? &copy : nullptr;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<long>(y) * pitch_pixels;
    for (int x = 0; x < width; ++x) row[x] = colours.background;
  }
  ActivityRow rows[kActivityRowCount];
  pc::FrameActivity none = {};
  ActivityRows(activity ? *activity : none, rows);
  char line[64];
  snprintf(line, sizeof line, "frame %lld", static_cast<long long>(last_frame));
  DrawText(line, 0, 0, colours.text, pixels, width, height, pitch_pixels);
  // Values right-aligned after the labels; where the labels do not fit,
  // before them.
  const int fit = width / kGlyphWidth;
  const int columns = fit > 40 ? 40 : fit;
  for (int i = 0; i < kActivityRowCount; ++i) {
    // Blank rather than 0, so that a frame not kept does not look like an idle one.
    const std::string value = activity ? Number(rows[i].value) : "";
    // 26 is the longest label, the 19 characters of "DAC entries written", plus the 7 of the value
    // field. In a narrower panel the value comes first, so clipping eats the label's end and not
    // the number.
    if (columns >= 26) {
      snprintf(line, sizeof line, "%-*s%7s", columns - 7, rows[i].label, value.c_str());
    } else {
      snprintf(line, sizeof line, "%6s %s", value.c_str(), rows[i].label);
    }
    DrawText(line, 0, (i + 1) * kGlyphHeight, colours.text, pixels, width, height, pitch_pixels);
  }
  // The strip, and under it what its colours are.
  // The run's timeline at the bottom, where the panel has the room for it.
  const bool timeline = height >= kActivityPanelHeight;
  // At the full height of 328, bottom is 268, the legend starts at 252 and the strip gets 252 -
  // 184 - 4 = 64 rows. A lower panel gives up the timeline and lets the strip use the height down
  // to the legend.
  const int bottom = timeline ? height - 8 - kTimelineHeight : height;
  const int top = kActivityTextHeight + kGlyphHeight / 2, legend = bottom - kGlyphHeight;
  // Below a height of 208 only the text rows are drawn. The timeline is never lost here, because
  // the height it requires leaves ample room.
  if (legend - top < 8) return;
  DrawActivityStrip(last_frame, colours, pixels + static_cast<long>(top) * pitch_pixels, width, legend - top - 4,
                    pitch_pixels);
  const struct {
    const char* word;
    uint32_t colour;
  } kLegend[] = {
      {"pixels ", colours.pixels}, {"written ", colours.written}, {"new ", colours.changed}, {"read", colours.read}};
  int x = 0;
  for (const auto& item : kLegend) {
    DrawText(item.word, x, legend, item.colour, pixels, width, height, pitch_pixels);
    // The trailing spaces in the words count towards the advance and make the gaps between them.
    x += kGlyphWidth * static_cast<int>(strlen(item.word));
  }
  if (timeline) {
    DrawRunTimeline(last_frame, colours, pixels + static_cast<long>(bottom + 8) * pitch_pixels, width,
                    kTimelineHeight, pitch_pixels);
  }
}

}  // namespace common
