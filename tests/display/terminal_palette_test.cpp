// The terminal display's palette mode end to end, with the program on a
// pseudo-terminal whose other side is a fake terminal: one that keeps a
// palette and answers as xterm does, as tmux 3.3 does, with status reports
// only, or not at all. What the program chose is read from what it sent,
// and what it left behind from the fake terminal's palette.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using test_support::NowMs;
using test_support::ReadFile;

// A terminal reduced to what the palette query asks of one.
class FakeTerminal {
 public:
  enum class Style {
    kXterm,       // answers every query, with the index
    kTmux,        // answers entries 0 to 7 once set, without the index
    kStatusOnly,  // status reports, but OSC 4 is not for programs to read
    kSilent,      // a pipe that swallows every query
  };
  static constexpr int kUnset = -1;

  explicit FakeTerminal(Style style) : style_(style) {
    for (int i = 0; i < 256; ++i) defaults_[i] = style == Style::kTmux ? kUnset : 0x010101 * (i ^ 0x5A);
    for (int i = 0; i < 256; ++i) palette_[i] = defaults_[i];
  }

  // Bytes typed just before and after the terminal's first answer.
  void TypeAroundFirstAnswer(std::string before, std::string after) {
    before_ = std::move(before);
    after_ = std::move(after);
  }
  // Answers late by `delay_ms` (from the round that asks for every entry
  // on, or all of them), and `spacing_us` apart.
  void AnswerLate(int delay_ms, bool only_second_round, int spacing_us = 0) {
    delay_ms_ = delay_ms;
    late_only_second_round_ = only_second_round;
    spacing_us_ = spacing_us;
  }
  // The answer for `entry` replaced by `bytes`.
  void Garble(int entry, std::string bytes) { garbled_[entry] = std::move(bytes); }
  // The name it answers XTVERSION with; none: it ignores the query.
  void Identify(std::string name) { name_ = std::move(name); }
  void SetEntry(int entry, int rgb) { palette_[entry] = rgb; }
  int Entry(int entry) const { return palette_[entry]; }
  int Default(int entry) const { return defaults_[entry]; }
  const std::string& received() const { return received_; }

  // What the terminal answers, each piece with the time it is due.
  struct Piece {
    int64_t due_ms;
    std::string bytes;
  };

  // Takes what the program wrote at `now_ms`; the answers are queued.
  void Take(const char* data, size_t size, int64_t now_ms) {
    const std::string answers = Answer(data, size);
    if (answers.empty()) return;
    const bool late = delay_ms_ > 0 && (!late_only_second_round_ || second_round_);
    if (!late) {
      queued_.push_back({now_ms, answers});
      return;
    }
    // One piece an answer, each ended by BEL or a status report's `n`.
    int64_t due_us = now_ms * 1000 + int64_t{delay_ms_} * 1000;
    for (size_t begin = 0, end; begin < answers.size(); begin = end + 1) {
      end = answers.find_first_of("\an", begin);
      if (end == std::string::npos) end = answers.size() - 1;
      queued_.push_back({due_us / 1000, answers.substr(begin, end + 1 - begin)});
      due_us += spacing_us_;
    }
  }
  // The answers due by `now_ms`, taken from the queue.
  std::string Due(int64_t now_ms) {
    std::string due;
    while (!queued_.empty() && queued_.front().due_ms <= now_ms) {
      due += queued_.front().bytes;
      queued_.erase(queued_.begin());
    }
    return due;
  }
  bool Quiet() const { return queued_.empty(); }

