// The command line: a table of options, which parses the arguments, prints
// the usage, says which front takes each option, and holds what the README's
// synopsis and the manual page say of them.
#include "platform/common/options.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "platform/common/key_script_parser.h"
#include "platform/common/message.h"
#include "platform/pc/clock.h"

namespace common {

namespace {

// Both bounds are themselves allowed. ParseSpeed's error text and the manual text of the --speed
// row spell them out as literals, so a change here has to be made there too.
constexpr double kMinSpeed = 0.01;
constexpr double kMaxSpeed = 100.0;
// Frames of --snapshot and --record: numbers of up to 12 digits.
constexpr int64_t kMaxOptionFrame = 999999999999;

// A plain range test does not depend on the locale, and a byte that is negative as a char is
// simply no digit, where isdigit would be undefined for it.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A snapshot is a picture (.png) or the text screen's rows (.txt).
bool EndsWithSnapshotKind(const std::string& path) {
  // EndsWithAnyCase wants something before the suffix, so a.PNG passes and a bare .png does not.
  return EndsWithAnyCase(path, ".png") || EndsWithAnyCase(path, ".txt");
}

// The two words are matched exactly, in lower case, before the number is tried. With max only the
// pace is set and speed keeps its value, so read speed only when the pace is real time.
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
  double factor = 0;
  // The number is parsed before the range is tested, so factor is compared only once it holds a
  // parsed value. Signs and exponents have already failed by then: -1 and 1e1 are refused for
  // their form, 0 and 101 for their size.
  if (!ParseFractionalNumber(value, factor) || factor < kMinSpeed || factor > kMaxSpeed) {
    error = "--speed: '" + Printable(value) + "' is not realtime, max or a factor from 0.01 to 100 (" +
            kFractionalNumberRule + ")";
    return false;
  }
  options.pace = pc::Pace::kRealTime;
  options.speed = factor;
  return true;
}

// Splits at the first colon, so the file name may hold more of them: 12:a:b.png is frame 12 and
// file a:b.png. An entry is added only after both halves pass, and each use of the option adds one
// more, in the order given.
bool ParseSnapshot(const std::string& value, Options& options, std::string& error) {
  const size_t colon = value.find(':');
  int64_t frame = 0;
  // The test for a missing colon must come first: with npos, substr would hand the whole value to
  // the number parser, and a bare 12 would pass as a frame.
  if (colon == std::string::npos || !ParseWholeNumber(std::string_view(value).substr(0, colon), kMaxOptionFrame, frame)) {
    error = "--snapshot: '" + Printable(value) +
            "' is not FRAME:FILE.png or FRAME:FILE.txt with FRAME a frame number (" + kWholeNumberRule +
            ", at most 12)";
    return false;
  }
  const std::string path = value.substr(colon + 1);
  if (!EndsWithSnapshotKind(path)) {
    error = "--snapshot: '" + Printable(path) + "' does not end in .png or .txt";
    return false;
  }
  options.snapshots.push_back({frame, path});
  return true;
}

// [FIRST-[LAST]:]FILE
// A dash before the first colon makes what comes before it a range.
bool ParseRecord(const std::string& value, Options& options, std::string& error) {
  const size_t colon = value.find(':');
  const size_t dash = value.find('-');
  std::string path = value;
  // A missing dash is npos, which is never below a colon's position, so only a dash in front of
  // the colon starts a range. 5-9:out.gif is a range; my-run.gif, a:b-c.gif and 10:out.gif are
  // file names as a whole. A name such as my-run:1.gif is read as a range and refused.
  if (colon != std::string::npos && dash < colon) {
    const std::string first = value.substr(0, dash);
    // Empty when the dash touches the colon, as in 5-:out.gif. That is the open range:
    // record_last_frame then keeps the value Options() gave it.
    const std::string last = value.substr(dash + 1, colon - dash - 1);
    if (!ParseWholeNumber(first, kMaxOptionFrame, options.record_first_frame) ||
        (!last.empty() && !ParseWholeNumber(last, kMaxOptionFrame, options.record_last_frame))) {
      error = "--record: '" + Printable(value.substr(0, colon)) +
              "' is not a range of frames FIRST-LAST or FIRST- (" + kWholeNumberRule + ", at most 12)";
      return false;
    }
    // Compared only when a last frame was given, since otherwise record_last_frame is not from
    // this value. Equal numbers pass, so 7-7 records one frame.
    if (!last.empty() && options.record_last_frame < options.record_first_frame) {
      error = "--record: frames " + first + "-" + last + ": the last comes before the first";
      return false;
    }
    // Set only with a range: the frames asked for may lie in the text screens, while a plain FILE
    // records the graphics part alone.
    options.record_any_screen = true;
    path = value.substr(colon + 1);
  }
  // Stands after the range is cut off, so it catches both an empty value and a range with nothing
  // after its colon, such as 5-9:.
  if (path.empty()) {
    error = "--record needs a file name";
    return false;
  }
  options.record = path;
  return true;
}

// `value` into `target` if it is one of `words`; else an error that lists
// them ("NAME: 'VALUE' is not a, b, c or d").
bool TakeWord(const char* name, const std::string& value, std::initializer_list<const char*> words, std::string& target,
              std::string& error) {
  for (const char* word : words) {
    if (value == word) {
      target = value;
      return true;
    }
  }
  error = std::string(name) + ": '" + Printable(value) + "' is not ";
  size_t i = 0;
  for (const char* word : words) {
    error += word;
    ++i;
    // Here i counts the words already written. With four words, a comma follows the first and
    // second, "or" follows the third, and nothing follows the last.
    if (i + 1 < words.size()) error += ", ";
    if (i + 1 == words.size()) error += " or ";
  }
  return false;
}

// The choice is kept as the word itself. The list repeats what the --display row's help and manual
// text say, so a new word belongs in all of them.
bool ParseDisplay(const std::string& value, Options& options, std::string& error) {
  return TakeWord("--display", value, {"auto", "window", "terminal", "none"}, options.display, error);
}

bool ParseTerminalColours(const std::string& value, Options& options, std::string& error) {
  return TakeWord("--terminal-colours", value, {"auto", "palette", "truecolor", "256"}, options.terminal_colours,
                  error);
}

bool ParseKeys(const std::string& value, Options& options, std::string& error) {
  // ParseKeyScript takes an empty script as a valid one with no keys, so an empty value has to be
  // refused here.
  if (value.empty()) {
    error = "--keys needs a script: --keys=KEY[@FRAME],...";
    return false;
  }
  std::string why;
  if (!ParseKeyScript(value, options.keys, why)) {
    error = "--keys: " + why;
    return false;
  }
  // Tells that a script was given, and is set only once the whole of it has parsed.
  options.have_keys = true;
  return true;
}

bool ParsePauseAt(const std::string& value, Options& options, std::string& error) {
  if (!ParseWholeNumber(value, kMaxOptionFrame, options.pause_at)) {
    error = "--pause-at: '" + Printable(value) + "' is not a frame number (" + kWholeNumberRule + ", up to 12)";
    return false;
  }
  return true;
}

// The assignment's value, true, is also the handler's report of success. Parsing goes on
// afterwards, so a bad option after --help is still an error.
bool TakeHelp(const std::string&, Options& options, std::string&) { return options.help = true; }
bool TakeVersion(const std::string&, Options& options, std::string&) { return options.version = true; }

constexpr unsigned kBoth = kNativeFront | kPageFront;

}  // namespace

