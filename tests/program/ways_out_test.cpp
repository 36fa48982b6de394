// The last ways out of a headless run: a signal while the next scripted key
// is far off at maximum speed, the reason a video library would not load,
// and file names as long as a folder allows.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

// The names in `folder`, but . and ..
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool AnyPart(const std::string& folder) {
  for (const std::string& name : Names(folder)) {
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".part") == 0) return true;
  }
  return false;
}

// At each wait of the demonstration the next key is scripted some 300 days
// ahead, which a maximum-speed run reaches by running frames without
// sleeping. A snapshot of the frame where the wait begins shows that it has
// begun; the signal that follows ends the run at once, by that signal, and
// the recording of the whole run is complete.
TEST(WaysOutTest, ASignalEndsAWaitForAKeyFarAheadAtMaximumSpeed) {
  const struct {
    const char* stage;
    const char* keys;
    int64_t wait_begun;  // a frame the wait is in
  } stages[] = {
      {"the intro", "a@2000000000", 0},
      {"after the fade-in", "a,b@400,c@2000000000", 500},
      {"after the fade-out", "a,b@400,c@600,d@2000000000", 700},
      {"the closing text", "a,b@400,c@600,d@700,e@2000000000", 800},
      {"the intro, the last frame a script names", "a@17592186044416", 0},
  };
  for (const auto& stage : stages) {
    for (const int signal_number : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(stage.stage) + ", " + strsignal(signal_number));
      TempFolder folder;
      const std::string wait_frame = std::to_string(stage.wait_begun);
      Child program;
      ASSERT_TRUE(program.Start(
          {ProgramPath(), "--display=none", "--speed=max", std::string("--keys=") + stage.keys,
           "--record=0-:" + folder.Path("run.webp"), "--snapshot=" + wait_frame + ":" + folder.Path("begun.png")},
          {}, folder.path(), true));
      ASSERT_TRUE(WaitFor([&] { return Exists(folder.Path("begun.png")); }, 30000)) << program.Err();
      usleep(200000);
      kill(program.pid(), signal_number);
      EXPECT_EQ(program.Wait(30000), 128 + signal_number) << "the signal went unnoticed: " << program.Err();
      EXPECT_EQ(program.Err(), "");
      EXPECT_TRUE(Exists(folder.Path("run.webp")));
      EXPECT_FALSE(AnyPart(folder.path()));
    }
  }
}

// A video's library that is installed but cannot be loaded here: the
// message gives the loader's reason, not only the package to install.
TEST(WaysOutTest, AVideoLibraryThatWillNotLoadSaysWhy) {
#ifndef PALETTE_DEMO_HAVE_FFMPEG
  GTEST_SKIP() << "videos are not built in";
#else
  TempFolder folder;
  // Descriptors 3 to 9 free (whatever the test's runner left open), and no
  // new one above 5: the signals' pipe and the recording's part fit, the
  // library does not.
  const ProgramRun run = RunProcess(
      {"sh", "-c", "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 6 && exec \"$0\" \"$@\"", ProgramPath(),
       "--display=none", "--speed=max", "--keys=a,b@300,c,d,e", "--record=" + folder.Path("run.mp4")});
  if (run.err.find("No such file") != std::string::npos) GTEST_SKIP() << "FFmpeg is not installed: " << run.err;
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("cannot load FFmpeg's"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Too many open files"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_FALSE(AnyPart(folder.path()));
#endif
}

// Names of 251 to 255 bytes, the longest a folder takes, for snapshots of
// both kinds and a recording: each is written, under its own name.
TEST(WaysOutTest, TheLongestNamesAFolderTakesAreWritten) {
  for (const size_t size : {251u, 253u, 255u}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    TempFolder folder;
    const std::string png = std::string(size - 4, 'p') + ".png";
    const std::string txt = std::string(size - 4, 't') + ".txt";
    std::vector<std::string> args = {"--display=none", "--speed=max", "--keys=a@10,b@400,c,d,e@900",
                                     "--snapshot=5:" + folder.Path(txt), "--snapshot=300:" + folder.Path(png)};
    std::vector<std::string> expected = {png, txt};
#if defined(PALETTE_DEMO_HAVE_GIF)
    const std::string gif = std::string(size - 4, 'g') + ".gif";
    args.push_back("--record=" + folder.Path(gif));
    expected.push_back(gif);
#endif
    const ProgramRun run = RunProgram(args, "", 60);
    EXPECT_EQ(run.status, 'e') << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& name : expected) EXPECT_TRUE(Exists(folder.Path(name))) << name.substr(0, 8) << "...";
    EXPECT_EQ(Names(folder.path()).size(), expected.size()) << "a part left behind";
  }
}

}  // namespace