  // Takes what the program wrote; returns what the terminal answers.
  std::string Answer(const char* data, size_t size) {
    received_.append(data, size);
    std::string answers;
    while (scanned_ < received_.size()) {
      const size_t esc = received_.find('\033', scanned_);
      if (esc == std::string::npos || esc + 1 >= received_.size()) break;
      if (received_.compare(esc, 4, "\033[5n") == 0) {
        if (style_ != Style::kSilent) answers += "\033[0n";
        scanned_ = esc + 4;
      } else if (received_.compare(esc, 5, "\033[>0q") == 0) {
        if (!name_.empty()) answers += "\033P>|" + name_ + "\033\\";
        scanned_ = esc + 5;
      } else if (received_[esc + 1] == ']') {
        const size_t end = received_.find('\a', esc);
        if (end == std::string::npos) break;
        Osc(received_.substr(esc + 2, end - esc - 2), answers);
        scanned_ = end + 1;
      } else if (esc + 4 > received_.size()) {
        break;
      } else {
        scanned_ = esc + 1;
      }
    }
    if (!answers.empty() && !answered_) {
      answered_ = true;
      answers = before_ + answers + after_;
    }
    return answers;
  }

 private:
  void Osc(const std::string& text, std::string& answers) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t semi; (semi = text.find(';', start)) != std::string::npos; start = semi + 1) {
      fields.push_back(text.substr(start, semi - start));
    }
    fields.push_back(text.substr(start));
    if (fields[0] == "104") {
      if (fields.size() == 1) {
        for (int i = 0; i < 256; ++i) palette_[i] = defaults_[i];
      } else {
        for (size_t k = 1; k < fields.size(); ++k)
          palette_[atoi(fields[k].c_str())] = defaults_[atoi(fields[k].c_str())];
      }
      return;
    }
    if (fields[0] != "4") return;
    for (size_t k = 1; k + 1 < fields.size(); k += 2) {
      const int entry = atoi(fields[k].c_str());
      unsigned r, g, b;
      if (fields[k + 1] == "?") {
        Query(entry, answers);
      } else if (sscanf(fields[k + 1].c_str(), "rgb:%x/%x/%x", &r, &g, &b) == 3) {
        // 2 or 4 digits a component: keep the top 8 bits.
        const int shift = fields[k + 1].size() > 12 ? 8 : 0;
        palette_[entry] = static_cast<int>(((r >> shift) << 16) | ((g >> shift) << 8) | (b >> shift));
      }
    }
  }

  void Query(int entry, std::string& answers) {
    if (entry != 1) second_round_ = true;
    const int rgb = palette_[entry];
    if (style_ == Style::kSilent || style_ == Style::kStatusOnly) return;
    if (style_ == Style::kTmux && (entry >= 8 || rgb == kUnset)) return;
    char answer[64];
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (style_ == Style::kTmux) {
      snprintf(answer, sizeof answer, "\033]4;rgb:%02x%02x/%02x%02x/%02x%02x\a", r, r, g, g, b, b);
    } else {
      snprintf(answer, sizeof answer, "\033]4;%d;rgb:%02x%02x/%02x%02x/%02x%02x\a", entry, r, r, g, g, b, b);
    }
    const auto garbled = garbled_.find(entry);
    answers += garbled == garbled_.end() ? answer : garbled->second;
  }

  Style style_;
  int defaults_[256];
  int palette_[256];
  std::string received_;
  size_t scanned_ = 0;
  bool answered_ = false;
  std::string before_, after_;
  int delay_ms_ = 0, spacing_us_ = 0;
  bool late_only_second_round_ = false, second_round_ = false;
  std::map<int, std::string> garbled_;
  std::vector<Piece> queued_;
  std::string name_;
};

struct PtyRun {
  int status = -1;
  std::string err;
  int64_t intro_ms = -1;  // from the start until the intro text appeared
  termios modes_before, modes_after;
};

