// --record end to end: the program is run at maximum speed, its recording is
// decoded with libwebp's demuxer, giflib or Debian's ffmpeg and ffprobe, and
// its frames are compared with --snapshot pictures of the same run, which
// take a separate path out of the adapter. Also the refusals, write
// failures, the early ends, frame ranges and the whole program with its
// text screens.
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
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

// The same 30 frames later, after 30 frames of the intro: frames 30..730 are
// the graphics part, the closing screen is set in 731, and the enter key at
// 830 ends the program in that frame, so 829 is the exit prompt's last.
const char kWholeScript[] = "--keys=a@30,b@430,c@630,d@730,enter@830";
constexpr int64_t kWholeFrames = 830;

int64_t FrameStartMs(int64_t frame) { return llround(static_cast<double>(frame) * 1000.0 / pc::kRefreshHz); }

struct VideoFormat;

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

  // A snapshot, graphics or text, as a recording's `width` x `height`
  // frame shows it; empty if it cannot be read.
  static Picture InFrame(const std::string& path, int width, int height);

  // Records the whole demonstration as `format` and checks the stream and
  // two decoded frames.
  void CheckLossyVideo(const VideoFormat& format);

  TempFolder folder_;
};

// Nearest pixels: the graphics enlarged by the frame's size over 320x200;
// the text screen cell by cell, each of a cell's nine columns copied as often
// as this table says for the frame's width, each row height / 400 times.
struct TextCells {
  int width;
  int copies[9];
};
const TextCells kTextCells[] = {
    {1600, {2, 2, 2, 2, 2, 2, 2, 3, 3}},  // 20 x 48 a cell, strokes two pixels wide
    {720, {1, 1, 1, 1, 1, 1, 1, 1, 1}},   // dot for dot
    {640, {1, 1, 1, 1, 1, 1, 1, 1, 0}},   // 8-dot cells
};

Picture Recording::InFrame(const std::string& path, int width, int height) {
  RgbPicture shown;
  if (!ReadPng(path, shown)) return Picture();
  std::vector<int> columns, rows;
  if (shown.width == 320) {
    for (int x = 0; x < width; ++x) columns.push_back(x * 320 / width);
    for (int y = 0; y < height; ++y) rows.push_back(y * 200 / height);
  } else {
    for (const TextCells& cells : kTextCells) {
      if (cells.width != width) continue;
      for (int cell = 0; cell < 80; ++cell) {
        for (int dot = 0; dot < 9; ++dot) columns.insert(columns.end(), cells.copies[dot], cell * 9 + dot);
      }
    }
    for (int y = 0; y < height; ++y) rows.push_back(y / (height / 400));
  }
  if (static_cast<int>(columns.size()) != width) return Picture();
  Picture picture;
  for (int y : rows) {
    for (int x : columns) picture.insert(picture.end(), shown.At(x, y), shown.At(x, y) + 3);
  }
  return picture;
}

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
#ifdef PALETTE_DEMO_HAVE_FFMPEG
  formats.push_back("mp4");
  formats.push_back("webm");
  formats.push_back("mkv");
#endif
  return formats;
}

bool HaveFfmpegTools() { return HaveTool("ffprobe") && HaveTool("ffmpeg"); }

bool IsVideo(const std::string& format) { return format == "mp4" || format == "webm" || format == "mkv"; }

double MeanError(const Picture& a, const Picture& b) {
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// Of the horizontal neighbours in `shown` that are two different shades of
// pure red, the share whose order `decoded` keeps: banding merges them.
double ShadeOrderKept(const Picture& decoded, const Picture& shown) {
  int pairs = 0, kept = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x + 1 < 320; ++x) {
      const uint8_t* a = &shown[(y * 320 + x) * 3];
      const uint8_t* b = a + 3;
      if (a[0] == b[0] || a[0] == 0 || b[0] == 0 || a[1] || a[2] || b[1] || b[2]) continue;
      const int decoded_step = decoded[(y * 320 + x + 1) * 3] - decoded[(y * 320 + x) * 3];
      ++pairs;
      kept += (decoded_step > 0) == (b[0] > a[0]) && decoded_step != 0;
    }
  }
  return pairs ? static_cast<double>(kept) / pairs : 0;
}

struct VideoFormat {
  const char* extension;
  const char* codec;
  int width, height;
  const char* pix_fmt;
  const char* sample_aspect;
};

