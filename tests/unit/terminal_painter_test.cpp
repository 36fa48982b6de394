// The terminal painter, checked through a small model of a terminal that
// understands just what the painter may send. Frames painted one after
// another must leave the same screen as one painted afresh, while sending
// only what changed.
#include "platform/host/display/terminal_painter.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/host/display/fit.h"
#include "platform/pc/adapter.h"
#include "tests/support/terminal_model.h"

namespace host {
namespace {

using test_support::Shown;
using test_support::TerminalModel;

struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(pc::kPictureBytes, 0);
  uint8_t dac[256][3] = {};
};

// A fan-like picture: bands of indices 1..200 whose DAC is a red ramp.
Picture Bands() {
  Picture p;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) p.pixels[y * 320 + x] = static_cast<uint8_t>(1 + (x + y) % 200);
  }
  for (int i = 1; i <= 200; ++i) p.dac[i][0] = static_cast<uint8_t>(i * 63 / 200);
  return p;
}

void Rotate(Picture& p) {
  uint8_t first[3];
  memcpy(first, p.dac[1], 3);
  memmove(p.dac[1], p.dac[2], 199 * 3);
  memcpy(p.dac[200], first, 3);
}

// The same cells, and the same colours seen through each one's palette.
void ExpectSameScreen(const TerminalModel& a, const TerminalModel& b, int columns, int rows) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      ASSERT_TRUE(a.At(row, column) == b.At(row, column)) << "cell " << column << "," << row;
      ASSERT_TRUE(a.Seen(row, column) == b.Seen(row, column)) << "cell " << column << "," << row;
    }
  }
}

TEST(TerminalPainterTest, UpdatesLeaveTheScreenAFreshPaintWould) {
  for (const TerminalColours colours :
       {TerminalColours::kTrueColour, TerminalColours::kCube256, TerminalColours::kPalette}) {
    // Terminals larger than the picture's 320 x 100 cells too.
    for (const auto& size : {std::pair<int, int>{160, 50}, {80, 24}, {41, 30}, {270, 101}, {500, 200}}) {
      const int columns = size.first, rows = size.second;
      TerminalPainter painter;
      painter.SetSize(columns, rows, colours);
      TerminalModel running(columns, rows);
      Picture picture = Bands();
      std::string out;
      for (int frame = 0; frame < 12; ++frame) {
        if (frame == 6) picture.pixels[100 * 320 + 160] = 0;  // a pixel drawn
        out.clear();
        painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
        running.Feed(out);
        ASSERT_FALSE(running.in_update());
        Rotate(picture);
      }
      // The last frame painted was before the last rotation: undo it.
      for (int i = 0; i < 199; ++i) Rotate(picture);
      TerminalPainter fresh;
      fresh.SetSize(columns, rows, colours);
      TerminalModel reference(columns, rows);
      out.clear();
      fresh.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
      reference.Feed(out);
      ExpectSameScreen(running, reference, columns, rows);
    }
  }
}

TEST(TerminalPainterTest, TheSameFrameAgainSendsNothing) {
  TerminalPainter painter;
  painter.SetSize(160, 50, TerminalColours::kTrueColour);
  Picture picture = Bands();
  std::string first, second;
  painter.Paint(picture.pixels.data(), picture.dac, 0xFF, first);
  painter.Paint(picture.pixels.data(), picture.dac, 0xFF, second);
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(second, "");
}

TEST(TerminalPainterTest, OnlyChangedCellsAreSent) {
  TerminalPainter painter;
  painter.SetSize(160, 50, TerminalColours::kTrueColour);
  Picture picture;  // all index 0, black
  std::string out;
  painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
  // A 2x4 block at the top left: one cell (133 columns over 320 pixels,
  // 100 rows over 200) changes, plus the neighbours it averages into.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 2; ++x) picture.pixels[y * 320 + x] = 1;
  }
  picture.dac[1][0] = 63;
  out.clear();
  painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
  TerminalModel model(160, 50);
  model.Feed("\033[?2026h\033[2J\033[?2026l");
  model.Feed(out);
  int changed = 0;
  for (int row = 0; row < 50; ++row) {
    for (int column = 0; column < 160; ++column) changed += model.At(row, column).top != TerminalModel::kDefault;
  }
  EXPECT_GE(changed, 1);
  EXPECT_LE(changed, 4);
  EXPECT_LT(out.size(), 120u);
}

