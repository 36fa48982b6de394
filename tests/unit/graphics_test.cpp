// The palette operations, the line drawing and the two pictures, run against
// the real VGA access layer over the virtual adapter at maximum speed.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "palette/palette.h"
#include "platform/pc/adapter.h"
#include "platform/pc/clock.h"
#include "tests/support/power_on.h"
#include "vga/vga.h"

using namespace pc;

namespace {

using Pixel = std::pair<int, int>;

// Gives each of its tests a powered-on adapter in graphics mode with both palette tables cleared.
// A test then calls a drawing or palette routine and reads the result back from the globals it
// works on: video memory, the DAC, the two tables and the frame clock. Timing is checked by
// counting frames on that clock, and the fades are sampled by hooks run at each frame end. The
// arithmetic test below touches none of this state, so it does without the fixture.
class GraphicsTest : public test_support::PowerOnTest {
 protected:
  void SetUp() override {
    PowerOn();
    // Both tables are globals, so entries left by one test would otherwise reach the next in the
    // same process.
    memset(WorkPalette, 0, sizeof WorkPalette);
    memset(SavedPalette, 0, sizeof SavedPalette);
    SetGraphicsMode();
  }

  // Widened to int so that the result compares with a plain list of numbers and a failure prints
  // numbers, not characters.
  static std::vector<int> Dac(uint8_t index) {
    uint8_t r, g, b;
    ReadDacEntry(index, r, g, b);
    return {r, g, b};
  }
};

// The pixels a line stores, in frame-buffer order.
std::vector<Pixel> LinePixels(int x1, int y1, int x2, int y2) {
  std::vector<Pixel> pixels;
  // One test may draw several lines, and pixels left from the last one would be counted again.
  memset(pc::g_adapter.vram, 0, sizeof pc::g_adapter.vram);
  DrawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2), 1);
  // The scan runs over all of video memory, so a store below the picture shows up as row 200 or
  // more. A store at x = 320 of row y is reported as (0, y + 1). The order of drawing is lost
  // here.
  for (int i = 0; i < pc::kVramBytes; ++i) {
    if (pc::g_adapter.vram[i]) pixels.push_back({i % 320, i / 320});
  }
  return pixels;
}

// The expected lists follow the line from its start, while LinePixels reports by offset. The list
// for (5,2) to (0,0) begins at offset 645 but must be compared beginning with (1,0).
std::vector<Pixel> Sorted(std::vector<Pixel> pixels) {
  std::sort(pixels.begin(), pixels.end(),
            [](const Pixel& a, const Pixel& b) { return a.second * 320 + a.first < b.second * 320 + b.first; });
  return pixels;
}

// The start point is stored and the end point is not, so a line has max(|dx|, |dy|) pixels: 5 for
// (0,0) to (5,2), none for a point. Drawing the same line backwards therefore gives a different
// set, as the first two cases show.
TEST_F(GraphicsTest, DrawLineStoresExactlyTheseSetsOfPixels) {
  const struct {
    int x1, y1, x2, y2;
    std::vector<Pixel> pixels;
  } cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}}},
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {3, 0, 0, 1, {{3, 0}, {2, 0}, {1, 1}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {0, 0, 1, 0, {{0, 0}}},
      {5, 5, 5, 5, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinePixels(c.x1, c.y1, c.x2, c.y2), Sorted(c.pixels))
        << "(" << c.x1 << "," << c.y1 << ") to (" << c.x2 << "," << c.y2 << ")";
  }
}

