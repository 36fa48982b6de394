// Where the picture goes: 4:3, as large as fits, centred; in the window and
// in terminal cells.
#include "platform/host/display/fit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace host {
namespace {

struct FitCase {
  int width, height;
  Rect expected;
};

TEST(FitTest, FourThreeIsTheLargestCentredRectangle) {
  const FitCase cases[] = {
      {960, 720, {0, 0, 960, 720}},     // exactly 4:3
      {1280, 720, {160, 0, 960, 720}},  // wide: bars left and right
      {800, 1000, {0, 200, 800, 600}},  // tall: bars above and below
      {321, 240, {0, 0, 320, 240}},     // an odd pixel left over goes left
      {1, 1, {0, 0, 1, 1}},
      {0, 100, {0, 0, 0, 0}},
  };
  for (const FitCase& c : cases) {
    const Rect r = FitFourThree(c.width, c.height);
    EXPECT_EQ(r.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(r.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(r.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(r.height, c.expected.height) << c.width << "x" << c.height;
  }
}

TEST(FitTest, FourThreeStaysInsideAndNearTheRatioForEverySize) {
  for (int width = 1; width <= 400; width += 7) {
    for (int height = 1; height <= 400; height += 5) {
      const Rect r = FitFourThree(width, height);
      ASSERT_LE(r.x + r.width, width);
      ASSERT_LE(r.y + r.height, height);
      ASSERT_TRUE(r.width == width || r.height == height) << width << "x" << height;
      // Within a pixel of 4:3.
      ASSERT_LE(abs(r.width * 3 - r.height * 4), 4) << width << "x" << height;
    }
  }
}

TEST(FitTest, WindowIs960x720UnlessTheDesktopIsSmall) {
  const Rect big = DefaultWindowSize(1920, 1080);
  EXPECT_EQ(big.width, 960);
  EXPECT_EQ(big.height, 720);
  // 80% of 1024x768 is 819x614.
  const Rect small = DefaultWindowSize(1024, 768);
  EXPECT_EQ(small.width, 819);
  EXPECT_EQ(small.height, 614);
  const Rect unknown = DefaultWindowSize(0, 0);
  EXPECT_EQ(unknown.width, 960);
}

TEST(FitTest, CellsHoldTwoPixelsEach) {
  const FitCase cases[] = {
      {160, 50, {13, 0, 133, 50}},                                    // 133 x 100 pixels
      {80, 24, {8, 0, 64, 24}},                                       // 64 x 48
      {80, 40, {0, 5, 80, 30}},                                       // 80 x 60: width decides
      {40, 12, {4, 0, 32, 12}},        {270, 101, {1, 0, 267, 100}},  // never more cells than the picture has pixels
      {500, 200, {116, 50, 267, 100}},
  };
  for (const FitCase& c : cases) {
    const Rect r = FitToCells(c.width, c.height);
    EXPECT_EQ(r.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(r.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(r.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(r.height, c.expected.height) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace host
