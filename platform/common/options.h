// The program's command line, the native program's and the page's. The demonstration itself reads no
// arguments; with none of these the program is exactly the demonstration.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/key_script.h"

namespace common {

// --snapshot=FRAME:FILE: the file written as frame `frame` ends.
struct SnapshotRequest {
  int64_t frame;
  std::string path;
};

struct Options {
  std::string display = "auto";
  pc::Pace pace = pc::Pace::kRealTime;
  double speed = 1.0;  // refresh-rate factor in real time
  bool have_keys = false;
  std::vector<pc::ScriptKey> keys;
  std::vector<SnapshotRequest> snapshots;
  std::string record;                     // the file; empty for no recording
  bool record_any_screen = false;         // FIRST-LAST given: text screens are recorded too
  int64_t record_first_frame = 0;         // frames outside these are not recorded
  int64_t record_last_frame = -1;         // -1: to the end
  std::string terminal_colours = "auto";  // auto, palette, truecolor or 256
  bool help = false;
  bool version = false;
};

// The exit status for a bad option or key script.
constexpr int kExitUsage = 64;

// Parses the arguments after the program name. On a fault returns false with
// `error` naming it in one line.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);

// The text --help prints.
std::string UsageText();

}  // namespace common