// Runs the program on a 160x50 pseudo-terminal with `terminal` on the other
// side. Each time the text `keys[i].first` appears (after the one before
// it) and the terminal has no answer left to send, `keys[i].second` is
// typed. `signal` is sent `signal_after_ms` after the start.
PtyRun RunOnFakeTerminal(FakeTerminal& terminal, const std::vector<std::string>& args, const std::string& env,
                         const std::vector<std::pair<std::string, std::string>>& keys, int signal_after_ms = -1,
                         int signal = SIGINT) {
  PtyRun run;
  test_support::TempFolder folder;
  const std::string err_path = folder.Path("err");
  std::vector<std::string> environment;
  if (!env.empty()) environment.push_back(env);
  int master = -1;
  const pid_t pid = test_support::StartOnPty(args, environment, 160, 50, err_path, master, &run.modes_before);
  if (pid < 0) return run;
  const int64_t start_ms = NowMs();
  size_t next_key = 0, seen_up_to = 0;
  bool signalled = false;
  for (;;) {
    if (NowMs() - start_ms > 30000) {
      kill(pid, SIGKILL);
      break;
    }
    if (!signalled && signal_after_ms >= 0 && NowMs() - start_ms >= signal_after_ms) {
      kill(pid, signal);
      signalled = true;
    }
    const std::string due = terminal.Due(NowMs());
    if (!due.empty()) (void)!write(master, due.data(), due.size());
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 1) > 0) {
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the program has gone: EIO
      terminal.Take(buffer, static_cast<size_t>(n), NowMs());
    }
    const std::string& out = terminal.received();
    if (run.intro_ms < 0 && out.find("Hit any key") != std::string::npos) run.intro_ms = NowMs() - start_ms;
    if (next_key < keys.size() && terminal.Quiet()) {
      const size_t at = out.find(keys[next_key].first, seen_up_to);
      if (at != std::string::npos) {
        seen_up_to = at + keys[next_key].first.size();
        (void)!write(master, keys[next_key].second.data(), keys[next_key].second.size());
        ++next_key;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  tcgetattr(master, &run.modes_after);
  close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = ReadFile(err_path);
  return run;
}

// The graphics part of what the program sent: from the alternate screen to
// the main screen.
std::string GraphicsPart(const std::string& out) {
  const size_t begin = out.find("\033[?1049h");
  const size_t end = out.rfind("\033[?1049l");
  if (begin == std::string::npos || end == std::string::npos || end < begin) return "";
  return out.substr(begin, end - begin);
}

// The kinds of colour the SGR codes in `text` give: 2 for 24-bit colours,
// 5 for indices (the cube's or, in palette mode, the DAC's).
std::set<int> ColourKinds(const std::string& text) {
  std::set<int> kinds;
  for (size_t at = text.find("\033["); at != std::string::npos; at = text.find("\033[", at + 2)) {
    const size_t end = text.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || text[end] != 'm') continue;
    std::vector<int> codes;
    for (size_t k = at + 2; k < end; k = text.find(';', k) + 1) {
      codes.push_back(atoi(text.c_str() + k));
      if (text.find(';', k) >= end) break;
    }
    for (size_t k = 0; k + 1 < codes.size(); ++k) {
      if (codes[k] != 38 && codes[k] != 48) continue;
      kinds.insert(codes[k + 1]);
      k += codes[k + 1] == 2 ? 4 : 2;
    }
  }
  return kinds;
}

// Sets of palette entries (OSC 4 with a colour, not a query) in `text`.
int EntriesSet(const std::string& text) {
  int entries = 0;
  for (size_t at = text.find("\033]4;"); at != std::string::npos; at = text.find("\033]4;", at + 1)) {
    const std::string osc = text.substr(at, text.find('\a', at) - at);
    for (size_t rgb = osc.find(";rgb:"); rgb != std::string::npos; rgb = osc.find(";rgb:", rgb + 1)) ++entries;
  }
  return entries;
}

// The five keys of the demonstration: the intro, the end of the cycling,
// after the fade-in, after the fade-out, the exit.
const std::vector<std::pair<std::string, std::string>> kKeys = {
    {"Hit any key to continue", "a"}, {"\033[?1049h", "bcd"}, {"Hit any key to exit", "e"}};

