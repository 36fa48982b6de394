// The window's picture kept scaled as indices, against PictureScaler, which
// scales from the picture at every frame: the same pixels for the fan, the
// noise, a step of the fade and a text screen, at window sizes odd and
// even, after a DAC change alone and after a few rows changed.
#include "platform/host/display/index_scaler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/scaler.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"

namespace host {
namespace {

using test_support::IndexedPicture;

// The picture's palette as window pixels (alpha set, as SDL's do), turned
// `shift` entries round to stand for a DAC change.
std::vector<uint32_t> Lookup(const IndexedPicture& picture, int shift) {
  std::vector<uint32_t> lookup(256, 0xFF000000u);
  const size_t entries = picture.palette.size() / 3;
  for (size_t i = 0; i < 256; ++i) {
    const size_t e = (i + static_cast<size_t>(shift)) % 256;
    if (e >= entries) continue;
    const unsigned char* c = &picture.palette[e * 3];
    lookup[i] = 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
  }
  return lookup;
}

// Both scalers' pictures at `width` x `height`, in a target wider than
// them; the first difference, or "".
std::string Compare(IndexScaler& scaler, const std::vector<uint8_t>& pixels, const IndexedPicture& picture,
                    const std::vector<uint32_t>& lookup, int width, int height) {
  const int pitch = width + 7;
  constexpr uint32_t kSpare = 0xDEADBEEF;
  std::vector<uint32_t> expected(static_cast<size_t>(pitch) * height, kSpare), actual = expected;
  common::PictureScaler reference;
  reference.SetSize(width, height, picture.width, picture.height);
  reference.Scale(pixels.data(), lookup.data(), expected.data(), pitch);
  scaler.Draw(lookup.data(), actual.data(), pitch);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < pitch; ++x) {
      const size_t i = static_cast<size_t>(y) * pitch + x;
      if (actual[i] != expected[i]) {
        char text[96];
        snprintf(text, sizeof text, "at %d,%d: %08x, expected %08x", x, y, actual[i], expected[i]);
        return text;
      }
    }
  }
  return "";
}

TEST(IndexScalerTest, SamePixelsAsScalingAtEveryFrame) {
  const char* const files[] = {"fan-150.png", "faded-in-500.png", "fading-out-632.png", "intro-5.png"};
  // Whole multiples, the default window on 1024x768 and on 1280x1024, odd
  // sizes, the smallest window, one over a block of 64 dots, and large.
  const struct {
    int width, height;
  } sizes[] = {{640, 480}, {819, 614},  {853, 640},   {333, 251},  {320, 240},
               {961, 721}, {1001, 750}, {1920, 1440}, {2559, 1919}};
  for (const char* file : files) {
    IndexedPicture picture;
    ASSERT_TRUE(test_support::ReadIndexedPng(test_support::SourcePath(std::string("tests/golden/") + file), picture))
        << file;
    const std::vector<uint8_t> pixels(picture.pixels.begin(), picture.pixels.end());
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(file) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
      IndexScaler scaler;
      scaler.SetSize(size.width, size.height, picture.width, picture.height);
      ASSERT_EQ(scaler.width(), size.width);
      ASSERT_EQ(scaler.height(), size.height);
      scaler.Map(pixels.data(), 0, picture.height - 1);
      ASSERT_EQ(Compare(scaler, pixels, picture, Lookup(picture, 0), size.width, size.height), "");
      // Only the DAC changed: nothing is mapped again.
      ASSERT_EQ(Compare(scaler, pixels, picture, Lookup(picture, 37), size.width, size.height), "");
    }
  }
}

TEST(IndexScalerTest, ChangedRowsAreMappedAndDrawnAlone) {
  IndexedPicture picture;
  ASSERT_TRUE(test_support::ReadIndexedPng(test_support::SourcePath("tests/golden/intro-5.png"), picture));
  std::vector<uint8_t> pixels(picture.pixels.begin(), picture.pixels.end());
  const std::vector<uint32_t> lookup = Lookup(picture, 0);
  const int width = 853, height = 640, pitch = width;
  IndexScaler scaler;
  scaler.SetSize(width, height, picture.width, picture.height);
  scaler.Map(pixels.data(), 0, picture.height - 1);
  std::vector<uint32_t> band(static_cast<size_t>(pitch) * height, 0);
  scaler.Draw(lookup.data(), band.data(), pitch);
  // Text row 6 (picture rows 96 to 111) changes, as a cursor's blink does.
  for (int y = 96; y <= 111; ++y) {
    for (int x = 0; x < picture.width; ++x) pixels[static_cast<size_t>(y) * picture.width + x] ^= 0x0F;
  }
  scaler.Map(pixels.data(), 96, 111);
  int count = 0;
  const int top = scaler.Draw(lookup.data(), band.data(), pitch, 96, 111, count);
  const std::vector<common::PictureScaler::Tap> rows = common::PictureScaler::Taps(picture.height, height);
  for (int y = 0; y < height; ++y) {
    EXPECT_EQ(rows[y].second >= 96 && rows[y].first <= 111, y >= top && y < top + count) << y;
  }
  // The rows drawn again and those kept make the new picture.
  EXPECT_EQ(Compare(scaler, pixels, picture, lookup, width, height), "");
  std::vector<uint32_t> whole(band.size(), 0);
  common::PictureScaler reference;
  reference.SetSize(width, height, picture.width, picture.height);
  reference.Scale(pixels.data(), lookup.data(), whole.data(), pitch);
  EXPECT_TRUE(band == whole);
}

}  // namespace
}  // namespace host
