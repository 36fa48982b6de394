// A broken window module beside the program: whatever is there in its place,
// --display=window says why in one line with status 64, and `auto` goes on
// to the next display as if there were no module at all.
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace test_support;

namespace {

const char kScript[] = "--keys=a,b@400,c@600,d@700,enter@800";
const char kModule[] = "palette-demo-window.so";

std::string BuiltModule() {
  const std::string program = ProgramPath();
  return program.substr(0, program.rfind('/') + 1) + kModule;
}

// The C library's own file: a library, but not the window (a function no
// sanitizer stands in for).
std::string SomeLibrary() {
  Dl_info info = {};
  dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info);
  return info.dli_fname ? info.dli_fname : "";
}

struct BrokenModule {
  const char* what;
  std::function<bool(const std::string& path)> make;
  const char* says;  // in the line after "cannot load the window display: <path>"
};

TEST(WindowModuleTest, ABrokenModuleIsOneLineAndAutoGoesOn) {
#ifndef PALETTE_DEMO_HAVE_SDL
  GTEST_SKIP() << "the program is built without SDL2, so without the window";
#endif
  const std::string whole = ReadFile(BuiltModule());
  ASSERT_GT(whole.size(), 10000u);
  const std::vector<BrokenModule> cases = {
      {"empty", [](const std::string& path) { return WriteFile(path, ""); }, ": file too short"},
      {"a folder", [](const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }, ": cannot read file data"},
      {"not a library", [](const std::string& path) { return WriteFile(path, std::string(4096, 'x')); },
       ": invalid ELF header"},
      // The loader would map the segments past the end, and a sanitizer or
      // debugger the sections: SIGBUS at the first read.
      {"its first 5,000 bytes", [&](const std::string& path) { return WriteFile(path, whole.substr(0, 5000)); },
       " is cut short (5000 bytes)"},
      {"its first half", [&](const std::string& path) { return WriteFile(path, whole.substr(0, whole.size() / 2)); },
       " is cut short ("},
      {"all but its last byte",
       [&](const std::string& path) { return WriteFile(path, whole.substr(0, whole.size() - 1)); }, " is cut short ("},
      {"another library",
       [](const std::string& path) { return RunProcess({"cp", SomeLibrary(), path}).status == 0; },
       " holds no window display"},
  };
  RunOptions options;
  options.environment = {"DISPLAY=:9876", "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY"};
  options.timeout_ms = 10000;
  for (const BrokenModule& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder;
    const std::string program = folder.Path("palette-demo"), module = folder.Path(kModule);
    ASSERT_EQ(RunProcess({"cp", ProgramPath(), program}).status, 0);
    ASSERT_TRUE(c.make(module));
    const ProgramRun window = RunProcess({program, "--display=window", "--keys=a"}, options);
    EXPECT_EQ(window.status, 64);
    EXPECT_EQ(window.err.find("palette-demo: --display=window: cannot load the window display: " + module + c.says),
              0u)
        << window.err;
    EXPECT_EQ(window.err.find('\n'), window.err.size() - 1) << "more than one line: " << window.err;
    const ProgramRun automatic = RunProcess({program, "--speed=max", kScript}, options);
    EXPECT_EQ(automatic.status, 13);
    EXPECT_EQ(automatic.err, "");
  }
}

}  // namespace
