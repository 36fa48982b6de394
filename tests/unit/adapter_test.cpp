// The virtual adapter at port level, the retrace edges in time, and the
// video BIOS mode switches.
#include <gtest/gtest.h>
#include <stdio.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/adapter.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/text_screen.h"
#include "platform/platform.h"
#include "tests/support/files.h"
#include "tests/support/port_trace.h"
#include "tests/support/power_on.h"
#include "vga/vga.h"

using namespace pc;

namespace {

struct PortCase {
  const char* what;
  std::vector<test_support::PortAccess> accesses;  // reads give `value`
};

using Rgb = std::array<int, 3>;

// A DAC as measured on a reference VGA: tests/fixtures/vga/NAME, lines of
// "index red green blue", # for comments. Entries it does not list are -1.
std::vector<Rgb> MeasuredDac(const std::string& name) {
  std::vector<Rgb> dac(256, Rgb{-1, -1, -1});
  std::istringstream lines(test_support::ReadFile(test_support::SourcePath("tests/fixtures/vga/" + name)));
  std::string line;
  while (std::getline(lines, line)) {
    int index;
    Rgb rgb;
    if (line.empty() || line[0] == '#') continue;
    if (sscanf(line.c_str(), "%d %d %d %d", &index, &rgb[0], &rgb[1], &rgb[2]) == 4 && index >= 0 && index < 256) {
      dac[index] = rgb;
    }
  }
  return dac;
}

Rgb Dac(int index) {
  uint8_t r, g, b;
  ReadDacEntry(static_cast<uint8_t>(index), r, g, b);
  return {r, g, b};
}

constexpr bool W = true;
constexpr bool R = false;

using AdapterTest = test_support::PowerOnTest;

TEST_F(AdapterTest, PortSequencesReadBackAsTheDacDoes) {
  const PortCase cases[] = {
      {"write then read one entry",
       {{W, 0x3C8, 5},
        {W, 0x3C9, 1},
        {W, 0x3C9, 2},
        {W, 0x3C9, 3},
        {W, 0x3C7, 5},
        {R, 0x3C9, 1},
        {R, 0x3C9, 2},
        {R, 0x3C9, 3}}},
      {"data is masked to 6 bits",
       {{W, 0x3C8, 9},
        {W, 0x3C9, 0xFF},
        {W, 0x3C9, 64},
        {W, 0x3C9, 0x81},
        {W, 0x3C7, 9},
        {R, 0x3C9, 63},
        {R, 0x3C9, 0},
        {R, 0x3C9, 1}}},
      {"the write index steps after blue",
       {{W, 0x3C8, 10},
        {W, 0x3C9, 4},
        {W, 0x3C9, 5},
        {W, 0x3C9, 6},
        {W, 0x3C9, 7},
        {R, 0x3C8, 11},
        {W, 0x3C7, 11},
        {R, 0x3C9, 7}}},
      {"the read index steps after blue",
       {{W, 0x3C8, 20},
        {W, 0x3C9, 1},
        {W, 0x3C9, 1},
        {W, 0x3C9, 1},
        {W, 0x3C9, 9},
        {W, 0x3C7, 20},
        {R, 0x3C9, 1},
        {R, 0x3C9, 1},
        {R, 0x3C9, 1},
        {R, 0x3C9, 9}}},
      {"index 255 wraps to 0",
       {{W, 0x3C8, 255},
        {W, 0x3C9, 1},
        {W, 0x3C9, 2},
        {W, 0x3C9, 3},
        {W, 0x3C9, 33},
        {R, 0x3C8, 0},
        {W, 0x3C7, 0},
        {R, 0x3C9, 33}}},
      {"a new index restarts at red",
       {{W, 0x3C8, 30},
        {W, 0x3C9, 8},
        {W, 0x3C8, 31},
        {W, 0x3C9, 9},
        {W, 0x3C7, 31},
        {R, 0x3C9, 9},
        {W, 0x3C7, 30},
        {R, 0x3C9, 8}}},
      {"DAC state after each index write", {{W, 0x3C7, 1}, {R, 0x3C7, 3}, {W, 0x3C8, 1}, {R, 0x3C7, 0}}},
      {"pel mask", {{R, 0x3C6, 0xFF}, {W, 0x3C6, 0x0F}, {R, 0x3C6, 0x0F}}},
      {"an undecoded port", {{R, 0x3C0 + 0x3F, 0xFF}}},
  };
  for (const PortCase& c : cases) {
    pc::MachineReset();
    for (size_t i = 0; i < c.accesses.size(); ++i) {
      const test_support::PortAccess& a = c.accesses[i];
      if (a.write) {
        PortOut(a.port, a.value);
      } else {
        EXPECT_EQ(PortIn(a.port), a.value) << c.what << ", access " << i;
      }
    }
  }
}

TEST_F(AdapterTest, InputStatusHasRetraceForTwoLinesAndBlankingFromLine400) {
  struct Line {
    int64_t line;
    uint8_t status;
  };
  const Line lines[] = {{0, 0x00},   {399, 0x00}, {400, 0x01}, {411, 0x01},
                        {412, 0x09}, {413, 0x09}, {414, 0x01}, {448, 0x01}};
  for (const Line& l : lines) {
    EXPECT_EQ(pc::InputStatusAt(l.line * pc::kDotsPerLine), l.status) << "line " << l.line;
    EXPECT_EQ(pc::InputStatusAt(l.line * pc::kDotsPerLine + pc::kDotsPerLine - 1), l.status)
        << "end of line " << l.line;
  }
}

// The clock dot at which a mode's CRTC has counted `mode_dots` of its own dots
// from dot 0: the first whose time is not before theirs.
int64_t ClockDotOf(int64_t mode_dots, int64_t mode_khz) { return (mode_dots * 25175 + mode_khz - 1) / mode_khz; }

TEST_F(AdapterTest, PollsAtMaximumSpeedMoveTheClockFromEdgeToEdgeInBothModes) {
  // Each read that would repeat the previous one waits for the next edge.
  // Mode 13h counts 800 dots a line at 25.175 MHz, mode 03h 900 at 28.322.
  const struct {
    uint16_t set_mode;
    int64_t dots_per_line, khz;
  } modes[] = {{0x0013, 800, 25175}, {0x0003, 900, 28322}};
  const struct {
    uint8_t status;
    int64_t line;
  } expected[] = {{0x00, 0}, {0x01, 400}, {0x09, 412}, {0x01, 414}, {0x00, 449}, {0x01, 449 + 400}, {0x09, 449 + 412}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.set_mode);
    pc::ClockStart(pc::Pace::kMax);
    VideoBiosCall(m.set_mode);
    for (const auto& e : expected) {
      EXPECT_EQ(PortIn(0x3DA), e.status) << "line " << e.line;
      EXPECT_EQ(pc::ClockNow(), ClockDotOf(e.line * m.dots_per_line, m.khz)) << "line " << e.line;
    }
    EXPECT_EQ(pc::ClockRetraceStart(2), ClockDotOf((449 + 412) * m.dots_per_line, m.khz));
  }
  EXPECT_NEAR(pc::kMode03hTiming.RefreshHz(), 70.087, 0.0005);
  EXPECT_NEAR(pc::kMode13hTiming.RefreshHz(), 70.0863, 0.00005);
}

