// The terminal display over a slow link: the program on a pseudo-terminal
// whose reader takes its output at 100 KB/s, far less than 24-bit colours
// need while the colours cycle. The emulated PC must keep the VGA's time
// (the fan drawn a line a frame, as in a run without a display), and the
// terminal gets what the link can carry, each frame whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"

namespace {

using test_support::NowMs;

struct SlowRun {
  int status = -1;
  std::string out;  // everything the program sent
  std::string err;
};

// Runs the program on a 160x50 pseudo-terminal read `bytes_per_read` at a
// time, one read every 10 ms.
SlowRun RunBehindASlowLink(const std::vector<std::string>& args, size_t bytes_per_read) {
  SlowRun run;
  test_support::TempFolder folder;
  const std::string err_path = folder.Path("err");
  int master = -1;
  const pid_t pid = test_support::StartOnPty(args, {"COLORTERM=truecolor"}, 160, 50, err_path, master);
  if (pid < 0) return run;
  const int64_t start_ms = NowMs();
  std::vector<char> buffer(bytes_per_read);
  for (;;) {
    if (NowMs() - start_ms > 90000) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      const ssize_t n = read(master, buffer.data(), buffer.size());
      if (n <= 0) break;  // the program has gone: EIO
      run.out.append(buffer.data(), static_cast<size_t>(n));
      usleep(10000);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = test_support::ReadFile(err_path);
  return run;
}

// Where `out` has a sequence cut short by the start of another, or text
// that is not whole UTF-8 characters; empty when it has none. CSI sequences
// run to a final byte 40h-7Eh; the frames are synchronized updates, each
// begun once and ended before the next begins.
std::string FirstCut(const std::string& out) {
  bool in_update = false;
  for (size_t at = 0; at < out.size();) {
    const unsigned char c = static_cast<unsigned char>(out[at]);
    if (c == 0x1B) {
      if (at + 1 >= out.size() || out[at + 1] != '[') return "an ESC without [ at " + std::to_string(at);
      size_t end = at + 2;
      while (end < out.size() && static_cast<unsigned char>(out[end]) >= 0x20 &&
             static_cast<unsigned char>(out[end]) <= 0x3F)
        ++end;
      if (end >= out.size() || static_cast<unsigned char>(out[end]) < 0x40 ||
          static_cast<unsigned char>(out[end]) > 0x7E)
        return "a control sequence cut at " + std::to_string(at) + ": " + out.substr(at + 1, end - at);
      const std::string sequence = out.substr(at, end + 1 - at);
      if (sequence == "\033[?2026h") {
        if (in_update) return "an update begun inside another at " + std::to_string(at);
        in_update = true;
      } else if (sequence == "\033[?2026l") {
        if (!in_update) return "an update ended that was not begun at " + std::to_string(at);
        in_update = false;
      }
      at = end + 1;
    } else if (c >= 0xC0) {
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      for (size_t k = 1; k < length; ++k) {
        if (at + k >= out.size() || (static_cast<unsigned char>(out[at + k]) & 0xC0) != 0x80)
          return "a character cut at " + std::to_string(at);
      }
      at += length;
    } else if (c >= 0x80) {
      return "a character's continuation alone at " + std::to_string(at);
    } else {
      ++at;
    }
  }
  return in_update ? "the last update never ended" : "";
}

// The pixels drawn (not the background's index 0) in an indexed snapshot;
// -1 if it cannot be read.
long DrawnPixels(const std::string& path) {
  test_support::IndexedPicture picture;
  if (!test_support::ReadIndexedPng(path, picture)) return -1;
  long drawn = 0;
  for (unsigned char index : picture.pixels) drawn += index != 0;
  return drawn;
}

// In real time, the fan drawn while every cell's colour changes every
// frame: frame 150 has (nearly) the 150 lines it has without a display, a
// host stall aside; the terminal's frames are never cut; and the run ends
// when its script says, the last frame and the way back sent whole.
TEST(SlowLinkTest, The24BitPictureBehindASlowLinkKeepsTheVgasTime) {
  test_support::TempFolder folder;
  const test_support::ProgramRun headless = test_support::RunProgram(
      {"--display=none", "--speed=max", "--keys=a,ctrl-c@260", "--snapshot=150:" + folder.Path("headless.png")});
  ASSERT_EQ(headless.status, 130) << headless.err;
  const long lines_drawn = DrawnPixels(folder.Path("headless.png"));
  ASSERT_GT(lines_drawn, 0);

  const SlowRun run = RunBehindASlowLink({"--display=terminal", "--terminal-colours=truecolor", "--keys=a,ctrl-c@260",
                                          "--snapshot=150:" + folder.Path("slow.png")},
                                         1000);
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(run.err, "");
  const long drawn = DrawnPixels(folder.Path("slow.png"));
  EXPECT_GE(drawn, lines_drawn * 9 / 10) << "the fan was drawn in slow motion: " << drawn << " pixels at frame 150, "
                                         << lines_drawn << " without a display";
  EXPECT_EQ(FirstCut(run.out), "");
  // The picture, then the main screen back.
  EXPECT_NE(run.out.find("\033[?1049h"), std::string::npos);
  EXPECT_NE(run.out.rfind("\033[?1049l"), std::string::npos);
  EXPECT_GT(run.out.rfind("\033[?1049l"), run.out.rfind("\033[?2026l"));
}

}  // namespace