TEST_F(GraphicsTest, DrawLineAcrossTheScreenAndIntoColumn320) {
  // Corner to beyond the corner: 320 pixels, the last two on row 198.
  std::vector<Pixel> pixels = LinePixels(0, 0, 320, 199);
  ASSERT_EQ(pixels.size(), 320u);
  EXPECT_EQ(pixels.back(), Pixel(319, 198));
  EXPECT_EQ(pixels[pixels.size() - 2], Pixel(318, 198));

  // Up column 319, then x = 320, which lands in column 0 of the next row.
  pixels = LinePixels(319, 199, 320, 0);
  ASSERT_EQ(pixels.size(), 199u);
  for (int y = 100; y <= 199; ++y) EXPECT_NE(pc::g_adapter.vram[y * 320 + 319], 0) << y;
  // Rows 199 to 100 in column 319 make 100 pixels, and rows 100 to 2 in column 0 make 99. Together
  // they account for the 199 counted above, so no pixel lies elsewhere.
  for (int y = 1; y <= 99; ++y) EXPECT_NE(pc::g_adapter.vram[(y + 1) * 320 + 0], 0) << y;

  // x major at |u| = 200 > |v| = 199.
  pixels = LinePixels(319, 199, 119, 0);
  ASSERT_EQ(pixels.size(), 200u);
  // 200 steps cover 199 rows, so a single step keeps its row. The samples place it between
  // (317,197) and (121,2): 196 columns but only 195 rows apart.
  for (Pixel p : {Pixel(319, 199), Pixel(318, 198), Pixel(317, 197), Pixel(121, 2), Pixel(120, 1)}) {
    EXPECT_NE(pc::g_adapter.vram[p.second * 320 + p.first], 0) << p.first << "," << p.second;
  }
  EXPECT_EQ(pc::g_adapter.vram[0 * 320 + 119], 0) << "the end point is not drawn";
}

// The sign must come from the whole value: 65536 has a zero low word and is still positive. The
// rounded result is the low word read as signed, so 40000 gives 40000 - 65536 = -25536 while its
// sign stays 1.
TEST(LineMathTest, SignOfAndRoundHalfUpUseAll32Bits) {
  const struct {
    int32_t value;
    int16_t sign, rounded;
  } cases[] = {{0, 0, 0},       {320, 1, 320},      {-1, -1, -1},      {65536, 1, 0},
               {-65536, -1, 0}, {40000, 1, -25536}, {32768, 1, -32768}};
  for (const auto& c : cases) {
    EXPECT_EQ(SignOf(c.value), c.sign) << c.value;
    EXPECT_EQ(RoundHalfUp(c.value), c.rounded) << c.value;
  }
}

// Entry 200 gets 200 - 3 * 64 = 8, and entries 201 to 255 stay black. Only the table changes; the
// DAC keeps its colours until something writes the table out.
void RedRamp() {
  memset(WorkPalette, 0, sizeof WorkPalette);
  for (int i = 0; i <= 200; ++i) WorkPalette[i][0] = static_cast<uint8_t>(i % 64);
}

TEST_F(GraphicsTest, OneRotationShiftsTheRampAndShowsAll256Entries) {
  RedRamp();
  // No expected colour has green or blue 9, so an entry the rotation failed to write to the DAC
  // would show.
  for (int i = 0; i < 256; ++i) WriteDacEntry(static_cast<uint8_t>(i), 9, 9, 9);
  const int64_t before = pc::ClockFrame();
  RotatePalette();
  EXPECT_EQ(pc::ClockFrame(), before + 1);
  // Entry 1 takes the 8 that entry 200 held, and every other entry up to 200 takes its lower
  // neighbour's: 64 gets 63, 65 gets the 0 of entry 64. Entries 0 and 201 up are outside the
  // cycle; had 201 taken part, it would hold 8.
  const struct {
    int entry, red;
  } reds[] = {{1, 8}, {2, 1}, {3, 2}, {64, 63}, {65, 0}, {200, 7}, {0, 0}, {201, 0}, {255, 0}};
  for (const auto& r : reds) {
    EXPECT_EQ(WorkPalette[r.entry][0], r.red) << r.entry;
    EXPECT_EQ(Dac(static_cast<uint8_t>(r.entry)), (std::vector<int>{r.red, 0, 0})) << r.entry;
  }
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(WorkPalette[i][1] | WorkPalette[i][2], 0) << i;
  }
}

