// Floods of input are handled in bounded memory: a megabyte of random bytes
// piped in as keys, and a key script of 100,000 items.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/pc/key_script.h"
#include "tests/run_program.h"

namespace {

TEST(FloodTest, AMegabyteOfRandomKeysIsReadOnlyAsFarAsNeeded) {
  std::mt19937 random(12345);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  // Through a file, so that what the program leaves unread can be seen.
  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/keys";
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);

  // The child's standard input shares this file offset, which tells how far
  // it read.
  const int keys_fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(keys_fd, 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(keys_fd, 0);
    freopen("/dev/null", "wb", stdout);
    execl(PALETTE_DEMO_PROGRAM, PALETTE_DEMO_PROGRAM, "--speed=max", "--display=none", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // Five reads, the second in the polling loop, where a 3 is the break key.
  const bool broke = bytes[1] == 3;
  EXPECT_EQ(WEXITSTATUS(status), broke ? 130 : static_cast<uint8_t>(bytes[4]));
  EXPECT_EQ(lseek(keys_fd, 0, SEEK_CUR), broke ? 2 : 5) << "bytes read";
  close(keys_fd);
  unlink(path.c_str());
  rmdir(folder.c_str());
  EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "kilobytes";
}

TEST(FloodTest, AHundredThousandItemScriptParsesInLinearMemory) {
  std::string script;
  for (int i = 0; i < 100000; ++i) script += (i ? ",a@" : "a@") + std::to_string(i);
  std::vector<pc::ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(pc::ParseKeyScript(script, keys, error)) << error;
  ASSERT_EQ(keys.size(), 100000u);
  EXPECT_EQ(keys.back().frame, 99999);
  EXPECT_LE(keys.capacity() * sizeof(pc::ScriptKey), 4u << 20);
}

TEST(FloodTest, ALongScriptRunsTheWholeDemonstration) {
  // As long as one argument may be: keys at every frame up to 20,000.
  std::string script = "--keys=a";
  for (int frame = 400; script.size() < 120000; ++frame) script += ",x@" + std::to_string(frame);
  const ProgramRun run = RunProgram({"--speed=max", "--display=none", script});
  EXPECT_EQ(run.status, 'x') << run.err;
}

}  // namespace