const VideoFormat kMp4 = {"mp4", "h264", 1600, 1200, "yuv420p", "1:1"};
const VideoFormat kWebm = {"webm", "vp9", 1600, 1200, "yuv420p", "1:1"};
const VideoFormat kMkv = {"mkv", "ffv1", 320, 200, "bgr0", "5:6"};

// The stream as ffprobe reads it: codec, size, 4:3, and `frames` frames,
// frame n at n / 70.0863 s (Matroska and WebM round to the millisecond).
void ExpectVideoStream(const std::string& path, const VideoFormat& format, int64_t frames) {
  const VideoProbe probe = ProbeVideo(path);
  EXPECT_EQ(probe.stream.at("codec_name"), format.codec) << path;
  EXPECT_EQ(atoi(probe.stream.at("width").c_str()), format.width) << path;
  EXPECT_EQ(atoi(probe.stream.at("height").c_str()), format.height) << path;
  EXPECT_EQ(probe.stream.at("pix_fmt"), format.pix_fmt) << path;
  EXPECT_EQ(probe.stream.at("sample_aspect_ratio"), format.sample_aspect) << path;
  EXPECT_EQ(probe.stream.at("display_aspect_ratio"), "4:3") << path;
  ASSERT_EQ(static_cast<int64_t>(probe.times_s.size()), frames) << path;
  for (int64_t n = 0; n < frames; ++n) {
    ASSERT_NEAR(probe.times_s[n], static_cast<double>(n) / pc::kRefreshHz, 0.0005) << path << ", frame " << n;
  }
  EXPECT_NEAR(probe.duration_s, static_cast<double>(frames) / pc::kRefreshHz, 0.001) << path;
}