// The demonstration, keys from the terminal, at full speed; `x` before the
// first answer and `y` after it are keys too: the intro's and the cycling's.
TEST(TerminalPaletteTest, AnXtermGetsThePaletteAsTheDacAndItsOwnBack) {
  FakeTerminal terminal(FakeTerminal::Style::kXterm);
  terminal.SetEntry(1, 0xCD0000);  // as if set by the user
  terminal.TypeAroundFirstAnswer("x", "y");
  const PtyRun run = RunOnFakeTerminal(terminal, {"--display=terminal", "--speed=max"}, "COLORTERM=truecolor",
                                       {{"\033[?1049h", "cd"}, {"Hit any key to exit", "w"}});
  EXPECT_EQ(run.status, 'w') << "keys typed around the answers were lost: " << run.err;
  EXPECT_EQ(run.err, "");
  const std::string graphics = GraphicsPart(terminal.received());
  ASSERT_FALSE(graphics.empty());
  EXPECT_EQ(ColourKinds(graphics), std::set<int>{5}) << "24-bit colours in palette mode";
  EXPECT_GE(EntriesSet(graphics), 256);
  // Given back: every entry as before, the one the user set included.
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(terminal.Entry(i), i == 1 ? 0xCD0000 : terminal.Default(i)) << "entry " << i;
  }
  // Before the closing text, and once more on the way out.
  const std::string& out = terminal.received();
  EXPECT_LT(out.rfind("\033]104\a"), out.find("This concludes"));
  EXPECT_EQ(run.modes_after.c_lflag, run.modes_before.c_lflag);
}

TEST(TerminalPaletteTest, TmuxAnswersWithoutIndexAndGetsItsUserSetEntriesBack) {
  FakeTerminal terminal(FakeTerminal::Style::kTmux);
  terminal.SetEntry(3, 0x010203);
  const PtyRun run = RunOnFakeTerminal(terminal, {"--display=terminal", "--speed=max"}, "", kKeys);
  EXPECT_EQ(run.status, 'e') << run.err;
  EXPECT_GE(EntriesSet(GraphicsPart(terminal.received())), 256);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(terminal.Entry(i), i == 3 ? 0x010203 : FakeTerminal::kUnset) << "entry " << i;
  }
}