const char kWholeNumberRule[] = "decimal digits";
const char kFractionalNumberRule[] = "decimal digits with an optional fraction, such as 0.5";

// Writes value only on success, so a caller's default survives a refusal. Signs and spaces are
// refused, leading zeros are not: 007 is 7.
bool ParseWholeNumber(std::string_view text, int64_t limit, int64_t& value) {
  if (text.empty()) return false;
  int64_t number = 0;
  for (char c : text) {
    // The limit is tested before multiplying, so number cannot overflow. With limit 255, the last
    // digit of 255 compares 25 with (255 - 5) / 10 = 25 and passes; for 256 it compares 25 with
    // (255 - 6) / 10 = 24 and fails.
    if (!IsDigit(c) || number > (limit - (c - '0')) / 10) return false;
    number = number * 10 + (c - '0');
  }
  value = number;
  return true;
}

// The syntax checked first: strtod alone would take hexadecimal, exponents,
// signs, leading spaces, "inf" and "nan". The program keeps the C locale, so
// its point is '.'.
bool ParseFractionalNumber(std::string_view text, double& value) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Digits are needed on both sides of a point, so .5 and 5. are refused while 5 and 0.5 pass.
  if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return false;
  // Without a point the fraction is empty and adds nothing to check. A second point ends up in the
  // fraction, where it is no digit, so 1.2.3 fails.
  for (std::string_view digits : {whole, fraction}) {
    for (char c : digits) {
      if (!IsDigit(c)) return false;
    }
  }
  // The copy gives strtod the terminating zero that a string_view does not promise.
  const double number = strtod(std::string(text).c_str(), nullptr);
  // A long enough run of digits passes the syntax test but overflows to infinity.
  if (!isfinite(number)) return false;
  value = number;
  return true;
}