TEST_F(GraphicsTest, TwoHundredRotationsComeBack) {
  // A ramp with every entry distinct shows a shift as opposed to a smear.
  for (int i = 0; i < 256; ++i) {
    // Red and green together identify the index, since i = 64 * green + red.
    WorkPalette[i][0] = static_cast<uint8_t>(i % 64);
    WorkPalette[i][1] = static_cast<uint8_t>(i / 64);
    WorkPalette[i][2] = static_cast<uint8_t>(i % 7);
  }
  PaletteTable start;
  memcpy(start, WorkPalette, sizeof start);
  RotatePalette();
  EXPECT_EQ(memcmp(WorkPalette[3], start[2], 3), 0) << "entry 3 holds the former entry 2";
  for (int step = 1; step < 200; ++step) {
    RotatePalette();
    // One rotation came before the loop, so step + 1 have been made here. No count below 200 may
    // bring the table back, and the 200th is left to the check after the loop.
    if (step < 199) ASSERT_NE(memcmp(WorkPalette, start, sizeof start), 0) << step + 1;
  }
  EXPECT_EQ(memcmp(WorkPalette, start, sizeof start), 0);
}

TEST_F(GraphicsTest, SaveBlackOutAndRestoreLeaveEntry255) {
  SaveStartPalette();
  for (int i = 0; i < 256; ++i) {
    const std::vector<int> dac = Dac(static_cast<uint8_t>(i));
    EXPECT_EQ(dac, (std::vector<int>{SavedPalette[i][0], SavedPalette[i][1], SavedPalette[i][2]}));
  }
  // SetUp cleared SavedPalette, so an all-black DAC would pass the loop above even if nothing had
  // been saved. White in entry 15 rules that out.
  EXPECT_EQ(Dac(15), (std::vector<int>{63, 63, 63}));

  SavedPalette[255][0] = 40;  // what restore must not write back
  // Fills the work table with something other than zeros, so that the comparison below can tell if
  // the blackout cleared it.
  RedRamp();
  PaletteTable work, saved;
  memcpy(work, WorkPalette, sizeof work);
  memcpy(saved, SavedPalette, sizeof saved);
  const int64_t before = pc::ClockFrame();
  BlackOutPalette();
  EXPECT_EQ(pc::ClockFrame(), before + 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Dac(static_cast<uint8_t>(i)), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(memcmp(work, WorkPalette, sizeof work), 0);
  EXPECT_EQ(memcmp(saved, SavedPalette, sizeof saved), 0);

  RestoreStartPalette();
  EXPECT_EQ(pc::ClockFrame(), before + 2);
  EXPECT_EQ(Dac(15), (std::vector<int>{63, 63, 63}));
  EXPECT_EQ(Dac(254), (std::vector<int>{SavedPalette[254][0], SavedPalette[254][1], SavedPalette[254][2]}));
  // Still black from the blackout, though the table holds red 40: the restore ends at entry 254.
  EXPECT_EQ(Dac(255), (std::vector<int>{0, 0, 0}));
}

// Watches entry 7 at every frame end.
struct FadeWatch {
  // Static because Hook has no object to keep it in; FadeSteps must therefore empty it before each
  // fade.
  static std::vector<std::vector<int>> seen;  // entry 7 at the end of each frame
  static void Hook(int64_t) {
    seen.push_back({pc::g_adapter.dac[7][0], pc::g_adapter.dac[7][1], pc::g_adapter.dac[7][2]});
  }
};
std::vector<std::vector<int>> FadeWatch::seen;

// The entry after each of the 64 passes of a fade of entry 7.
std::vector<std::vector<int>> FadeSteps(void (*fade)()) {
  FadeWatch::seen.clear();
  pc::ClockAddFrameEndHook(FadeWatch::Hook);
  fade();
  WaitRetrace();  // ends the frame of the last pass
  // A hook left in place would record each frame of the next fade twice.
  pc::ClockClearFrameEndHooks();
  // The first frame end is the one before the first pass wrote anything.
  return std::vector<std::vector<int>>(FadeWatch::seen.begin() + 1, FadeWatch::seen.end());
}

TEST_F(GraphicsTest, FadeInStepsEachComponentByOneTowardsItsTarget) {
  const struct {
    std::vector<int> start, target;
    std::vector<std::pair<int, std::vector<int>>> after;  // passes, entry
  } cases[] = {
      {{0, 0, 0}, {63, 0, 30}, {{1, {1, 0, 1}}, {30, {30, 0, 30}}, {63, {63, 0, 30}}, {64, {63, 0, 30}}}},
      {{50, 10, 10}, {20, 20, 20}, {{1, {50, 11, 11}}, {10, {50, 20, 20}}, {64, {50, 20, 20}}}},
      {{60, 0, 0}, {255, 0, 0}, {{3, {63, 0, 0}}, {64, {63, 0, 0}}}},
      {{5, 6, 7}, {5, 6, 7}, {{1, {5, 6, 7}}, {64, {5, 6, 7}}}},
  };
  for (const auto& c : cases) {
    WriteDacEntry(7, static_cast<uint8_t>(c.start[0]), static_cast<uint8_t>(c.start[1]),
                  static_cast<uint8_t>(c.start[2]));
    // The target goes into the table and the start into the DAC alone, so the fade has to read its
    // current colour from the DAC. A component already above its target stays put, as red 50 does
    // against 20, and one aimed at 255 stops at 63.
    for (int k = 0; k < 3; ++k) SavedPalette[7][k] = static_cast<uint8_t>(c.target[k]);
    const int64_t before = pc::ClockFrame();
    const std::vector<std::vector<int>> steps = FadeSteps(FadeIn);
    EXPECT_EQ(pc::ClockFrame() - before, 65) << "64 passes, one frame each, and the wait after";
    ASSERT_EQ(steps.size(), 64u);
    // Pass n is at index n - 1, because FadeSteps dropped the sample from before the first pass.
    for (const auto& a : c.after) EXPECT_EQ(steps[a.first - 1], a.second) << "after pass " << a.first;
  }
}

TEST_F(GraphicsTest, FadeStepMatchesItsRuleForEveryIntensity) {
  // Every current intensity against targets 0 to 63 (red) and up to 255
  // (green), 256 entries at a time, through the first pass of FadeIn.
  for (int current = 0; current < 64; ++current) {
    for (int i = 0; i < 256; ++i) {
      const int target = i % 64;
      WriteDacEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(current), static_cast<uint8_t>(current), 0);
      SavedPalette[i][0] = static_cast<uint8_t>(target);
      // This sum is simply i, so green targets run from 0 to 255.
      SavedPalette[i][1] = static_cast<uint8_t>(target + 64 * (i / 64));  // some targets above 63
      SavedPalette[i][2] = 0;
    }
    // The first pass of FadeIn, seen through the DAC at the end of its frame.
    static std::vector<std::vector<uint8_t>> after_first;
    after_first.clear();
    pc::ClockAddFrameEndHook([](int64_t) {
      // Sample 0 is taken before the first pass writes and sample 1 after it; the later passes are
      // ignored.
      if (after_first.size() < 2) {
        std::vector<uint8_t> dac(&pc::g_adapter.dac[0][0], &pc::g_adapter.dac[0][0] + 768);
        after_first.push_back(dac);
      }
    });
    FadeIn();
    pc::ClockClearFrameEndHooks();
    ASSERT_GE(after_first.size(), 2u);
    for (int i = 0; i < 256; ++i) {
      const int red_target = SavedPalette[i][0];
      const int green_target = SavedPalette[i][1];
      const int red = after_first[1][i * 3];
      const int green = after_first[1][i * 3 + 1];
      // With current 10, target 11 gives 11 and target 10 leaves 10. At 63 nothing rises, whatever
      // the target.
      EXPECT_EQ(red, red_target > current && current < 63 ? current + 1 : current) << current << " " << i;
      EXPECT_EQ(green, green_target > current && current < 63 ? current + 1 : current) << current << " " << i;
    }
  }
}