// Refused before anything is shown: one line naming the fault, status 64,
// no file left behind.
TEST_F(Recording, RefusesBadTargetsBeforeTheDemoStarts) {
  struct Case {
    std::string target;
    std::string message;
  };
  std::vector<Case> cases = {
      {Path("demo.png"), "must end in .webp, .gif, .mp4, .webm or .mkv"},
      {Path("demo"), "must end in .webp, .gif, .mp4, .webm or .mkv"},
      {Path("demo.webp.txt"), "must end in .webp, .gif, .mp4, .webm or .mkv"},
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
#ifndef PALETTE_DEMO_HAVE_FFMPEG
  for (const char* name : {"demo.mp4", "demo.webm", "demo.mkv"}) {
    cases.push_back({Path(name), "not built into this program"});
  }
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
// status 74, and nothing is left that looks like a recording. The disk fills
// early in the run, or with the last bytes, as the file is completed (the
// .mp4's index is moved to the front then).
TEST_F(Recording, WriteFailureLeavesNoFile) {
  if (BuiltFormats().empty()) GTEST_SKIP() << "no recording format is built in";
  for (const std::string& format : BuiltFormats()) {
    const std::string target = Path("demo." + format);
    const std::string record = "--record=0-20:" + target;
    ASSERT_EQ(RunProgram({"--speed=max", "--display=none", kScript, record}).status, 13) << format;
    const long whole_bytes = static_cast<long>(ReadFile(target).size());
    unlink(target.c_str());
    for (const long limit : {200000L, whole_bytes - 1}) {
      const std::string range = limit == 200000 ? "--record=" + target : record;
      RunOptions options;
      options.file_size_limit_bytes = limit;
      const ProgramRun run = RunProgram({"--speed=max", "--display=none", kScript, range}, options);
      EXPECT_EQ(run.status, 74) << format << ", " << limit << " bytes";
      EXPECT_NE(run.err.find("cannot write " + target), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_FALSE(Exists(target)) << format;
      EXPECT_FALSE(Exists(target + ".part")) << format;
    }
  }
}

// Files that are not the program's, where its files go: a link, a file or a
// folder under the name of the part, a link under the file's own name. The
// snapshot and the recording are written all the same, and nothing that
// was there is written, followed or removed, not even when the write fails.
TEST_F(Recording, FilesThatAreNotOursAreNeverWritten) {
#ifndef PALETTE_DEMO_HAVE_GIF
  GTEST_SKIP() << "the recordings here are GIFs, and GIF recording is not built in";
#endif
  const std::string victim = Path("victim");
  enum class Trap { kLinkedPart, kUsersPart, kFolderPart, kLinkedTarget, kUsersPartAndAFullDisk };
  const Trap traps[] = {Trap::kLinkedPart, Trap::kUsersPart, Trap::kFolderPart, Trap::kLinkedTarget,
                        Trap::kUsersPartAndAFullDisk};
  for (const Trap trap : traps) {
    for (const std::string name : {"s.png", "r.gif"}) {
      SCOPED_TRACE(name + ", trap " + std::to_string(static_cast<int>(trap)));
      const std::string target = Path(name), part = target + ".part";
      ASSERT_TRUE(WriteFile(victim, "mine"));
      switch (trap) {
        case Trap::kLinkedPart: ASSERT_EQ(symlink(victim.c_str(), part.c_str()), 0); break;
        case Trap::kUsersPart:
        case Trap::kUsersPartAndAFullDisk: ASSERT_TRUE(WriteFile(part, "mine")); break;
        case Trap::kFolderPart: ASSERT_EQ(mkdir(part.c_str(), 0755), 0); break;
        case Trap::kLinkedTarget: ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0); break;
      }
      const bool full = trap == Trap::kUsersPartAndAFullDisk;
      RunOptions options;
      if (full) options.file_size_limit_bytes = 1000;
      const std::string option = name == "s.png" ? "--snapshot=150:" + target : "--record=" + target;
      const ProgramRun run = RunProgram({"--speed=max", "--display=none", kScript, option}, options);
      EXPECT_EQ(run.status, full ? 74 : 13) << run.err;
      EXPECT_TRUE(ReadFile(victim) == "mine") << "the file behind a link was written";
      struct stat status;
      ASSERT_EQ(lstat(target.c_str(), &status) == 0, !full);
      if (!full) {
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(ReadFile(target).substr(1, 3), name == "s.png" ? "PNG" : "IF8");
      }
      switch (trap) {
        case Trap::kLinkedPart: EXPECT_EQ(lstat(part.c_str(), &status) == 0 && S_ISLNK(status.st_mode), true); break;
        case Trap::kUsersPart:
        case Trap::kUsersPartAndAFullDisk: EXPECT_TRUE(ReadFile(part) == "mine") << "a part not ours"; break;
        case Trap::kFolderPart: EXPECT_EQ(lstat(part.c_str(), &status) == 0 && S_ISDIR(status.st_mode), true); break;
        case Trap::kLinkedTarget: EXPECT_FALSE(Exists(part)); break;
      }
      EXPECT_FALSE(Exists(target + ".1.part")) << "a part of our own left behind";
      unlink(target.c_str());
      if (trap == Trap::kFolderPart) {
        rmdir(part.c_str());
      } else {
        unlink(part.c_str());
      }
    }
  }
}

// SIGTERM at the two moments a recording is most exposed: while the file and
// its encoder are being set up (no frame shown yet: no file at all), and a
// second one 50 ms after the first, while the file is being completed
// (completed all the same). Never a .part left behind.
TEST_F(Recording, SignalsDuringSetUpAndFinishingLeaveNoPart) {
  if (BuiltFormats().empty()) GTEST_SKIP() << "no recording format is built in";
  for (const std::string& format : BuiltFormats()) {
    for (const int first_ms : {20, 60, 120, 1500}) {
      SCOPED_TRACE(format + ", SIGTERM after " + std::to_string(first_ms) + " ms");
      const bool in_graphics = first_ms > 1000;
      const std::string target = Path("signalled." + format);
      Child program;
      ASSERT_TRUE(program.Start({ProgramPath(), "--display=none", "--record=" + target}, {}, folder_.path()));
      if (in_graphics) program.Write("a");
      usleep(static_cast<useconds_t>(first_ms) * 1000);
      kill(program.pid(), SIGTERM);
      if (in_graphics) {
        usleep(50000);
        kill(program.pid(), SIGTERM);
      }
      EXPECT_EQ(program.Wait(30000), 128 + SIGTERM) << program.Err();
      EXPECT_FALSE(Exists(target + ".part"));
      EXPECT_EQ(Exists(target), in_graphics);
      unlink(target.c_str());
    }
  }
}

// Ending inside the graphics part completes the file with the frames that
// ended: the keys running out at the wait after the fade-in (the clock stands
// in frame 465), and the break key found at frame 400 while the colours cycle
// and at frame 100 while the fan is still being drawn.
class EarlyEnd : public Recording, public ::testing::WithParamInterface<std::string> {};

TEST_P(EarlyEnd, KeepsWhatWasShown) {
  const std::string format = GetParam();
  struct Case {
    const char* script;
    int status;
    int64_t end_frame;  // the first frame that never ended
  };
  const Case cases[] = {
      {"--keys=a,b@400", 66, 465}, {"--keys=a,ctrl-c@400", 130, 400}, {"--keys=a,ctrl-c@100", 130, 100}};
  for (const Case& c : cases) {
    const std::string target = Path("early." + format);
    const std::string last = Path("last.png");
    const ProgramRun run = RunProgram({"--speed=max", "--display=none", c.script, "--record=" + target,
                                       "--snapshot=" + std::to_string(c.end_frame - 1) + ":" + last});
    EXPECT_EQ(run.status, c.status) << c.script << ": " << run.err;
    ASSERT_TRUE(Exists(target)) << c.script;
    EXPECT_FALSE(Exists(target + ".part"));
    if (IsVideo(format)) {
      if (!HaveFfmpegTools()) continue;
      const VideoFormat& video = format == "mp4" ? kMp4 : format == "webm" ? kWebm : kMkv;
      ExpectVideoStream(target, video, c.end_frame);
      const std::vector<Picture> decoded =
          DecodeVideo(target, video.width, video.height, {static_cast<int>(c.end_frame - 1)});
      ASSERT_EQ(decoded.size(), 1u) << format << " " << c.script;
      if (format == "mkv") {
        EXPECT_EQ(decoded[0], Rgb(last)) << c.script;
      } else {
        EXPECT_LT(MeanError(decoded[0], Rgb(last)), 8) << format << " " << c.script;
      }
      unlink(target.c_str());
      continue;
    }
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

INSTANTIATE_TEST_SUITE_P(EachFormat, EarlyEnd, ::testing::ValuesIn(BuiltFormats()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EarlyEnd);

// H.264 and VP9 at 1600x1200 and the VGA's rate, every frame of the
// demonstration; the decoded pictures close to what was shown: the fan's
// shades in order (no banding), the noise picture after the fade-in within a
// few levels. The .mp4 counts in the VGA's own frames exactly, and its index
// comes before the pictures so that playing can start at once.
void Recording::CheckLossyVideo(const VideoFormat& format) {
  const std::string name = std::string("demo.") + format.extension;
  const ProgramRun run = RunProgram({"--speed=max", "--display=none", kScript, "--record=" + Path(name),
                                     "--snapshot=350:" + Path("fan.png"), "--snapshot=500:" + Path("noise.png")},
                                    "", 100);
  ASSERT_EQ(run.status, 13) << run.err;
  const std::string path = Path(name);
  EXPECT_FALSE(Exists(path + ".part"));
  ExpectVideoStream(path, format, kGraphicsFrames);
  const VideoProbe probe = ProbeVideo(path);
  EXPECT_EQ(probe.stream.at("color_space"), "smpte170m");
  if (std::string(format.extension) == "mp4") {
    EXPECT_EQ(probe.stream.at("time_base"), "1/125875");
    for (size_t n = 0; n < probe.pts.size(); ++n) ASSERT_EQ(probe.pts[n], static_cast<int64_t>(n) * 1796) << n;
    const std::string bytes = ReadFile(path);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
  }

  const std::vector<Picture> decoded = DecodeVideo(path, format.width, format.height, {350, 500});
  ASSERT_EQ(decoded.size(), 2u);
  const Picture fan = Rgb(Path("fan.png"));
  const Picture noise = Rgb(Path("noise.png"));
  EXPECT_GT(ShadeOrderKept(decoded[0], fan), 0.95);
  EXPECT_LT(MeanError(decoded[0], fan), 2.5);
  EXPECT_LT(MeanError(decoded[1], noise), 7);
}

TEST_F(Recording, Mp4IsH264AtTheVgaRate) {
#ifndef PALETTE_DEMO_HAVE_FFMPEG
  GTEST_SKIP() << "video recording is not built in";
#else
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffprobe and ffmpeg (Debian: ffmpeg) are not installed";
  CheckLossyVideo(kMp4);
#endif
}

TEST_F(Recording, WebmIsVp9AtTheVgaRate) {
#ifndef PALETTE_DEMO_HAVE_FFMPEG
  GTEST_SKIP() << "video recording is not built in";
#else
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffprobe and ffmpeg (Debian: ffmpeg) are not installed";
  CheckLossyVideo(kWebm);
#endif
}

// FFV1 at 320x200 shown at 4:3: every decoded frame is the snapshot of the
// same frame, colour for colour.
TEST_F(Recording, MkvGivesBackEveryFrameExactly) {
#ifndef PALETTE_DEMO_HAVE_FFMPEG
  GTEST_SKIP() << "video recording is not built in";
#else
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffprobe and ffmpeg (Debian: ffmpeg) are not installed";
  const std::vector<Picture> shown = RecordWithSnapshots("demo.mkv", kScript, kGraphicsFrames, 13);
  ExpectVideoStream(Path("demo.mkv"), kMkv, kGraphicsFrames);
  const std::vector<Picture> decoded = DecodeVideo(Path("demo.mkv"), 320, 200);
  ASSERT_EQ(decoded.size(), shown.size());
  for (size_t n = 0; n < shown.size(); ++n) ASSERT_EQ(decoded[n], shown[n]) << "frame " << n;
#endif
}

// A frame range records just those frames, timed from the first of them,
// whatever they show, and the file is complete as soon as the last has
// ended (or the program). A short range inside the graphics keeps their
// size; one that runs to the end, or meets a text screen, has the larger
// frame from its first frame on: the file is begun again when the text
// comes. Without a range only the graphics part is recorded.
TEST_F(Recording, FrameRangeRecordsJustThoseFrames) {
  struct Case {
    const char* range;
    const char* script;
    const char* format;
    int64_t first_frame;
    int64_t end_frame;  // the first frame not recorded
    int width, height;
  };
  const Case cases[] = {
      {"300-449:", kScript, "webp", 300, 450, 320, 200},
      {"0-0:", kScript, "webp", 0, 1, 320, 200},
      {"", kWholeScript, "webp", 30, 731, 320, 200},
      {"690-:", kScript, "webp", 690, 800, 640, 400},
      {"0-10:", "--keys=a@20,b@400,c,d,enter", "webp", 0, 11, 640, 400},
      {"690-900:", kScript, "gif", 690, 800, 640, 400},
      {"690-900:", kScript, "mkv", 690, 800, 720, 400},
      {"300-449:", kScript, "mkv", 300, 450, 320, 200},
  };
  for (const Case& c : cases) {
    const std::string format = c.format;
    const std::string label = std::string(c.range) + format;
#ifndef PALETTE_DEMO_HAVE_WEBP_DEMUX
    if (format == "webp") continue;
#endif
#ifndef PALETTE_DEMO_HAVE_GIF
    if (format == "gif") continue;
#endif
#ifndef PALETTE_DEMO_HAVE_FFMPEG
    if (format == "mkv") continue;
#endif
    if (format == "mkv" && !HaveFfmpegTools()) continue;
    const std::string target = Path("range." + format);
    const std::string last = std::to_string(c.end_frame - 1);
    const ProgramRun run =
        RunProgram({"--speed=max", "--display=none", c.script, std::string("--record=") + c.range + target,
                    "--snapshot=" + std::to_string(c.first_frame) + ":" + Path("first.png"),
                    "--snapshot=" + last + ":" + Path("last.png")},
                   "", 60);
    EXPECT_EQ(run.status, 13) << run.err;
    const Picture first = InFrame(Path("first.png"), c.width, c.height);
    const Picture final = InFrame(Path("last.png"), c.width, c.height);
    if (format == "mkv") {
      const VideoFormat video = {"mkv", "ffv1", c.width, c.height, "bgr0", c.width == 320 ? "5:6" : "20:27"};
      ExpectVideoStream(target, video, c.end_frame - c.first_frame);
      const std::vector<Picture> decoded =
          DecodeVideoFrames(target, c.width, c.height, {0, static_cast<int>(c.end_frame - c.first_frame - 1)});
      ASSERT_EQ(decoded.size(), 2u) << label;
      EXPECT_TRUE(decoded.front() == first) << label;
      EXPECT_TRUE(decoded.back() == final) << label;
    } else {
      std::vector<Frame> frames;
      int64_t end_ms = FrameStartMs(c.end_frame - c.first_frame);
      if (format == "webp") {
#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
        frames = DecodeWebp(target);
#endif
      } else {
#ifdef PALETTE_DEMO_HAVE_GIF
        std::vector<int> delays_cs;
        frames = DecodeGif(target, &delays_cs);
        end_ms = (end_ms + 19) / 20 * 20;  // the last frame holds the last 20 ms tick
#endif
      }
      ASSERT_FALSE(frames.empty()) << label;
      EXPECT_EQ(frames.front().width, c.width) << label;
      EXPECT_EQ(frames.front().height, c.height) << label;
      EXPECT_EQ(frames.back().end_ms, end_ms) << label;
      EXPECT_TRUE(frames.front().rgb == first) << label;
      EXPECT_TRUE(frames.back().rgb == final) << label;
    }
    unlink(target.c_str());
  }
}

// The whole program, the range 0-: the intro's frames, the graphics and the
// closing screen up to the exit prompt's last frame, each picture in the one
// frame of its file, every frame at the VGA's rate. The .mkv gives back each
// picture exactly (the text screen dot for dot), the .mp4 closely.
TEST_F(Recording, TheWholeProgramFromTheIntroToTheExitPrompt) {
#ifndef PALETTE_DEMO_HAVE_FFMPEG
  GTEST_SKIP() << "video recording is not built in";
#else
  if (!HaveFfmpegTools()) GTEST_SKIP() << "ffprobe and ffmpeg (Debian: ffmpeg) are not installed";
  const VideoFormat kWholeMkv = {"mkv", "ffv1", 720, 400, "bgr0", "20:27"};
  // The intro with the cursor on and off, the first graphics frame, the fan,
  // the faded-in noise, the closing screen's first frame, the exit prompt's
  // last. The .mp4's mean error allowed, in levels of 255, over every pixel
  // of 1600x1200: the edges of the noise's blocks cost the most.
  const std::vector<int> shown = {21, 29, 30, 381, 531, 731, 829};
  const double most_error[] = {1, 1, 1, 2.5, 12, 1, 1};
  for (const VideoFormat* format : {&kWholeMkv, &kMp4}) {
    const std::string extension = format->extension;
    const std::string target = Path("whole." + extension);
    std::vector<std::string> args = {"--speed=max", "--display=none", kWholeScript, "--record=0-:" + target};
    for (int n : shown) args.push_back("--snapshot=" + std::to_string(n) + ":" + Path(std::to_string(n) + ".png"));
    const ProgramRun run = RunProgram(args, "", 100);
    ASSERT_EQ(run.status, 13) << extension << ": " << run.err;
    ASSERT_FALSE(Exists(target + ".part")) << extension;
    ExpectVideoStream(target, *format, kWholeFrames);
    const std::vector<Picture> decoded = DecodeVideoFrames(target, format->width, format->height, shown);
    ASSERT_EQ(decoded.size(), shown.size()) << extension;
    for (size_t i = 0; i < shown.size(); ++i) {
      const Picture expected = InFrame(Path(std::to_string(shown[i]) + ".png"), format->width, format->height);
      ASSERT_FALSE(expected.empty()) << "snapshot of frame " << shown[i];
      if (extension == "mkv") {
        EXPECT_TRUE(decoded[i] == expected) << "frame " << shown[i];
      } else {
        EXPECT_LT(MeanError(decoded[i], expected), most_error[i]) << extension << ", frame " << shown[i];
      }
    }
    unlink(target.c_str());
  }
#endif
}

// A range that starts after the program has ended records nothing.
TEST_F(Recording, ARangeAfterTheLastFrameRecordsNothing) {
  if (BuiltFormats().empty()) GTEST_SKIP() << "no recording format is built in";
  const std::string target = Path("late." + BuiltFormats()[0]);
  const ProgramRun run = RunProgram({"--speed=max", "--display=none", kScript, "--record=900-:" + target}, "", 60);
  EXPECT_EQ(run.status, 13) << run.err;
  EXPECT_NE(run.err.find("no frame to record was shown"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists(target)) << "a file was written";
  EXPECT_FALSE(Exists(target + ".part")) << "the partial file was left";
}

}  // namespace