// Rows are printed by UsageText in this order. --snapshot has several rows so that each form gets
// its own usage entry; the first one with a parser does the parsing, and the one without is there
// for the page's usage. A row that has a parser but leaves out a front needs a refusal text,
// because ParseCommandLine assigns it to the error string and null would be undefined there.
const OptionRow kOptions[] = {
    {"--display", true, ParseDisplay, kNativeFront, "display: the page has one display, its canvas", "--display=NAME",
     "auto (default), window, terminal or none", "--display=auto|window|terminal|none", nullptr,
     "Where the emulated monitor is shown:\n"
     ".B auto\n"
     "(the default) takes the window where a display server answers, else the\n"
     "terminal where standard output is one, else\n"
     ".BR none .\n"
     "A display that is named and cannot open is an error (status 64); so is the\n"
     "window when its libraries (SDL2, loaded only for it) cannot be loaded, where\n"
     ".B auto\n"
     "goes on to the terminal.\n"},
    {"--speed", true, ParseSpeed, kBoth, nullptr, "--speed=SPEED",
     "realtime (default, 70.0863 frames a second),\nmax (no waiting at all), or a factor such as 0.5",
     "--speed=realtime|max|FACTOR", nullptr,
     ".B realtime\n"
     "(the default) runs at the VGA's 70.0863 frames a second;\n"
     ".B max\n"
     "runs as fast as the machine can, frame for frame the same on every run; a\n"
     "factor from 0.01 to 100 scales the refresh rate, so\n"
     ".B 0.5\n"
     "shows everything at half speed.\n"},
    {"--keys", true, ParseKeys, kBoth, nullptr, "--keys=SCRIPT",
     "press keys at frames: KEY[@FRAME],... where KEY is a\ncharacter, a name (enter esc space tab backspace\n"
     "comma at ctrl-c f1..f10 up down left right pause)\nor #N",
     "--keys=SCRIPT", nullptr,
     "Presses keys at given frames instead of reading the keyboard.\n"
     ".I SCRIPT\n"
     "is a comma-separated list of\n"
     ".IR KEY [@ FRAME ],\n"
     "where\n"
     ".I KEY\n"
     "is one printable character other than\n"
     ".B ,\n"
     "and\n"
     ".BR @ ,\n"
     "a name\n"
     ".RB ( enter \", \" esc \", \" space \", \" tab \", \" backspace \", \" comma \", \" at ,\n"
     ".BR ctrl\\-c \", \" f1 \" to \" f10 \", \" up \", \" down \", \" left \", \" right \", \" pause ),\n"
     "or\n"
     ".BI # N\n"
     "for a raw code 0 to 255.\n"
     "An item without\n"
     ".BI @ FRAME\n"
     "is pressed at the frame of the item before it (frame 0 for the first); frames\n"
     "never go backwards.\n"
     "Frame\n"
     ".I n\n"
     "is the picture shown after the\n"
     ".IR n -th\n"
     "vertical retrace.\n"},
    {"--snapshot", true, ParseSnapshot, kBoth, nullptr, "--snapshot=FRAME:FILE.png",
     "save frame FRAME as an indexed PNG, 320x200 or\nthe 720x400 text screen (repeatable)",
     "--snapshot=FRAME:FILE.png|FILE.txt", nullptr,
     "Saves frame\n"
     ".I FRAME\n"
     "as an 8-bit indexed PNG whose palette is the DAC: 320x200 in the graphics\n"
     "mode, 720x400 in text mode.\n"},
    {"--snapshot", true, ParseSnapshot, kBoth, nullptr, "--snapshot=FRAME:FILE.txt",
     "save the text screen of frame FRAME as text", nullptr, nullptr,
     "Saves the text screen of frame\n"
     ".I FRAME\n"
     "as its 25 rows of text, trailing spaces trimmed.\n"
     "In a graphics frame there is no text screen: a warning says so and nothing is\n"
     "written.\n"
     "Either form may be given as often as wanted.\n"},
    {"--snapshot", true, nullptr, kPageFront, nullptr, "--snapshot=FRAME", "save frame FRAME as palette-demo-FRAME.png",
     nullptr, nullptr, nullptr},
    {"--pause-at", true, ParsePauseAt, kBoth, nullptr,
     "--pause-at=FRAME",
     "open the run paused at the end of frame FRAME, as\nthe keys make it; the step keys go on from there",
     "--pause-at=FRAME", nullptr,
     "Opens the run paused at the end of frame\n"
     ".IR FRAME :\n"
     "the run with the keys of\n"
     ".B \\-\\-keys\n"
     "(or none) is run from power-on at full speed, showing, printing,\n"
     "snapshotting and recording nothing, and stands there; the frame is the one\n"
     "a\n"
     ".B \\-\\-speed=max\n"
     "run with the same keys shows, byte for byte.\n"
     "In the window the step keys go on from there.\n"},
    {"--record", true, ParseRecord, kNativeFront, "record: the page cannot record; the command line's --record can",
     "--record=[FIRST-LAST:]FILE",
     "record the graphics part, or frames FIRST to\nLAST with the text screens, as FILE.webp, .gif,\n"
     ".mp4, .webm or .mkv",
     "--record=[FIRST-LAST:]FILE.webp|.gif|.mp4|.webm|.mkv",
     ".BR \\-\\-record= [\\c\n"
     ".IR FIRST \\- LAST :]\\c\n"
     ".IR FILE .webp|.gif|.mp4|.webm|.mkv\n",
     "Records the graphics part, from the switch to the 256-colour mode to the\n"
     "switch back, with its true timing: a lossless animated WebP, a GIF at 50\n"
     "frames a second, an H.264 MP4 or VP9 WebM video at 1600x1200, or a lossless\n"
     "FFV1 Matroska file; with\n"
     ".IR FIRST \\- LAST\n"
     "every frame from\n"
     ".I FIRST\n"
     "to\n"
     ".IR LAST ,\n"
     "the text screens included, so\n"
     ".B 0\\-:\n"
     "records the whole program.\n"
     "The text screens fill the same 4:3 picture; a Matroska file that holds them\n"
     "is 720x400, a WebP or GIF 640x400.\n"},
    {"--terminal-colours", true, ParseTerminalColours, kNativeFront, "terminal-colours: the page has no terminal",
     "--terminal-colours=MODE",
     "the terminal display's colours: auto (default),\npalette (the terminal's own palette is the DAC),\n"
     "truecolor (24-bit) or 256 (the 256-colour cube)",
     "--terminal-colours=auto|palette|truecolor|256", nullptr,
     "How the terminal display colours its cells:\n"
     ".B auto\n"
     "(the default) takes the terminal's own palette where the terminal answers for\n"
     "it, else 24-bit or 256 colours as\n"
     ".B COLORTERM\n"
     "says; in xterm, which repaints every cell whose palette entry changes, the\n"
     "256 colours, which cost it and its X server the least;\n"
     ".BR palette ,\n"
     ".B truecolor\n"
     "and\n"
     ".B 256\n"
     "take that mode whatever the terminal.\n"},
    {"--help", false, TakeHelp, kBoth, nullptr, "--help", "show this help and exit", "--help", nullptr,
     "Shows a summary of the options and exits.\n"},
    {"--version", false, TakeVersion, kBoth, nullptr, "--version", "show the version and exit", "--version", nullptr,
     "Shows the version and exits.\n"},
};