TEST_F(AdapterTest, AModeSetKeepsTheFrameAndLineAndCountsOnInTheNewDots) {
  // Line 200 of frame 5 in mode 13h, then text mode: 212 lines of 900 dots
  // at 28.322 MHz to retrace 6, then whole text frames.
  SetGraphicsMode();
  pc::ClockWaitUntil(pc::ClockRetraceStart(5) + (449 - 412 + 200) * 800);
  const int64_t switched = pc::ClockNow();
  SetTextMode();
  EXPECT_EQ(pc::ClockFrame(), 5);
  EXPECT_EQ(pc::ClockNow(), switched);
  EXPECT_NEAR(static_cast<double>(pc::ClockRetraceStart(6) - switched), 212 * 900 * 25175.0 / 28322, 1.0);
  EXPECT_NEAR(static_cast<double>(pc::ClockRetraceStart(106) - pc::ClockRetraceStart(6)),
              100 * 449 * 900 * 25175.0 / 28322, 1.0);
  // The frames before the switch keep their times.
  EXPECT_EQ(pc::ClockRetraceStart(5), 4 * pc::kDotsPerFrame + pc::kFirstRetraceDot);
  EXPECT_EQ(pc::ClockFrameAtDot(pc::ClockRetraceStart(6) - 1), 5);
  EXPECT_EQ(pc::ClockFrameAtDot(pc::ClockRetraceStart(6)), 6);
  WaitRetrace();
  EXPECT_EQ(pc::ClockNow(), pc::ClockRetraceStart(6));
}