TEST(TerminalPainterTest, ColourCodesAreNotRepeated) {
  TerminalPainter painter;
  painter.SetSize(160, 50, TerminalColours::kTrueColour);
  Picture picture;
  for (int i = 0; i < pc::kPictureBytes; ++i) picture.pixels[i] = static_cast<uint8_t>(i / 320 < 100 ? 1 : 2);
  picture.dac[1][0] = 63;
  picture.dac[2][2] = 63;
  std::string out;
  painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
  TerminalModel model(160, 50);
  model.Feed(out);
  // Red over blue in two plain halves: one reset at the clear, a code for
  // the red cells, one for the seam row, one for the blue.
  EXPECT_LE(model.colour_codes(), 4);
  EXPECT_EQ(model.At(10, 80).top, 0xFF0000);
  EXPECT_EQ(model.At(40, 80).bottom, 0x0000FF);
}

TEST(TerminalPainterTest, CellsShowTheMeanOfTheirPixels) {
  // A checkerboard of 6-bit intensities 60 and 20, in each channel on its
  // own: every region of 2x2 or 3x2 pixels holds as many of each, so every
  // half shows the mean, 40, as the screen shows it.
  for (int channel = 0; channel < 3; ++channel) {
    Picture picture;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) picture.pixels[y * 320 + x] = static_cast<uint8_t>(1 + (x + y) % 2);
    }
    picture.dac[1][channel] = 60;
    picture.dac[2][channel] = 20;
    TerminalPainter painter;
    painter.SetSize(160, 50, TerminalColours::kTrueColour);
    std::string out;
    painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
    TerminalModel model(160, 50);
    model.Feed(out);
    const int64_t expected = int64_t{pc::ExpandIntensity(40)} << (16 - 8 * channel);
    for (int row = 0; row < 50; ++row) {
      for (int column = 13; column < 13 + 133; ++column) {
        ASSERT_EQ(model.At(row, column).top, expected) << channel << ": " << column << "," << row;
        ASSERT_EQ(model.At(row, column).bottom, expected) << channel << ": " << column << "," << row;
      }
    }
  }
}

TEST(TerminalPainterTest, TooSmallShowsOneLine) {
  for (const auto& size : {std::pair<int, int>{39, 30}, {100, 11}}) {
    TerminalPainter painter;
    painter.SetSize(size.first, size.second, TerminalColours::kTrueColour);
    EXPECT_TRUE(painter.TooSmall());
    Picture picture = Bands();
    std::string out;
    painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
    TerminalModel model(size.first, size.second);
    model.Feed(out);
    EXPECT_NE(model.text().find("too small"), std::string::npos) << model.text();
    EXPECT_EQ(out.find("\xE2\x96"), std::string::npos);
  }
  TerminalPainter fits;
  fits.SetSize(kMinColumns, kMinRows, TerminalColours::kTrueColour);
  EXPECT_FALSE(fits.TooSmall());
}

int64_t Expanded(const uint8_t* rgb) { return pc::DacToRgbWord(rgb); }