// Worked out from the array, so it follows when a row is added or removed.
const size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

namespace {

// The usage's column where the help starts; the page's, past its longest
// synopsis.
constexpr size_t kHelpColumn = 25;
constexpr size_t kPageHelpColumn = 27;

// The row that parses option `name`.
const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& option : kOptions) {
    // Rows without a parser are passed over, so the caller may call take on whatever it gets back.
    if (name == option.name && option.take) return &option;
  }
  return nullptr;
}

}  // namespace

// Stops at the first fault with error set. Options may then be partly filled, since the arguments
// before it have already been stored, so use them only when the result is true.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error, unsigned front) {
  options = Options();
  // Every option but --snapshot once at most: a second would silently win.
  std::vector<const char*> given;
  for (const std::string& arg : args) {
    // Only the first equals sign splits, so a value may contain others. Without one, substr takes
    // the whole argument as the name.
    const size_t equals = arg.find('=');
    const bool has_value = equals != std::string::npos;
    const OptionRow* option = FindOption(arg == "-h" ? "--help" : arg.substr(0, equals));
    // Comes before the check for a value, so an option this front does not take gets its own
    // refusal even when it is also malformed.
    if (option && !(option->fronts & front)) {
      error = option->refusal;
      return false;
    }
    if (option && option->takes_value && !has_value) {
      error = std::string(option->name) + " needs a value: " + option->name + "=...";
      return false;
    }
    // Also catches a value on an option that takes none: --help=x is reported as unknown.
    if (!option || option->takes_value != has_value) {
      error = "unknown option '" + Printable(arg) + "' (try --help)";
      return false;
    }
    // Known by its handler, so another option that may repeat has to be added to this test.
    const bool repeatable = option->take == ParseSnapshot;
    for (const char* name : given) {
      if (!repeatable && strcmp(name, option->name) == 0) {
        error = std::string(option->name) + " is given more than once";
        return false;
      }
    }
    // The name stored is the table's and not the typed one, so -h followed by --help counts as
    // given twice. The pointers stay good because the table is static.
    given.push_back(option->name);
    if (!option->take(has_value ? arg.substr(equals + 1) : std::string(), options, error)) return false;
  }
  return true;
}

