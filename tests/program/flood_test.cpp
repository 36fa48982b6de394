// Floods of input are handled in bounded memory: a megabyte of random bytes
// piped in as keys, and a key script as long as one argument may be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

TEST(FloodTest, AMegabyteOfRandomKeysIsReadOnlyAsFarAsNeeded) {
  std::mt19937 random(12345);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  // Through a file, so that what the program leaves unread can be seen: the
  // child's standard input shares this descriptor's offset.
  const TempFolder folder;
  ASSERT_TRUE(WriteFile(folder.Path("keys"), bytes));
  const int keys_fd = open(folder.Path("keys").c_str(), O_RDONLY);
  ASSERT_GE(keys_fd, 0);
  RunOptions options;
  options.input_fd = keys_fd;
  const ProgramRun run = RunProgram({"--speed=max", "--display=none"}, options);
  // Five reads, the second in the polling loop, where a 3 is the break key.
  const bool broke = bytes[1] == 3;
  EXPECT_EQ(run.status, broke ? 130 : static_cast<uint8_t>(bytes[4])) << run.err;
  EXPECT_EQ(lseek(keys_fd, 0, SEEK_CUR), broke ? 2 : 5) << "bytes read";
  close(keys_fd);
  EXPECT_LT(run.peak_rss_kb, 64 * 1024) << "kilobytes";
}

TEST(FloodTest, ALongScriptRunsTheWholeDemonstration) {
  // As long as one argument may be: keys at every frame up to 20,000.
  std::string script = "--keys=a";
  for (int frame = 400; script.size() < 120000; ++frame) script += ",x@" + std::to_string(frame);
  const ProgramRun run = RunProgram({"--speed=max", "--display=none", script});
  EXPECT_EQ(run.status, 'x') << run.err;
  // Against the same run with five keys: the 20,000 items cost their own
  // size, not a copy of the script each (that would be gigabytes).
  const ProgramRun short_run = RunProgram({"--speed=max", "--display=none", "--keys=a,x@400,x,x,x"});
  EXPECT_EQ(short_run.status, 'x') << short_run.err;
  EXPECT_LT(run.peak_rss_kb - short_run.peak_rss_kb, 8 * 1024) << "kilobytes more than with five keys";
}

}  // namespace
