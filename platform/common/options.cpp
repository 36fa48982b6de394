// The command line: a table of options, which both parses the arguments and
// prints the usage.
#include "platform/common/options.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "platform/common/key_script_parser.h"
#include "platform/common/message.h"
#include "platform/pc/clock.h"

namespace common {

namespace {

// ParseSpeed's error message spells these two bounds out as text, so a change here needs one
// there.
constexpr double kMinSpeed = 0.01;
constexpr double kMaxSpeed = 100.0;

// A snapshot is a picture (.png) or the text screen's rows (.txt).
bool EndsWithSnapshotKind(const std::string& path) {
  return EndsWithAnyCase(path, ".png") || EndsWithAnyCase(path, ".txt");
}

// `options` is written only once the value is accepted. With max the speed factor keeps its
// default of 1.0.
bool ParseSpeed(const std::string& value, Options& options, std::string& error) {
  if (value == "realtime") {
    options.pace = pc::Pace::kRealTime;
    options.speed = 1.0;
    return true;
  }
  if (value == "max") {
    options.pace = pc::Pace::kMax;
    return true;
  }
  char* end = nullptr;
  // strtod stops at the first character it can't use, so "0.5x" leaves `end` at the x and is
  // refused below. An empty value skips the call and leaves `end` null.
  const double factor = value.empty() ? NAN : strtod(value.c_str(), &end);
  // The empty test must come first, as it keeps the null `end` from being read. isfinite is needed
  // because strtod accepts "nan", and a NaN would pass both range comparisons.
  if (value.empty() || *end != '\0' || !isfinite(factor) || factor < kMinSpeed || factor > kMaxSpeed) {
    error = "--speed: '" + Printable(value) + "' is not realtime, max or a factor from 0.01 to 100";
    return false;
  }
  options.pace = pc::Pace::kRealTime;
  options.speed = factor;
  return true;
}

// Splits at the first colon only, so the file name may hold more of them: "70:C:\a.png" is frame
// 70 and file "C:\a.png". Without a colon `frame_text` is the whole value, and the npos test
// refuses it even if it is all digits.
bool ParseSnapshot(const std::string& value, Options& options, std::string& error) {
  const size_t colon = value.find(':');
  const std::string frame_text = value.substr(0, colon);
  // At most 12 digits keeps the number far inside 64 bits, so strtoll can't overflow.
  bool digits = !frame_text.empty() && frame_text.size() <= 12;
  for (char c : frame_text) digits = digits && c >= '0' && c <= '9';
  if (colon == std::string::npos || !digits) {
    error = "--snapshot: '" + Printable(value) + "' is not FRAME:FILE.png or FRAME:FILE.txt with FRAME a frame number";
    return false;
  }
  const std::string path = value.substr(colon + 1);
  if (!EndsWithSnapshotKind(path)) {
    error = "--snapshot: '" + Printable(path) + "' does not end in .png or .txt";
    return false;
  }
  options.snapshots.push_back({strtoll(frame_text.c_str(), nullptr, 10), path});
  return true;
}

// Checks each character itself because strtoll would also take leading spaces and a sign. `frame`
// is left as it was when the text is refused.
bool ParseFrameNumber(const std::string& text, int64_t& frame) {
  bool digits = !text.empty() && text.size() <= 12;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (digits) frame = strtoll(text.c_str(), nullptr, 10);
  return digits;
}

// [FIRST-[LAST]:]FILE
// A dash before the first colon makes what comes before it a range.
bool ParseRecord(const std::string& value, Options& options, std::string& error) {
  const size_t colon = value.find(':');
  const size_t dash = value.find('-');
  std::string path = value;
  // With no dash `dash` is npos, which is above any colon, so the value is a plain file name.
  // "10-20:a.gif" is a range, while "a-b.gif" and "C:\a-b.gif" are file names: the first has no
  // colon, the second has its dash after it.
  if (colon != std::string::npos && dash < colon) {
    const std::string first = value.substr(0, dash);
    // In "10-:a.gif" the dash is at 2 and the colon at 3, so this takes 0 characters; the empty
    // `last` leaves record_last_frame at -1, which means to the end.
    const std::string last = value.substr(dash + 1, colon - dash - 1);
    if (!ParseFrameNumber(first, options.record_first_frame) ||
        (!last.empty() && !ParseFrameNumber(last, options.record_last_frame))) {
      error = "--record: '" + Printable(value.substr(0, colon)) +
              "' is not a range of frames FIRST-LAST or FIRST- (numbers of up to 12 digits)";
      return false;
    }
    // The empty test matters here: an open range still has -1 as its last frame, which would count
    // as coming before the first. Equal numbers pass and record one frame.
    if (!last.empty() && options.record_last_frame < options.record_first_frame) {
      error = "--record: frames " + first + "-" + last + ": the last comes before the first";
      return false;
    }
    options.record_any_screen = true;
    path = value.substr(colon + 1);
  }
  // Catches both "--record=" and a range with nothing after its colon, such as "1-2:".
  if (path.empty()) {
    error = "--record needs a file name";
    return false;
  }
  options.record = path;
  return true;
}

// `value` into `target` if it is one of `words`; else an error that lists
// them ("NAME: 'VALUE' is not a, b, c or d").
bool TakeWord(const char* name, const std::string& value, const char* const (&words)[4], std::string& target,
              std::string& error) {
  for (const char* word : words) {
    if (value == word) {
      target = value;
      return true;
    }
  }
  error = std::string(name) + ": '" + Printable(value) + "' is not " + words[0] + ", " + words[1] + ", " + words[2] +
          " or " + words[3];
  return false;
}

bool ParseDisplay(const std::string& value, Options& options, std::string& error) {
  // TakeWord takes a reference to an array of four, so a list of any other length does not
  // compile. The match is exact, capitals included.
  static const char* const kDisplays[] = {"auto", "window", "terminal", "none"};
  return TakeWord("--display", value, kDisplays, options.display, error);
}

bool ParseTerminalColours(const std::string& value, Options& options, std::string& error) {
  static const char* const kModes[] = {"auto", "palette", "truecolor", "256"};
  return TakeWord("--terminal-colours", value, kModes, options.terminal_colours, error);
}

bool ParseKeys(const std::string& value, Options& options, std::string& error) {
  if (value.empty()) {
    error = "--keys needs a script: --keys=KEY[@FRAME],...";
    return false;
  }
  std::string why;
  // The parser's reason goes to a string of its own so that the option's name can be put before
  // it. have_keys is set only after the whole script was accepted.
  if (!ParseKeyScript(value, options.keys, why)) {
    error = "--keys: " + why;
    return false;
  }
  options.have_keys = true;
  return true;
}

// The assignment's value is also the result, so this sets the flag and reports success. Parsing
// goes on afterwards, and a bad option after --help still fails.
bool TakeHelp(const std::string&, Options& options, std::string&) { return options.help = true; }
bool TakeVersion(const std::string&, Options& options, std::string&) { return options.version = true; }

// One row serves both ParseCommandLine, which matches `name` and calls `take`, and UsageText,
// which prints only `synopsis` and `help`. Nothing ties `name` to `synopsis`, and the parsers
// repeat the name in their messages, so renaming an option means changing all of them.
struct OptionSpec {
  const char* name;
  bool takes_value;  // NAME=VALUE; otherwise NAME alone
  bool (*take)(const std::string& value, Options& options, std::string& error);
  // The usage: the option as written, then its help, lines split by LF.
  const char* synopsis;
  const char* help;
};

// In the usage's order. An option shown in two forms has two rows; the first
// parses it.
const OptionSpec kOptions[] = {
    {"--display", true, ParseDisplay, "--display=NAME", "auto (default), window, terminal or none"},
    {"--speed", true, ParseSpeed, "--speed=SPEED",
     "realtime (default, 70.0863 frames a second),\nmax (no waiting at all), or a factor such as 0.5"},
    {"--keys", true, ParseKeys, "--keys=SCRIPT",
     "press keys at frames: KEY[@FRAME],... where KEY is a\ncharacter, a name (enter esc space tab backspace\n"
     "comma at ctrl-c f1..f10 up down left right pause)\nor #N"},
    {"--snapshot", true, ParseSnapshot, "--snapshot=FRAME:FILE.png",
     "save frame FRAME as an indexed PNG, 320x200 or\nthe 720x400 text screen (repeatable)"},
    {"--snapshot", true, ParseSnapshot, "--snapshot=FRAME:FILE.txt", "save the text screen of frame FRAME as text"},
    {"--record", true, ParseRecord, "--record=[FIRST-LAST:]FILE",
     "record the graphics part, or frames FIRST to\nLAST with the text screens, as FILE.webp, .gif,\n"
     ".mp4, .webm or .mkv"},
    {"--terminal-colours", true, ParseTerminalColours, "--terminal-colours=MODE",
     "the terminal display's colours: auto (default),\npalette (the terminal's own palette is the DAC),\n"
     "truecolor (24-bit) or 256 (the 256-colour cube)"},
    {"--help", false, TakeHelp, "--help", "show this help and exit"},
    {"--version", false, TakeVersion, "--version", "show the version and exit"},
};

// The usage's column where the help starts.
constexpr size_t kHelpColumn = 25;

// Returns the first row with that exact name, so both forms of --snapshot lead to the same row.
// Abbreviated names are not found.
const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

// Starts from the defaults, so nothing from an earlier call remains. It stops at the first fault,
// and `options` then still holds what the arguments before it had set.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error) {
  options = Options();
  // Every option but --snapshot once at most: a second would silently win.
  std::vector<const char*> given;
  for (const std::string& arg : args) {
    // Only the first '=' separates name from value; later ones belong to the value, so "--keys=="
    // passes "=" to ParseKeys.
    const size_t equals = arg.find('=');
    const bool has_value = equals != std::string::npos;
    const OptionSpec* option = FindOption(arg == "-h" ? "--help" : arg.substr(0, equals));
    // A known option without its value gets a message of its own. This has to come before the next
    // test, which would call it unknown.
    if (option && option->takes_value && !has_value) {
      error = std::string(option->name) + " needs a value: " + option->name + "=...";
      return false;
    }
    // Also refuses a value where none is taken, such as "--help=1", and arguments that are no
    // option at all.
    if (!option || option->takes_value != has_value) {
      error = "unknown option '" + Printable(arg) + "' (try --help)";
      return false;
    }
    // The parser function marks the option that may repeat; another repeatable option has to be
    // added to this test and to the closing text of the usage.
    const bool repeatable = option->take == ParseSnapshot;
    for (const char* name : given) {
      // The names point into the static table, so they stay valid throughout the loop.
      if (!repeatable && strcmp(name, option->name) == 0) {
        error = std::string(option->name) + " is given more than once";
        return false;
      }
    }
    given.push_back(option->name);
    if (!option->take(has_value ? arg.substr(equals + 1) : std::string(), options, error)) return false;
  }
  return true;
}

std::string UsageText() {
  std::string text =
      "Usage: palette-demo [OPTION]...\n"
      "Shows what the VGA palette can do: a fan of lines whose colours travel,\n"
      "then a picture that fades in from black and out again.\n"
      "\n";
  for (const OptionSpec& option : kOptions) {
    // The synopsis padded to the help's column, or two spaces past it.
    const size_t width = 2 + strlen(option.synopsis);
    // "  --help" is 8 wide and gets 17 spaces, so its help starts at column 25. "
    // --snapshot=FRAME:FILE.png" is 27 wide and gets two. Testing width + 2 guarantees a gap of at
    // least two and keeps the unsigned subtraction from wrapping.
    text.append(2, ' ').append(option.synopsis).append(width + 2 > kHelpColumn ? 2 : kHelpColumn - width, ' ');
    for (const char* help = option.help; *help; ++help) {
      text += *help;
      // Later help lines start at the fixed column even when a long synopsis pushed the first one
      // further right.
      if (*help == '\n') text.append(kHelpColumn, ' ');
    }
    text += '\n';
  }
  // The 64 in this text repeats kExitUsage and has to change with it.
  text +=
      "\n"
      "Every option but --snapshot may be given once.\n"
      "\n"
      "Exit status: the code of the last key pressed; 64 for a bad option or\n"
      "script, 66 when the keys ran out, 69 when the display was lost, 74 when\n"
      "a file could not be written, 130 for the break key (Ctrl+C while the\n"
      "colours cycle) or the window closed, 128 + N for signal N.\n";
  return text;
}

}  // namespace common