TEST_F(AdapterTest, WaitRetraceReturnsAtEachRetraceStartOneFrameApart) {
  EXPECT_DOUBLE_EQ(pc::kRefreshHz, 25.175e6 / (800.0 * 449.0));
  for (int64_t frame = 1; frame <= 3; ++frame) {
    WaitRetrace();
    EXPECT_EQ(pc::ClockNow(), pc::ClockRetraceStart(frame));
    EXPECT_EQ(pc::ClockFrame(), frame);
    EXPECT_EQ(PortIn(0x3DA) & 0x08, 0) << "the retrace in which WaitRetrace returned ends next";
  }
}

TEST_F(AdapterTest, FramesEndInOrderAsTheClockPassesRetraces) {
  static std::vector<int64_t> ended;
  ended.clear();
  pc::ClockAddFrameEndHook([](int64_t frame) { ended.push_back(frame); });
  EXPECT_EQ(pc::ClockFrameAtDot(pc::ClockRetraceStart(1) - 1), 0);
  EXPECT_EQ(pc::ClockFrameAtDot(pc::ClockRetraceStart(1)), 1);
  pc::ClockWaitUntil(pc::ClockRetraceStart(3));
  EXPECT_EQ(ended, (std::vector<int64_t>{0, 1, 2}));
  pc::ClockClearFrameEndHooks();
}

TEST_F(AdapterTest, ModeSetsLoadTheMeasuredTablesAndClear) {
  // From power-on, each mode set leaves the DAC as the reference VGA's did:
  // mode 13h all 256 entries (248-255 kept at their power-on black), mode
  // 03h the 64 text colours.
  const std::vector<Rgb> mode13h = MeasuredDac("mode13h-palette.txt");
  const std::vector<Rgb> mode03h = MeasuredDac("mode03h-palette.txt");
  pc::g_adapter.vram[12345] = 7;
  pc::g_adapter.pel_mask = 0;
  SetGraphicsMode();
  EXPECT_EQ(pc::g_adapter.mode, 0x13);
  EXPECT_EQ(pc::g_adapter.pel_mask, 0xFF);
  for (int i = 0; i < pc::kVramBytes; ++i) ASSERT_EQ(pc::g_adapter.vram[i], 0) << "offset " << i;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Dac(i), mode13h[i]) << "mode 13h, entry " << i;

  SetTextMode();
  EXPECT_EQ(pc::g_adapter.mode, 0x03);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Dac(i), mode03h[i]) << "mode 03h, entry " << i;
  for (int i = 64; i < 256; ++i) EXPECT_EQ(Dac(i), mode13h[i]) << "mode 03h changed entry " << i;
}

TEST_F(AdapterTest, ModeSetsKeepTheEntriesBeyondTheirTables) {
  WriteDacEntry(250, 1, 2, 3);
  WriteDacEntry(100, 4, 5, 6);
  SetGraphicsMode();
  EXPECT_EQ(Dac(250), (Rgb{1, 2, 3}));
  EXPECT_NE(Dac(100), (Rgb{4, 5, 6}));
  WriteDacEntry(100, 4, 5, 6);
  WriteDacEntry(63, 9, 9, 9);
  SetTextMode();
  EXPECT_EQ(Dac(100), (Rgb{4, 5, 6}));
  EXPECT_EQ(Dac(250), (Rgb{1, 2, 3}));
  EXPECT_EQ(Dac(63), (Rgb{63, 63, 63}));
}