std::string UsageText(unsigned front) {
  // Only exactly kPageFront gives the page's text; any other value gets the command line's
  // wording, though the rows are still chosen by bits.
  const bool page = front == kPageFront;
  const size_t column = page ? kPageHelpColumn : kHelpColumn;
  std::string text = page ? "Usage: palette-demo in a browser: its page's address, then ?OPTION&OPTION...\n"
                          : "Usage: palette-demo [OPTION]...\n";
  text +=
      "Shows what the VGA palette can do: a fan of lines whose colours travel,\n"
      "then a picture that fades in from black and out again.\n"
      "\n";
  for (const OptionRow& option : kOptions) {
    if (!(option.fronts & front)) continue;
    // The query string's form has no dashes.
    const char* synopsis = page ? option.synopsis + 2 : option.synopsis;
    // The synopsis padded to the help's column, or two spaces past it.
    const size_t width = 2 + strlen(synopsis);
    // In the 25-column usage --help has width 8 and gets 17 spaces. --record=[FIRST-LAST:]FILE has
    // width 28, past the column, and gets two. Testing first also keeps the unsigned subtraction
    // from wrapping.
    text.append(2, ' ').append(synopsis).append(width + 2 > column ? 2 : column - width, ' ');
    for (const char* help = option.help; *help; ++help) {
      text += *help;
      // Indents the next line of the help to the column, so a help text must not end in a newline
      // or it would leave a line of spaces.
      if (*help == '\n') text.append(column, ' ');
    }
    text += '\n';
  }
  if (page) {
    text +=
        "\n"
        "Every option but snapshot may be given once.\n"
        "\n"
        "The run ends with the code of the last key pressed; 64 for a bad option\n"
        "or script, 66 when the keys ran out.\n";
    return text;
  }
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
