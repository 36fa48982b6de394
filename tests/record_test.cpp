// --record end to end: the program is run at maximum speed, its recording is
// decoded with libwebp's demuxer and giflib, and every frame is compared with
// --snapshot pictures of the same run, which take a separate path out of the
// adapter. Also the refusals, a write failure, the early ends and frame
// ranges.
#include <gtest/gtest.h>
#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "tests/support/animation.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

using Picture = std::vector<uint8_t>;  // 320x200 RGB

// The whole demo: the intro key at frame 0 switches to mode 13h in frame 0;
// d@700 ends the fade-out wait, and the palette restore waits one retrace, so
// text mode is set in frame 701. Frames 0..700 are the graphics part.
const char kScript[] = "--keys=a,b@400,c@600,d@700,enter@800";
constexpr int64_t kGraphicsFrames = 701;

int64_t FrameStartMs(int64_t frame) { return llround(static_cast<double>(frame) * 1000.0 / pc::kRefreshHz); }

class Recording : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }

  std::string Path(const std::string& name) const { return folder_.Path(name); }

  // Runs the demo recording to `name`, with a snapshot of every frame below
  // `snapshot_frames`; returns the snapshots as RGB.
  std::vector<Picture> RecordWithSnapshots(const std::string& name, const char* script, int64_t snapshot_frames,
                                           int expected_status) {
    std::vector<std::string> args = {"--speed=max", "--display=none", script, "--record=" + Path(name)};
    for (int64_t frame = 0; frame < snapshot_frames; ++frame) {
      args.push_back("--snapshot=" + std::to_string(frame) + ":" + Path("f" + std::to_string(frame) + ".png"));
    }
    const ProgramRun run = RunProgram(args, "", 60);
    EXPECT_EQ(run.status, expected_status) << run.err;
    std::vector<Picture> pictures;
    for (int64_t frame = 0; frame < snapshot_frames; ++frame) {
      pictures.push_back(Rgb(Path("f" + std::to_string(frame) + ".png")));
    }
    return pictures;
  }

  // A snapshot as RGB; empty if it cannot be read.
  static Picture Rgb(const std::string& path) {
    RgbPicture picture;
    return ReadPng(path, picture) ? picture.rgb : Picture();
  }

  TempFolder folder_;
};

using Frame = AnimationFrame;

// The decoded picture shown at `ms`.
const Frame* FrameAt(const std::vector<Frame>& frames, double ms) {
  for (const Frame& frame : frames) {
    if (ms < frame.end_ms) return &frame;
  }
  return nullptr;
}

size_t Runs(const std::vector<Picture>& pictures) {
  size_t runs = 0;
  for (size_t i = 0; i < pictures.size(); ++i) runs += i == 0 || pictures[i] != pictures[i - 1];
  return runs;
}

TEST_F(Recording, WebpHoldsEveryFrameAt70Hz) {
#ifndef PALETTE_DEMO_HAVE_WEBP_DEMUX
  GTEST_SKIP() << "WebP recording or libwebp's demuxer is not built in";
#else
  const std::vector<Picture> shown = RecordWithSnapshots("demo.webp", kScript, kGraphicsFrames, 13);
  ASSERT_FALSE(Exists(Path("demo.webp.part")));
  const std::vector<Frame> frames = DecodeWebp(Path("demo.webp"));
  ASSERT_FALSE(frames.empty());

  // Equal neighbours are merged, so there are as many frames as runs of them.
  EXPECT_EQ(frames.size(), Runs(shown));
  EXPECT_EQ(frames.back().end_ms, FrameStartMs(kGraphicsFrames));
  for (const Frame& frame : frames) {
    // Every boundary lies on the 70 Hz grid: no rounding error piles up.
    const int64_t frame_number = llround(static_cast<double>(frame.end_ms) * pc::kRefreshHz / 1000.0);
    EXPECT_EQ(FrameStartMs(frame_number), frame.end_ms);
  }
  for (int64_t n = 0; n < kGraphicsFrames; ++n) {
    const Frame* frame = FrameAt(frames, static_cast<double>(FrameStartMs(n)));
    ASSERT_NE(frame, nullptr) << "frame " << n;
    ASSERT_EQ(frame->rgb, shown[n]) << "frame " << n;
  }
#endif
}