TEST_F(AdapterTest, ModeSetWithBit7KeepsTheFrameBuffer) {
  pc::g_adapter.vram[0] = 9;
  VideoBiosCall(0x0093);
  EXPECT_EQ(pc::g_adapter.vram[0], 9);
  EXPECT_EQ(pc::g_adapter.mode, 0x13);
}

// What the teletype wrote, and where the cursor stands.
std::string TextRow(int row) {
  char text[pc::kTextRowUtf8Bytes];
  pc::TextRowUtf8(pc::g_adapter.text, row, text);
  return text;
}

TEST_F(AdapterTest, TextModeSetBlanksTheTextWindowAndHomesTheCursor) {
  // The console writes through the teletype (int 10h AH=0Eh), LF as CR LF.
  ConsoleWrite("first\nsecond");
  for (const char c : std::string("!\r\n")) VideoBiosCall(static_cast<uint16_t>(0x0E00 | c));
  FarFill(pc::kTextSegment, 2 * 80 * 2 + 1, 0x4F, 1);  // an attribute, stored at B800h
  EXPECT_EQ(TextRow(0), "first");
  EXPECT_EQ(TextRow(1), "second!");
  EXPECT_EQ(pc::TextAttribute(pc::g_adapter.text, 2, 0), 0x4F);
  EXPECT_EQ(pc::g_adapter.text.cursor_row, 2);

  VideoBiosCall(0x0083);  // bit 7: the memory is kept; the cursor goes home
  EXPECT_EQ(TextRow(1), "second!");
  EXPECT_EQ(pc::g_adapter.text.cursor_row, 0);
  EXPECT_EQ(pc::g_adapter.text.cursor_column, 0);

  // Graphics mode leaves the text window alone, and the teletype draws nothing in it.
  SetGraphicsMode();
  VideoBiosCall(0x0E41);
  EXPECT_EQ(TextRow(0), "first");

  SetTextMode();
  for (int i = 0; i < pc::kTextWindowBytes; i += 2) {
    ASSERT_EQ(pc::g_adapter.text.memory[i], ' ') << "offset " << i;
    ASSERT_EQ(pc::g_adapter.text.memory[i + 1], 0x07) << "offset " << i + 1;
  }
  EXPECT_EQ(pc::g_adapter.text.cursor_row, 0);
  EXPECT_EQ(pc::g_adapter.text.cursor_column, 0);

  // So does the console's clear.
  ConsoleWrite("x\ny");
  ConsoleClear();
  EXPECT_EQ(TextRow(0), "");
  EXPECT_EQ(TextRow(1), "");
  EXPECT_EQ(pc::g_adapter.text.cursor_row, 0);
  EXPECT_EQ(pc::g_adapter.text.cursor_column, 0);
}

TEST_F(AdapterTest, PlotPixelWrapsRowsAndTheWindow) {
  const struct {
    int16_t x, y;
    int offset;
  } cases[] = {{0, 0, 0}, {319, 199, 63999}, {320, 5, 6 * 320}, {-1, 5, 4 * 320 + 319}, {0, 205, 65600 - 65536}};
  uint8_t colour = 1;
  for (const auto& c : cases) {
    PlotPixel(c.x, c.y, colour);
    EXPECT_EQ(pc::g_adapter.vram[c.offset], colour) << c.x << "," << c.y;
    ++colour;
  }
  int stored = 0;
  for (int i = 0; i < pc::kVramBytes; ++i) stored += pc::g_adapter.vram[i] != 0;
  EXPECT_EQ(stored, 5) << "each PlotPixel stores exactly one byte";
}

}  // namespace