// Components stop at 0 without wrapping: (1, 0, 5) becomes (0, 0, 4), then reaches black after
// pass 5. From 63 it takes 63 passes, and the 64th changes nothing.
TEST_F(GraphicsTest, FadeOutLowersEveryComponentToBlack) {
  const struct {
    std::vector<int> start;
    std::vector<std::pair<int, std::vector<int>>> after;
  } cases[] = {
      {{63, 63, 63}, {{1, {62, 62, 62}}, {62, {1, 1, 1}}, {63, {0, 0, 0}}, {64, {0, 0, 0}}}},
      {{1, 0, 5}, {{1, {0, 0, 4}}, {5, {0, 0, 0}}}},
      {{0, 0, 0}, {{1, {0, 0, 0}}, {64, {0, 0, 0}}}},
  };
  for (const auto& c : cases) {
    WriteDacEntry(7, static_cast<uint8_t>(c.start[0]), static_cast<uint8_t>(c.start[1]),
                  static_cast<uint8_t>(c.start[2]));
    const std::vector<std::vector<int>> steps = FadeSteps(FadeOut);
    ASSERT_EQ(steps.size(), 64u);
    for (const auto& a : c.after) EXPECT_EQ(steps[a.first - 1], a.second) << "after pass " << a.first;
  }
}

