// The last ways out of a headless run: a signal while the next scripted key
// is far off at maximum speed.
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
      ASSERT_TRUE(program.Start({ProgramPath(), "--display=none", "--speed=max", std::string("--keys=") + stage.keys,
                                 "--record=0-:" + folder.Path("run.webp"),
                                 "--snapshot=" + wait_frame + ":" + folder.Path("begun.png")},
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

}  // namespace