TEST(TerminalPainterTest, PaletteModeCellsAreTheIndexOfTheNearestPixel) {
  // Every pixel its own mix of indices, and a DAC with every entry its own
  // colour: a half block that averaged, or took a pixel other than the one
  // nearest its centre, would show another index.
  Picture picture;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) picture.pixels[y * 320 + x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  for (int i = 0; i < 256; ++i) {
    picture.dac[i][0] = static_cast<uint8_t>(i & 63);
    picture.dac[i][1] = static_cast<uint8_t>(i >> 2);
    picture.dac[i][2] = static_cast<uint8_t>(63 - (i & 63));
  }
  for (const auto& size : {std::pair<int, int>{160, 50}, {80, 24}, {500, 200}}) {
    for (const uint8_t pel_mask : {uint8_t{0xFF}, uint8_t{0x0F}}) {
      const int columns = size.first, rows = size.second;
      TerminalPainter painter;
      painter.SetSize(columns, rows, TerminalColours::kPalette);
      std::string out;
      painter.Paint(picture.pixels.data(), picture.dac, pel_mask, out);
      TerminalModel model(columns, rows);
      model.Feed(out);
      EXPECT_EQ(model.palette_sets(), 1) << "one OSC 4 for the whole palette";
      EXPECT_EQ(model.entries_set(), 256);
      const Rect cells = FitToCells(columns, rows);
      for (int row = 0; row < cells.height; ++row) {
        for (int column = 0; column < cells.width; ++column) {
          const int x = (2 * column + 1) * 320 / (2 * cells.width);
          for (int half = 0; half < 2; ++half) {
            const int y = (2 * (2 * row + half) + 1) * 200 / (4 * cells.height);
            const int index = picture.pixels[y * 320 + x] & pel_mask;
            const Shown shown = model.At(cells.y + row, cells.x + column);
            ASSERT_EQ(half == 0 ? shown.top : shown.bottom, TerminalModel::kIndexed | index)
                << columns << "x" << rows << " cell " << column << "," << row << " half " << half;
            const Shown seen = model.Seen(cells.y + row, cells.x + column);
            ASSERT_EQ(half == 0 ? seen.top : seen.bottom, Expanded(picture.dac[index]));
          }
        }
      }
    }
  }
}

TEST(TerminalPainterTest, PaletteModeAFrameWhereOnlyTheDacChangedSendsOnlyTheChangedEntries) {
  // One painter told when the pixels are those of the frame before, one not:
  // they must send the same.
  TerminalPainter painter, told;
  painter.SetSize(160, 50, TerminalColours::kPalette);
  told.SetSize(160, 50, TerminalColours::kPalette);
  Picture picture = Bands();
  std::string out, told_out;
  painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
  told.Paint(picture.pixels.data(), picture.dac, 0xFF, told_out, true);
  EXPECT_EQ(told_out, out) << "the first frame is drawn whole";
  TerminalModel model(160, 50);
  model.Feed(out);
  for (int frame = 0; frame < 5; ++frame) {
    Picture before = picture;
    Rotate(picture);
    int changed = 0;
    for (int i = 0; i < 256; ++i) changed += Expanded(before.dac[i]) != Expanded(picture.dac[i]);
    out.clear();
    painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
    told_out.clear();
    told.Paint(picture.pixels.data(), picture.dac, 0xFF, told_out, true);
    EXPECT_EQ(told_out, out);
    EXPECT_EQ(out.find("\xE2\x96"), std::string::npos) << "a cell was sent";
    EXPECT_EQ(out.find("m"), std::string::npos) << "a colour code was sent";
    const int sets = model.palette_sets(), entries = model.entries_set();
    model.Feed(out);
    EXPECT_EQ(model.palette_sets(), sets + 1);
    EXPECT_EQ(model.entries_set(), entries + changed);
    EXPECT_EQ(model.entries_set_unchanged(), 0);
    // An OSC 4 of 17 bytes or so an entry, and the brackets.
    EXPECT_LT(out.size(), 20u * static_cast<size_t>(changed) + 24);
  }
  // After a change of the picture, only the cells that changed.
  picture.pixels[0] = 0;
  out.clear();
  painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
  EXPECT_EQ(out.find("\033]"), std::string::npos) << "the DAC did not change";
  EXPECT_LT(out.size(), 60u);
  // Invalidated (the palette was given back meanwhile, the screen cleared):
  // every entry and every cell again, the same pixels or not.
  painter.Invalidate();
  out.clear();
  painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out, true);
  const int entries = model.entries_set();
  model.Feed(out);
  EXPECT_EQ(model.entries_set(), entries + 256);
  EXPECT_GT(out.size(), 10000u) << "the cells were not drawn again";
}

