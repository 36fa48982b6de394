// --record end to end: the program is run at maximum speed, its recording is
// decoded with libwebp's demuxer and giflib, and every frame is compared with
// --snapshot pictures of the same run, which take a separate path out of the
// adapter. Also the refusals, a write failure, the early ends, and a pause
// in real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef PALETTE_DEMO_HAVE_GIF
#include <gif_lib.h>
#endif
#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
#include <webp/demux.h>
#endif

#include "platform/pc/adapter.h"
#include "platform/pc/clock.h"
#include "platform/host/capture/recorder.h"
#include "tests/run_program.h"

namespace {

using Picture = std::vector<uint8_t>;  // 320x200 RGB

constexpr int kPictureRgbBytes = 320 * 200 * 3;

// The whole demo: the intro key at frame 0 switches to mode 13h in frame 0;
// d@700 ends the fade-out wait, and the palette restore waits one retrace, so
// text mode is set in frame 701. Frames 0..700 are the graphics part.
const char kScript[] = "--keys=a,b@400,c@600,d@700,enter@800";
constexpr int64_t kGraphicsFrames = 701;

int64_t FrameStartMs(int64_t frame) { return llround(static_cast<double>(frame) * 1000.0 / pc::kRefreshHz); }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The program with every file it writes capped at `limit_bytes`, as a full
// disk would stop it: writes past the cap fail with EFBIG.
int RunWithFileLimit(const std::vector<std::string>& args, long limit_bytes, std::string& err) {
  char err_path[] = "/tmp/palette-record-err-XXXXXX";
  const int err_fd = mkstemp(err_path);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open("/dev/null", O_WRONLY);
    dup2(out, 1);
    dup2(err_fd, 2);
    const rlimit limit = {static_cast<rlim_t>(limit_bytes), static_cast<rlim_t>(limit_bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
    alarm(60);  // never hang the test run
    std::vector<std::string> copies(args);
    std::vector<char*> argv = {const_cast<char*>(PALETTE_DEMO_PROGRAM)};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(err_fd);
  err = ReadFile(err_path);
  unlink(err_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempFolder();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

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
      pictures.push_back(ReadPng(Path("f" + std::to_string(frame) + ".png")));
    }
    return pictures;
  }

  static Picture ReadPng(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    Picture rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    return rgb;
  }

  std::string dir_;
};

// A decoded animation: each picture with the time it ends at.
struct Frame {
  Picture rgb;
  int64_t end_ms;
};

#ifdef PALETTE_DEMO_HAVE_WEBP_DEMUX
std::vector<Frame> DecodeWebp(const std::string& path) {
  const std::string bytes = ReadFile(path);
  WebPData data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  std::vector<Frame> frames;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return frames;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  EXPECT_EQ(info.canvas_width, 320u);
  EXPECT_EQ(info.canvas_height, 200u);
  uint8_t* rgba;
  int end_ms;
  while (WebPAnimDecoderGetNext(decoder, &rgba, &end_ms)) {
    Frame frame{Picture(kPictureRgbBytes), end_ms};
    for (int i = 0; i < 320 * 200; ++i) {
      for (int c = 0; c < 3; ++c) frame.rgb[i * 3 + c] = rgba[i * 4 + c];
    }
    frames.push_back(std::move(frame));
  }
  WebPAnimDecoderDelete(decoder);
  return frames;
}
#endif

#ifdef PALETTE_DEMO_HAVE_GIF
// Every image is a full 320x200 picture with its own colour table.
std::vector<Frame> DecodeGif(const std::string& path, std::vector<int>* delays_cs) {
  std::vector<Frame> frames;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return frames;
  if (DGifSlurp(gif) == GIF_OK) {
    int64_t end_ms = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      EXPECT_EQ(image.ImageDesc.Width, 320);
      EXPECT_EQ(image.ImageDesc.Height, 200);
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      if (!map || image.ImageDesc.Width != 320 || image.ImageDesc.Height != 200) break;
      GraphicsControlBlock control;
      DGifSavedExtensionToGCB(gif, i, &control);
      delays_cs->push_back(control.DelayTime);
      end_ms += control.DelayTime * 10;
      Frame frame{Picture(kPictureRgbBytes), end_ms};
      for (int p = 0; p < 320 * 200; ++p) {
        const GifColorType& colour = map->Colors[image.RasterBits[p]];
        frame.rgb[p * 3] = colour.Red;
        frame.rgb[p * 3 + 1] = colour.Green;
        frame.rgb[p * 3 + 2] = colour.Blue;
      }
      frames.push_back(std::move(frame));
    }
  }
  DGifCloseFile(gif, &error);
  return frames;
}
#endif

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
    std::string err;
    const int status = RunWithFileLimit({"--speed=max", "--display=none", kScript, "--record=" + target}, 200000, err);
    EXPECT_EQ(status, 74) << format;
    EXPECT_NE(err.find("cannot write " + target), std::string::npos) << err;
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
      EXPECT_EQ(frames.back().rgb, ReadPng(last)) << format << " " << c.script;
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
    EXPECT_EQ(frames.front().rgb, ReadPng(Path("first.png"))) << c.range;
    EXPECT_EQ(frames.back().rgb, ReadPng(Path("last.png"))) << c.range;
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
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "a file was written";
  EXPECT_NE(access((target + ".part").c_str(), F_OK), 0) << "the partial file was left";
#endif
}