TEST_F(GraphicsTest, TheFanLeavesItsCornersBordersAndPalette) {
  const int64_t before = pc::ClockFrame();
  DrawLineFan();
  EXPECT_EQ(pc::ClockFrame() - before, 321) << "one rotation per line pair";
  const uint8_t* vram = pc::g_adapter.vram;
  auto at = [&](int x, int y) { return static_cast<int>(vram[y * 320 + x]); };
  EXPECT_EQ(at(0, 0), 122);
  EXPECT_EQ(at(319, 199), 122);
  for (Pixel p : {Pixel(1, 0), Pixel(319, 0), Pixel(0, 199), Pixel(318, 199)}) {
    EXPECT_EQ(at(p.first, p.second), 0) << p.first << "," << p.second;
  }
  int background = 0;
  for (int i = 0; i < pc::kPictureBytes; ++i) {
    background += vram[i] == 0;
    ASSERT_LE(vram[i], 199) << "offset " << i;
  }
  // 638 is 2 * 319: row 0 without its left corner and row 199 without its right one. The four
  // pixels checked above are the ends of those two runs.
  EXPECT_EQ(background, 638);
  for (int i = pc::kPictureBytes; i < pc::kVramBytes; ++i) ASSERT_EQ(vram[i], 0) << "offset " << i;

  // Pair 320's lines end at (319, 198) and (1, 1); column 0 is pair 0's.
  EXPECT_EQ(at(319, 198), 122);
  EXPECT_EQ(at(1, 1), 122);

  // 321 steps of a 200-step cycle.
  EXPECT_EQ(WorkPalette[122][0], 1);
  EXPECT_EQ(WorkPalette[121][0], 8);
  EXPECT_EQ(WorkPalette[1][0], 16);
  EXPECT_EQ(WorkPalette[0][0], 0);
  for (int i = 201; i < 256; ++i) EXPECT_EQ(WorkPalette[i][0], 0);
}

TEST_F(GraphicsTest, TheNoiseFillsColumnByColumnFromTheGenerator) {
  const int64_t before = pc::ClockFrame();
  FillWithNoise();
  EXPECT_EQ(pc::ClockFrame(), before) << "the noise does not wait";
  const uint8_t* vram = pc::g_adapter.vram;
  EXPECT_EQ(vram[0 * 320 + 0], 90);
  EXPECT_EQ(vram[1 * 320 + 0], 130);
  EXPECT_EQ(vram[2 * 320 + 0], 230);
  EXPECT_EQ(vram[3 * 320 + 0], 66);
  // The 201st value drawn, as the first 200 went down column 0. Filling by rows would put the
  // second value, 130, here.
  EXPECT_EQ(vram[0 * 320 + 1], 86);
  EXPECT_EQ(vram[199 * 320 + 319], 79);
  bool used[256] = {};
  for (int i = 0; i < pc::kPictureBytes; ++i) used[vram[i]] = true;
  // The noise uses the whole byte range, unlike the fan, which stays at 199 or below.
  for (int c = 0; c < 256; ++c) EXPECT_TRUE(used[c]) << c;
}

}  // namespace