TEST_F(Recording, GifShowsTheFrameCurrentAtEach20MsTick) {
#ifndef PALETTE_DEMO_HAVE_GIF
  GTEST_SKIP() << "GIF recording is not built in";
#else
  const std::vector<Picture> shown = RecordWithSnapshots("demo.gif", kScript, kGraphicsFrames, 13);
  ASSERT_FALSE(Exists(Path("demo.gif.part")));
  std::vector<int> delays_cs;
  const std::vector<Frame> frames = DecodeGif(Path("demo.gif"), &delays_cs);
  ASSERT_FALSE(frames.empty());

  for (int delay : delays_cs) EXPECT_TRUE(delay >= 2 && delay % 2 == 0) << delay;
  const int64_t end_ms = FrameStartMs(kGraphicsFrames);
  const int64_t ticks = (end_ms + 19) / 20;
  EXPECT_EQ(frames.back().end_ms, ticks * 20);
  for (int64_t tick = 0; tick < ticks; ++tick) {
    int64_t n = 0;
    while (n + 1 < kGraphicsFrames && FrameStartMs(n + 1) <= tick * 20) ++n;
    const Frame* frame = FrameAt(frames, static_cast<double>(tick * 20));
    ASSERT_NE(frame, nullptr) << "tick " << tick;
    ASSERT_EQ(frame->rgb, shown[n]) << "tick " << tick << ", frame " << n;
  }
#endif
}

std::vector<std::string> BuiltFormats() {
  std::vector<std::string> formats;
#ifdef PALETTE_DEMO_HAVE_WEBP
  formats.push_back("webp");
#endif
#ifdef PALETTE_DEMO_HAVE_GIF
  formats.push_back("gif");
#endif
  return formats;
}

// Refused before anything is shown: one line naming the fault, status 64,
// no file left behind.
TEST_F(Recording, RefusesBadTargetsBeforeTheDemoStarts) {
  struct Case {
    std::string target;
    std::string message;
  };
  std::vector<Case> cases = {
      {Path("demo.png"), "must end in .webp or .gif"},
      {Path("demo"), "must end in .webp or .gif"},
      {Path("demo.webp.txt"), "must end in .webp or .gif"},
      {"500-400:" + Path("demo.gif"), "the last comes before the first"},
  };
  if (!BuiltFormats().empty()) {
    const std::string extension = "." + BuiltFormats()[0];
    mkdir(Path("folder" + extension).c_str(), 0755);
    cases.push_back({Path("missing/demo" + extension), "cannot write"});
    cases.push_back({Path("folder" + extension), "is a folder"});
  }
#ifndef PALETTE_DEMO_HAVE_WEBP
  cases.push_back({Path("demo.webp"), "not built into this program"});
#endif
#ifndef PALETTE_DEMO_HAVE_GIF
  cases.push_back({Path("demo.gif"), "not built into this program"});
#endif
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram({"--speed=max", "--display=none", kScript, "--record=" + c.target});
    EXPECT_EQ(run.status, 64) << c.target;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.target << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(Exists(c.target + ".part")) << c.target;
  }
  EXPECT_FALSE(Exists(Path("demo.png")));
}

// A full disk, as a file size limit: the program ends with a message and
// status 74, and nothing is left that looks like a recording.
TEST_F(Recording, WriteFailureLeavesNoFile) {
  if (BuiltFormats().empty()) GTEST_SKIP() << "no recording format is built in";
  for (const std::string& format : BuiltFormats()) {
    const std::string target = Path("demo." + format);
    RunOptions options;
    options.file_size_limit_bytes = 200000;
    const ProgramRun run = RunProgram({"--speed=max", "--display=none", kScript, "--record=" + target}, options);
    EXPECT_EQ(run.status, 74) << format;
    EXPECT_NE(run.err.find("cannot write " + target), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(target)) << format;
    EXPECT_FALSE(Exists(target + ".part")) << format;
  }
}