TEST(TerminalPaletteTest, KeysFromAScriptTheAnswersReadFromTheTerminalAlone) {
  // No key is read from the terminal: it is opened for the answers, put
  // out of canonical mode for them and back.
  FakeTerminal terminal(FakeTerminal::Style::kXterm);
  const PtyRun run =
      RunOnFakeTerminal(terminal, {"--display=terminal", "--speed=max", "--keys=a,b@400,c@500,d@600,e@700"}, "", {});
  EXPECT_EQ(run.status, 'e') << run.err;
  EXPECT_GE(EntriesSet(GraphicsPart(terminal.received())), 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(terminal.Entry(i), terminal.Default(i)) << "entry " << i;
  EXPECT_TRUE(run.modes_before.c_lflag & ICANON);
  EXPECT_EQ(run.modes_after.c_lflag, run.modes_before.c_lflag);
}

TEST(TerminalPaletteTest, WithoutTheAnswerTodaysColoursAfterOneShortWait) {
  const struct {
    FakeTerminal::Style style;
    const char* environment;
    int colour_kind;  // 24-bit (2) where COLORTERM says so, else the cube (5)
  } cases[] = {
      {FakeTerminal::Style::kSilent, "COLORTERM=truecolor", 2},
      {FakeTerminal::Style::kStatusOnly, "COLORTERM=truecolor", 2},
      {FakeTerminal::Style::kStatusOnly, "", 5},
  };
  for (const auto& c : cases) {
    const bool silent = c.style == FakeTerminal::Style::kSilent;
    SCOPED_TRACE(std::string(silent ? "silent, " : "status reports only, ") + c.environment);
    FakeTerminal terminal(c.style);
    const PtyRun run = RunOnFakeTerminal(terminal, {"--display=terminal", "--speed=max"}, c.environment, kKeys);
    EXPECT_EQ(run.status, 'e') << run.err;
    EXPECT_EQ(run.err, "");
    const std::string graphics = GraphicsPart(terminal.received());
    EXPECT_EQ(ColourKinds(graphics), std::set<int>{c.colour_kind});
    EXPECT_EQ(EntriesSet(graphics), 0);
    // The probe's one entry is put back at once; nothing else is touched.
    EXPECT_EQ(EntriesSet(terminal.received()), 1);
    EXPECT_NE(terminal.received().find("\033]104;1\a"), std::string::npos);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(terminal.Entry(i), terminal.Default(i)) << "entry " << i;
    // A bound, not a speed: the answer wait is 300 ms, and only the silent
    // terminal costs all of it.
    EXPECT_LT(run.intro_ms, 5000);
    if (silent) EXPECT_GE(run.intro_ms, 300);
  }
}

TEST(TerminalPaletteTest, ChosenModes) {
  {
    SCOPED_TRACE("palette, the terminal silent: run all the same, and say so");
    FakeTerminal terminal(FakeTerminal::Style::kSilent);
    const PtyRun run = RunOnFakeTerminal(terminal, {"--display=terminal", "--speed=max", "--terminal-colours=palette"},
                                         "COLORTERM=truecolor", kKeys);
    EXPECT_EQ(run.status, 'e');
    EXPECT_GE(EntriesSet(GraphicsPart(terminal.received())), 256);
    EXPECT_NE(run.err.find("did not answer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(terminal.received().find("Hit any key to exit ...\r\n"), std::string::npos)
        << "the notice on the line of the prompt";
    for (int i = 0; i < 256; ++i) ASSERT_EQ(terminal.Entry(i), terminal.Default(i)) << "entry " << i;
  }
  for (const char* mode : {"truecolor", "256"}) {
    SCOPED_TRACE(mode);
    FakeTerminal terminal(FakeTerminal::Style::kXterm);
    const PtyRun run = RunOnFakeTerminal(
        terminal, {"--display=terminal", "--speed=max", std::string("--terminal-colours=") + mode}, "", kKeys);
    EXPECT_EQ(run.status, 'e');
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(terminal.received().find("\033]"), std::string::npos) << "a palette query or set";
    EXPECT_EQ(ColourKinds(terminal.received()), std::set<int>{mode == std::string("256") ? 5 : 2});
  }
}

// xterm repaints every cell whose palette entry changed: there `auto` takes
// the cube, 24-bit colours or not, and leaves the palette as it was; asked
// for, the palette is still the DAC. Another terminal that answers gets the
// palette.
TEST(TerminalPaletteTest, AutoTakesTheCubeWhereTheTerminalRepaintsEveryCellOfAnEntry) {
  const struct {
    const char* name;
    const char* option;
    bool palette;
  } cases[] = {
      {"XTerm(379)", "--terminal-colours=auto", false},
      {"XTerm(379)", "--terminal-colours=palette", true},
      {"tmux 3.3a", "--terminal-colours=auto", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.option);
    FakeTerminal terminal(FakeTerminal::Style::kXterm);
    terminal.Identify(c.name);
    const PtyRun run =
        RunOnFakeTerminal(terminal, {"--display=terminal", "--speed=max", c.option}, "COLORTERM=truecolor", kKeys);
    EXPECT_EQ(run.status, 'e') << run.err;
    EXPECT_EQ(run.err, "");
    const std::string graphics = GraphicsPart(terminal.received());
    EXPECT_EQ(ColourKinds(graphics), std::set<int>{5});
    if (c.palette) {
      EXPECT_GE(EntriesSet(graphics), 256);
    } else {
      EXPECT_EQ(EntriesSet(graphics), 0);
    }
    for (int i = 0; i < 256; ++i) ASSERT_EQ(terminal.Entry(i), terminal.Default(i)) << "entry " << i;
  }
}

// A signal within the wait, against a silent terminal: one that ends the
// program, or a crash, the keys from the terminal or from a script (the
// terminal then opened for the answers alone). The probe's entry and the
// terminal's modes are given back either way.
TEST(TerminalPaletteTest, ASignalDuringTheWaitPutsTheProbeBack) {
  const struct {
    int signal;
    const char* keys;
  } cases[] = {
      {SIGINT, nullptr}, {SIGSEGV, nullptr}, {SIGABRT, nullptr}, {SIGSEGV, "--keys=a"}, {SIGTERM, "--keys=a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.keys ? ", keys from a script" : ""));
    FakeTerminal terminal(FakeTerminal::Style::kSilent);
    std::vector<std::string> args = {"--display=terminal", "--speed=max"};
    if (c.keys) args.push_back(c.keys);
    const PtyRun run = RunOnFakeTerminal(terminal, args, "", {}, 100, c.signal);
    EXPECT_EQ(run.status, 128 + c.signal);
    EXPECT_EQ(terminal.received().find("Hit any key"), std::string::npos) << "the signal came too late to test this";
    EXPECT_EQ(terminal.Entry(1), terminal.Default(1)) << "the probe's colour left in entry 1";
    EXPECT_EQ(run.modes_after.c_lflag, run.modes_before.c_lflag);
  }
}

// Answers that come after the wait, slowly, or broken (not colours, with
// controls and ESC inside, cancelled by SUB or CAN, endless, cut short):
// none is ever a key
// (the keys typed are the only ones, so the status is the last of them),
// and every colour the terminal reported, whenever, is given back; an entry
// whose answer was broken goes back to the terminal's default.
TEST(TerminalPaletteTest, LateSlowAndBrokenAnswersAreNeverKeys) {
  const std::string long_garbage = "\033]4;9;rgb:" + std::string(2000, 'f') + "\a";
  const struct {
    const char* name;
    int delay_ms;
    bool only_second_round;
    int spacing_us;
    bool broken;
    bool palette_mode;
  } cases[] = {
      {"every answer 350 ms late", 350, false, 0, false, false},
      {"every answer 1 s late", 1000, false, 0, false, false},
      {"the second round 350 ms late", 350, true, 0, false, true},
      {"3 ms an answer", 1, false, 3000, false, true},
      {"1.5 ms an answer", 1, false, 1500, false, true},
      {"broken answers", 0, false, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(FakeTerminal::Style::kXterm);
    terminal.Identify("tmux 3.3a");  // its version report late or slow as well
    for (int entry : {1, 100, 200}) terminal.SetEntry(entry, 0xCD0000 + entry);
    if (c.delay_ms) terminal.AnswerLate(c.delay_ms, c.only_second_round, c.spacing_us);
    if (c.broken) {
      terminal.Garble(5, "\033]4;5;rgb:zz/00/00\a");
      terminal.Garble(6, "\033]4;6;rgb:12345/0/0\a");
      terminal.Garble(7, "\033]4;7;rgbi:1/0.5/0\a");
      terminal.Garble(8, std::string("\033]4;8;rgb:1\0\x03\r2/\0333/4\a", 21));
      terminal.Garble(9, long_garbage);
      terminal.Garble(10, "\033]4;10;rgb:12");
      terminal.Garble(11, "\033[0");
      // Cancelled by SUB or CAN: the rest is still the answer's.
      terminal.Garble(12, "\033]4;12;r\x1agb:ffff/ffff/ffff\a");
      terminal.Garble(13, "\033]4;13;rgb:ff\030ff/ffff/ffff\033\\");
      terminal.Garble(14, "\033]4;14;\x18\x1argb:1/2/3\a");
    }
    const PtyRun run = RunOnFakeTerminal(terminal, {"--display=terminal", "--speed=max"}, "COLORTERM=truecolor", kKeys);
    EXPECT_EQ(run.status, 'e') << "an answer was read as a key: " << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(EntriesSet(GraphicsPart(terminal.received())) >= 256, c.palette_mode);
    for (int i = 0; i < 256; ++i) {
      const bool user_set = i == 1 || i == 100 || i == 200;
      ASSERT_EQ(terminal.Entry(i), user_set ? 0xCD0000 + i : terminal.Default(i)) << "entry " << i;
    }
  }
}

}  // namespace
