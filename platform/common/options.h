// The program's command line, the native program's and the page's. The demonstration itself reads no
// arguments; with none of these the program is exactly the demonstration.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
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
  int64_t pause_at = -1;                  // --pause-at: the frame the run opens paused at; -1 for none
  std::string record;                     // the file; empty for no recording
  bool record_any_screen = false;         // FIRST-LAST given: text screens are recorded too
  int64_t record_first_frame = 0;         // frames outside these are not recorded
  int64_t record_last_frame = -1;         // -1: to the end
  std::string terminal_colours = "auto";  // auto, palette, truecolor or 256
  bool help = false;
  bool version = false;
};

// Every number an option takes, on either front, is written one way:
// decimal digits, with a fraction (a point and more digits) where the value
// need not be whole. No sign, space, exponent or other base. A refusal says
// the rule in these words.
extern const char kWholeNumberRule[];
extern const char kFractionalNumberRule[];
// A whole number from 0 to `limit` into `value`; false for any other text.
bool ParseWholeNumber(std::string_view text, int64_t limit, int64_t& value);
// A number with an optional fraction into `value`; false for any other text.
bool ParseFractionalNumber(std::string_view text, double& value);

// The exit status for a bad option or key script.
constexpr int kExitUsage = 64;

// The fronts an option applies to, as bits: the native program's command
// line, and the page's query string (`name=value` for `--name=value`).
enum OptionFront : unsigned {
  kNativeFront = 1,
  kPageFront = 2,
};

// One row of the options' table: what parses the option, and what the usage,
// the README's synopsis and the manual page say of it.
struct OptionRow {
  const char* name;
  bool takes_value;  // NAME=VALUE; otherwise NAME alone
  // Null for a row only the docs show (the page's `snapshot=FRAME`, which the
  // page writes out as the command line's form).
  bool (*take)(const std::string& value, Options& options, std::string& error);
  unsigned fronts;      // OptionFront bits
  const char* refusal;  // why a front it does not apply to refuses it
  // The usage: the option as written, then its help, lines split by LF.
  const char* synopsis;
  const char* help;
  // The README's synopsis: the option with its values spelled out; null for
  // none (a second row of the same option).
  const char* readme;
  // The manual page: its tag where it is not the synopsis, and its text (roff).
  const char* man_tag;
  const char* man;
};

// In the usage's order. An option shown in two forms has two rows; the first
// parses it.
extern const OptionRow kOptions[];
extern const size_t kOptionCount;

// Parses the arguments after the program name, for `front`: an option that
// does not apply to it is refused. On a fault returns false with `error`
// naming it in one line.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error,
                      unsigned front = kNativeFront);

// The text --help prints; for the page, its options in the query string's form.
std::string UsageText(unsigned front = kNativeFront);

}  // namespace common