// Ending inside the graphics part completes the file with the frames that
// ended: the keys running out at the wait after the fade-in (the clock stands
// in frame 465), and the break key found at frame 400 while the colours cycle.
TEST_F(Recording, EarlyEndKeepsWhatWasShown) {
  if (BuiltFormats().empty()) GTEST_SKIP() << "no recording format is built in";
  struct Case {
    const char* script;
    int status;
    int64_t end_frame;  // the first frame that never ended
  };
  const Case cases[] = {{"--keys=a,b@400", 66, 465}, {"--keys=a,ctrl-c@400", 130, 400}};
  for (const std::string& format : BuiltFormats()) {
    for (const Case& c : cases) {
      const std::string target = Path("early." + format);
      const std::string last = Path("last.png");
      const ProgramRun run = RunProgram({"--speed=max", "--display=none", c.script, "--record=" + target,
                                  "--snapshot=" + std::to_string(c.end_frame - 1) + ":" + last});
      EXPECT_EQ(run.status, c.status) << c.script << ": " << run.err;
      ASSERT_TRUE(Exists(target)) << c.script;
      EXPECT_FALSE(Exists(target + ".part"));
      std::vector<Frame> frames;
      int64_t end_ms = FrameStartMs(c.end_frame);
      if (format == "gif") {
#ifdef PALETTE_DEMO_HAVE_GIF
        std::vector<int> delays_cs;
        frames = DecodeGif(target, &delays_cs);
        end_ms = (end_ms + 19) / 20 * 20;
#endif
      } else {
#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
        frames = DecodeWebp(target);
#else
        continue;  // no demuxer to read it with
#endif
      }
      ASSERT_FALSE(frames.empty()) << format << " " << c.script;
      EXPECT_EQ(frames.back().end_ms, end_ms) << format << " " << c.script;
      EXPECT_EQ(frames.back().rgb, Rgb(last)) << format << " " << c.script;
      unlink(target.c_str());
    }
  }
}

// A frame range records just those frames, timed from the first of them,
// and the file is complete as soon as the last has ended.
TEST_F(Recording, FrameRangeRecordsJustThoseFrames) {
#ifndef PALETTE_DEMO_HAVE_WEBP_DEMUX
  GTEST_SKIP() << "WebP recording or libwebp's demuxer is not built in";
#else
  const struct {
    const char* range;
    int64_t first_frame;
    int64_t end_frame;  // the first frame not recorded
  } cases[] = {{"300-449:", 300, 450}, {"690-:", 690, kGraphicsFrames}, {"0-0:", 0, 1}};
  for (const auto& c : cases) {
    const std::string target = Path("range.webp");
    const std::string last = std::to_string(c.end_frame - 1);
    const ProgramRun run = RunProgram(
        {"--speed=max", "--display=none", kScript, std::string("--record=") + c.range + target,
         "--snapshot=" + std::to_string(c.first_frame) + ":" + Path("first.png"),
         "--snapshot=" + last + ":" + Path("last.png")},
        "", 60);
    EXPECT_EQ(run.status, 13) << run.err;
    const std::vector<Frame> frames = DecodeWebp(target);
    ASSERT_FALSE(frames.empty()) << c.range;
    EXPECT_EQ(frames.back().end_ms, FrameStartMs(c.end_frame - c.first_frame)) << c.range;
    EXPECT_EQ(frames.front().rgb, Rgb(Path("first.png"))) << c.range;
    EXPECT_EQ(frames.back().rgb, Rgb(Path("last.png"))) << c.range;
    unlink(target.c_str());
  }
#endif
}

// A range that ends before the graphics part begins records nothing.
TEST_F(Recording, ARangeEndingBeforeTheGraphicsPartRecordsNothing) {
#ifndef PALETTE_DEMO_HAVE_WEBP_DEMUX
  GTEST_SKIP() << "WebP recording or libwebp's demuxer is not built in";
#else
  const std::string target = Path("early.webp");
  const ProgramRun run = RunProgram(
      {"--speed=max", "--display=none", "--keys=a@20,b@400,c,d,enter", "--record=0-10:" + target}, "", 60);
  EXPECT_EQ(run.status, 13) << run.err;
  EXPECT_NE(run.err.find("no frame to record was shown"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists(target)) << "a file was written";
  EXPECT_FALSE(Exists(target + ".part")) << "the partial file was left";
#endif
}

}  // namespace
