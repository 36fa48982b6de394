// The activity's sentence for each kind of frame, and the strip's bars for
// frames the machine keeps.
#include <gtest/gtest.h>

#include <vector>

#include "platform/common/activity_view.h"
#include "platform/pc/activity.h"

using namespace common;

namespace {

pc::FrameActivity Frame(uint32_t pixels, uint32_t written, uint32_t changed, uint32_t read, uint32_t bios) {
  pc::FrameActivity a = {};
  a.memory_stores = pixels;
  a.entries_written = written;
  a.entries_changed = changed;
  a.entries_read = read;
  a.bios_calls = bios;
  return a;
}

TEST(ActivityViewTest, EachKindOfFrameIsSaidInWords) {
  const struct {
    pc::FrameActivity activity;
    bool black;
    const char* sentence;
  } kCases[] = {
      {Frame(0, 256, 200, 0, 0), false,
       "This frame drew 0 pixels and wrote all 256 palette entries, 200 of them with new colours."},
      {Frame(398, 256, 200, 0, 0), false,
       "This frame drew 398 pixels and wrote all 256 palette entries, 200 of them with new colours."},
      {Frame(64000, 256, 197, 0, 0), true,
       "This frame drew 64,000 pixels and wrote all 256 palette entries, 197 of them with new colours. "
       "The palette is all black: none of it shows."},
      {Frame(0, 256, 93, 256, 0), false,
       "This frame drew 0 pixels and read all 256 palette entries back and wrote them again, 93 with new colours."},
      {Frame(0, 255, 246, 0, 432), false,
       "This frame drew 0 pixels, wrote 255 palette entries, 246 of them with new colours and made 432 BIOS calls."},
      {Frame(1, 0, 0, 1, 1), false, "This frame drew 1 pixel, read 1 palette entry and made 1 BIOS call."},
      {Frame(0, 0, 0, 0, 0), true, "This frame drew 0 pixels and touched no palette entry."},
  };
  for (const auto& c : kCases) EXPECT_EQ(DescribeActivity(c.activity, c.black), c.sentence);
  // The stage changes with the kinds of work, not with the numbers.
  EXPECT_EQ(ActivityStage(Frame(398, 256, 200, 0, 0)), ActivityStage(Frame(639, 256, 200, 0, 0)));
  EXPECT_NE(ActivityStage(Frame(398, 256, 200, 0, 0)), ActivityStage(Frame(64000, 256, 197, 0, 0)));
  EXPECT_NE(ActivityStage(Frame(0, 256, 200, 0, 0)), ActivityStage(Frame(0, 256, 93, 256, 0)));
}

TEST(ActivityViewTest, TheStripShowsTheKeptFramesNewestAtTheRight) {
  pc::ActivityReset();
  // Frames 0 to 2: nothing, a whole picture, a fade step.
  pc::ActivityEndFrame(0);
  pc::g_activity = Frame(64000, 256, 100, 0, 0);
  pc::ActivityEndFrame(1);
  pc::g_activity = Frame(0, 256, 128, 256, 0);
  pc::ActivityEndFrame(2);
  const ActivityColours k = {0, 1, 2, 3, 4, 5, 6};
  constexpr int kWidth = 5, kHeight = 21;  // bands of 10 dots, one between
  std::vector<uint32_t> pixels(kWidth * kHeight, 99);
  DrawActivityStrip(2, k, pixels.data(), kWidth, kHeight, kWidth);
  auto column = [&](int x) {
    std::string dots;
    for (int y = 0; y < kHeight; ++y) dots += static_cast<char>('0' + pixels[y * kWidth + x]);
    return dots;
  };
  // Colours: 2 the zeros' lines, 3 pixels, 4 written, 5 new colours, 6 read.
  EXPECT_EQ(column(4), "000000000206644455555");    // the fade: half new, the read at the top
  EXPECT_EQ(column(3), "333333333304444445555");    // the picture: all of it, 100 of 256 new
  EXPECT_EQ(column(2), "000000000200000000002");    // nothing
  EXPECT_EQ(column(1), std::string(kHeight, '0'));  // not kept
  pc::ActivityReset();
}

}  // namespace