TEST(TerminalPainterTest, CubeCellsAreTheNearestOfTheTrueColours) {
  // Each colour's nearest is looked up once and kept: across DAC changes,
  // with a half cell of one pixel and of several, every cell is still the
  // nearest of its true colour.
  for (const auto& size : {std::pair<int, int>{320, 100}, {160, 50}, {97, 31}}) {
    const int columns = size.first, rows = size.second;
    TerminalPainter cube, true_colour;
    cube.SetSize(columns, rows, TerminalColours::kCube256);
    true_colour.SetSize(columns, rows, TerminalColours::kTrueColour);
    TerminalModel cube_model(columns, rows), true_model(columns, rows);
    Picture picture = Bands();
    for (int i = 1; i <= 200; ++i) {
      picture.dac[i][1] = static_cast<uint8_t>(i * 7 % 64);
      picture.dac[i][2] = static_cast<uint8_t>(63 - i % 64);
    }
    for (int frame = 0; frame < 3; ++frame) {
      std::string out;
      cube.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
      cube_model.Feed(out);
      out.clear();
      true_colour.Paint(picture.pixels.data(), picture.dac, 0xFF, out);
      true_model.Feed(out);
      for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
          const Shown& c = cube_model.At(row, column);
          const Shown& t = true_model.At(row, column);
          for (const auto& halves : {std::pair<int64_t, int64_t>{c.top, t.top}, {c.bottom, t.bottom}}) {
            const int64_t rgb = halves.second;
            const int64_t nearest =
                rgb < 0 ? rgb : TerminalModel::kIndexed | NearestOf256(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF);
            ASSERT_EQ(halves.first, nearest)
                << columns << "x" << rows << " frame " << frame << " cell " << column << "," << row;
          }
        }
      }
      for (int step = 0; step < 17; ++step) Rotate(picture);
    }
  }
}

// The cells around the picture are the VGA's border: DAC entry 0, the
// overscan colour after a mode set; in palette mode entry 0 itself, so that
// a change of it reaches the bars through the palette alone.
TEST(TerminalPainterTest, TheBarsShowTheBorderColour) {
  struct Case {
    TerminalColours colours;
    int64_t dark_blue, grey;  // the bars for entry 0 = (0, 0, 20), then (40, 40, 40)
  };
  const Case cases[] = {
      {TerminalColours::kTrueColour, 0x000051, 0xA2A2A2},
      {TerminalColours::kCube256, TerminalModel::kIndexed | 17, TerminalModel::kIndexed | 247},
      {TerminalColours::kPalette, TerminalModel::kIndexed, TerminalModel::kIndexed},
  };
  for (const Case& c : cases) {
    // Bars left and right; above and below as well.
    for (const auto& size : {std::pair<int, int>{160, 50}, {500, 200}}) {
      const int columns = size.first, rows = size.second;
      const Rect cells = FitToCells(columns, rows);
      TerminalPainter painter;
      painter.SetSize(columns, rows, c.colours);
      TerminalModel model(columns, rows);
      Picture picture = Bands();
      picture.dac[0][2] = 20;
      std::string out;
      for (const bool second : {false, true}) {
        // Entry 0 changes between the two frames, the pixels do not.
        if (second) memset(picture.dac[0], 40, 3);
        const int64_t expected = second ? c.grey : c.dark_blue;
        out.clear();
        painter.Paint(picture.pixels.data(), picture.dac, 0xFF, out, second);
        model.Feed(out);
        if (c.colours == TerminalColours::kPalette && second) {
          EXPECT_EQ(out.find("\033[", 1), out.size() - 8) << "more than the palette between the brackets";
        }
        for (int row = 0; row < rows; ++row) {
          for (int column = 0; column < columns; ++column) {
            const bool picture_cell =
                row >= cells.y && row < cells.y + cells.height && column >= cells.x && column < cells.x + cells.width;
            if (picture_cell) continue;
            ASSERT_TRUE(model.At(row, column) == (Shown{expected, expected}))
                << columns << "x" << rows << " cell " << column << "," << row << ": " << std::hex
                << model.At(row, column).top << " for " << expected;
            // The model holds no cube, only the palette the painter sets.
            if (c.colours != TerminalColours::kCube256) {
              ASSERT_EQ(model.Seen(row, column).top, Expanded(picture.dac[0]));
            }
          }
        }
      }
    }
  }
}

TEST(TerminalPainterTest, NearestOf256) {
  struct Case {
    uint8_t r, g, b, index;
  };
  const Case cases[] = {
      {0, 0, 0, 16},      {255, 255, 255, 231}, {255, 0, 0, 196}, {0, 255, 0, 46},      {0, 0, 255, 21},
      {95, 135, 175, 67}, {128, 128, 128, 244}, {8, 8, 8, 232},   {238, 238, 238, 255}, {100, 0, 0, 52},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestOf256(c.r, c.g, c.b), c.index) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

}  // namespace
}  // namespace host