// In real time a pause shows as a longer frame: the recording is what the
// user saw. The clock is driven directly, in a picture that never changes.
TEST(RecordingRealTime, PauseLengthensTheFrameShown) {
#ifndef PALETTE_DEMO_HAVE_WEBP_DEMUX
  GTEST_SKIP() << "WebP recording or libwebp's demuxer is not built in";
#else
  const std::string folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  const std::string target = folder + "/pause.webp";
  std::string error;
  pc::AdapterReset();
  ASSERT_TRUE(host::RecorderOpen(target, 0, -1, error)) << error;
  pc::ClockStart(pc::Pace::kRealTime);
  pc::g_adapter.mode = 0x13;
  pc::g_adapter.dac[1][0] = 63;
  pc::g_adapter.dac[2][1] = 63;
  pc::ClockWaitUntil(pc::ClockRetraceStart(3));
  pc::g_adapter.vram[0] = 1;  // frames 3-5 differ from 0-2
  ++pc::g_adapter.vram_generation;
  pc::ClockWaitUntil(pc::ClockRetraceStart(3) + 1000);
  pc::ClockPause();
  usleep(300 * 1000);
  pc::ClockResume();
  pc::ClockWaitUntil(pc::ClockRetraceStart(6));
  pc::g_adapter.vram[0] = 2;  // and frames 6-7 from those
  ++pc::g_adapter.vram_generation;
  pc::ClockWaitUntil(pc::ClockRetraceStart(8));
  host::RecorderClose();
  pc::ClockClearFrameEndHooks();

  const std::vector<Frame> frames = DecodeWebp(target);
  ASSERT_EQ(frames.size(), 3u);
  // The frames before the pause end on the 70 Hz grid (a stalled host may
  // have ended a frame or two more before the picture changed); the paused
  // host time, at least 300 ms, is in the frames after it.
  const int64_t before_pause = llround(static_cast<double>(frames[0].end_ms) * pc::kRefreshHz / 1000.0);
  EXPECT_GE(before_pause, 3);
  EXPECT_EQ(frames[0].end_ms, FrameStartMs(before_pause));
  const int64_t paused_ms = frames.back().end_ms - FrameStartMs(8);
  EXPECT_GE(paused_ms, 299);
  EXPECT_LT(paused_ms, 5000);
  unlink(target.c_str());
  rmdir(folder.c_str());
#endif
}

}  // namespace
