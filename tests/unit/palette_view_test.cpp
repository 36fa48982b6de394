// The palette view: every entry's cell in its place, in its colour, found
// again by pointing at it, for views of several shapes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "platform/common/palette_view.h"

using namespace common;

namespace {

constexpr uint32_t kBackground = 0xFF000000u, kMark = 0xFFFFFFFFu;

TEST(PaletteViewTest, EachEntryIsDrawnAndFoundInItsCell) {
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = 0x00010101u * static_cast<uint32_t>(i) + 0x100u;
  const struct { int width, height; } kSizes[] = {{16, 16}, {100, 100}, {256, 300}, {481, 240}, {1000, 1000}};
  for (const auto& size : kSizes) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * size.height, 0x12345678u);
    DrawPaletteView(colours, 37, kBackground, kMark, pixels.data(), size.width, size.height, size.width);
    const PaletteViewLayout l = PaletteViewLayoutFor(size.width, size.height);
    ASSERT_GT(l.pitch, 0);
    const int cell = l.pitch - l.gap;
    // Centred, within the view.
    EXPECT_GE(l.left, 0);
    EXPECT_LE(l.left + 16 * l.pitch - l.gap, size.width);
    EXPECT_LE(std::abs((size.width - (l.left + 16 * l.pitch - l.gap)) - l.left), 1);
    for (int i = 0; i < 256; ++i) {
      const int x = l.left + (i % 16) * l.pitch + cell / 2, y = l.top + (i / 16) * l.pitch + cell / 2;
      EXPECT_EQ(PaletteViewEntryAt(x, y, size.width, size.height), i) << size.width << "x" << size.height;
      if (i != 37 || cell > 2) EXPECT_EQ(pixels[y * size.width + x], colours[i]) << "entry " << i;
      // The cell's corners are the entry too (or the mark's frame).
      EXPECT_EQ(PaletteViewEntryAt(x - cell / 2, y - cell / 2, size.width, size.height), i);
      EXPECT_EQ(PaletteViewEntryAt(x - cell / 2 + cell - 1, y - cell / 2 + cell - 1, size.width, size.height), i);
    }
    // The marked entry's corner is framed; every pixel was drawn.
    const int mx = l.left + (37 % 16) * l.pitch, my = l.top + (37 / 16) * l.pitch;
    EXPECT_EQ(pixels[my * size.width + mx], kMark);
    for (uint32_t p : pixels) ASSERT_NE(p, 0x12345678u);
    // Outside the grid and in the gaps: no entry.
    EXPECT_EQ(PaletteViewEntryAt(-1, 0, size.width, size.height), -1);
    EXPECT_EQ(PaletteViewEntryAt(l.left + 16 * l.pitch, l.top, size.width, size.height), -1);
    if (l.gap) {
      EXPECT_EQ(PaletteViewEntryAt(l.left + cell, l.top, size.width, size.height), -1);
      EXPECT_EQ(pixels[l.top * size.width + l.left + cell], kBackground);
    }
  }
}

TEST(PaletteViewTest, AViewTooSmallForTheGridIsBackground) {
  uint32_t colours[256] = {};
  std::vector<uint32_t> pixels(15 * 40, 7);
  DrawPaletteView(colours, -1, kBackground, kMark, pixels.data(), 15, 40, 15);
  for (uint32_t p : pixels) ASSERT_EQ(p, kBackground);
  EXPECT_EQ(PaletteViewEntryAt(3, 3, 15, 40), -1);
}

}  // namespace
