// The picture scaler (window and page): whole-number blow-up, then a linear step down. Rows
// come out even (each picture row gets the same share, give or take one
// output row) and blending happens only across a seam between neighbours.
#include "platform/common/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/pc/adapter.h"

namespace common {
namespace {

TEST(ScalerTest, WholeMultiplesAreNearestPixelOnly) {
  const std::vector<PictureScaler::Tap> taps = PictureScaler::Taps(320, 960);
  for (int i = 0; i < 960; ++i) {
    EXPECT_EQ(taps[i].first, i / 3);
    EXPECT_EQ(taps[i].weight, 0);
  }
}

TEST(ScalerTest, TapsAreEvenAndBlendOnlyNeighbours) {
  for (const int size : {200, 240, 333, 600, 720, 1000, 1080, 2160}) {
    const std::vector<PictureScaler::Tap> taps = PictureScaler::Taps(200, size);
    std::vector<int> plain(200, 0);
    int previous = 0;
    for (int i = 0; i < size; ++i) {
      const PictureScaler::Tap& tap = taps[i];
      ASSERT_GE(tap.first, previous) << size;
      ASSERT_LT(tap.first, 200);
      if (tap.weight == 0) {
        ASSERT_EQ(tap.second, tap.first);
        ++plain[tap.first];
      } else {
        ASSERT_EQ(tap.second, tap.first + 1) << size << " row " << i;
        ASSERT_LT(tap.weight, 256);
      }
      previous = tap.first;
    }
    // Sharp: every picture row shows unblended, and no row gets more than
    // one output row more than another.
    const int least = *std::min_element(plain.begin(), plain.end());
    const int most = *std::max_element(plain.begin(), plain.end());
    EXPECT_GE(least, size >= 400 ? 1 : 0) << size;
    EXPECT_LE(most - least, 1) << size;
  }
}

TEST(ScalerTest, BlendIsTheByteWiseFormula) {
  const uint32_t samples[] = {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0xFF00FF00u, 0x80808080u, 0x01FE7F80u};
  for (uint32_t weight = 0; weight < 256; ++weight) {
    for (const uint32_t a : samples) {
      for (const uint32_t b : samples) {
        uint32_t expected = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
          expected |= ((x * (256 - weight) + y * weight) >> 8) << shift;
        }
        ASSERT_EQ(BlendColours(a, b, weight), expected) << std::hex << a << " " << b << " " << weight;
        uint32_t row = 0;
        BlendRows(&a, &b, &row, 1, weight);
        ASSERT_EQ(row, expected);
      }
    }
  }
}

TEST(ScalerTest, ScaledPictureFollowsTheTaps) {
  // The graphics and the text screen, each to two sizes.
  const struct { int source_width, source_height; } sources[] = {{320, 200}, {720, 400}};
  uint32_t lookup[256];
  for (int i = 0; i < 256; ++i) lookup[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
  for (const auto& source : sources) {
    const int sw = source.source_width, sh = source.source_height;
    std::vector<uint8_t> pixels(static_cast<size_t>(sw) * sh);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / sw);
    for (const int width : {960, 1000}) {
      const int height = width * 3 / 4;
      PictureScaler scaler;
      scaler.SetSize(width, height, sw, sh);
      const int pitch = width + 5;
      std::vector<uint32_t> out(static_cast<size_t>(pitch) * height, 0xDEADBEEF);
      scaler.Scale(pixels.data(), lookup, out.data(), pitch);
      const auto columns = PictureScaler::Taps(sw, width);
      const auto rows = PictureScaler::Taps(sh, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          auto at = [&](int row, int column) { return lookup[pixels[static_cast<size_t>(row) * sw + column]]; };
          const auto& c = columns[x];
          const auto& r = rows[y];
          const uint32_t top = BlendColours(at(r.first, c.first), at(r.first, c.second), c.weight);
          const uint32_t bottom = BlendColours(at(r.second, c.first), at(r.second, c.second), c.weight);
          ASSERT_EQ(out[y * pitch + x], BlendColours(top, bottom, r.weight))
              << sw << " to " << width << ": " << x << "," << y;
        }
        // The pitch's spare pixels are left alone.
        ASSERT_EQ(out[y * pitch + width], 0xDEADBEEF);
      }

      // Rows 96 to 111 of the source (text row 6) redraw exactly the target
      // rows that show them, as the whole picture has them, and no others.
      std::vector<uint32_t> band(out.size(), 0);
      int count = 0;
      const int top = scaler.ScaleRows(pixels.data(), lookup, band.data(), pitch, 96, 111, count);
      ASSERT_GT(count, 0);
      for (int y = 0; y < height; ++y) {
        const bool shows = rows[y].second >= 96 && rows[y].first <= 111;
        EXPECT_EQ(shows, y >= top && y < top + count) << y;
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(band[y * pitch + x], shows ? out[y * pitch + x] : 0u)
              << sw << " to " << width << ": " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace common
