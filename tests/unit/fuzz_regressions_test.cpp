// Every input kept under tests/fuzz-regressions (the seeds, and each input
// that ever made a fuzzer fail) still passes its target's checks.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>

#include "fuzz/targets.h"
#include "tests/support/files.h"

namespace {

void RunFolder(const std::string& name, void (*target)(const uint8_t*, size_t)) {
  const std::string folder = test_support::SourcePath("tests/fuzz-regressions/" + name);
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr) << folder;
  int inputs = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string input = test_support::ReadFile(folder + "/" + entry->d_name);
    SCOPED_TRACE(entry->d_name);
    target(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ++inputs;
  }
  closedir(dir);
  EXPECT_GT(inputs, 0);
}

TEST(FuzzRegressionsTest, KeyDecoder) { RunFolder("key_decoder", FuzzKeyDecoder); }
TEST(FuzzRegressionsTest, KeyScript) { RunFolder("key_script", FuzzKeyScript); }
TEST(FuzzRegressionsTest, CommandLine) { RunFolder("command_line", FuzzCommandLine); }
TEST(FuzzRegressionsTest, TerminalAnswers) { RunFolder("terminal_answers", FuzzTerminalAnswers); }

}  // namespace
