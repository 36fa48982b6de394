// The parser of a terminal's answers and the palette query built on
// it, over tables of what terminals send: each answer form, keys typed
// around answers, answers cut short, broken or for another entry.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/terminal/answer_parser.h"
#include "platform/host/terminal/palette_query.h"

using namespace host;

namespace {

struct Parsed {
  std::vector<TerminalAnswer> answers;
  std::string keys;
  int dropped = 0;
};

Parsed Parse(const std::string& bytes) {
  TerminalAnswerParser parser;
  Parsed parsed;
  for (char c : bytes) {
    TerminalAnswer answer;
    if (parser.Feed(static_cast<uint8_t>(c), answer, parsed.keys)) parsed.answers.push_back(answer);
  }
  parsed.dropped = parser.Finish(parsed.keys);
  EXPECT_FALSE(parser.Pending());
  return parsed;
}

// One answer in the compact form of the table below: "s" for a status
// report, "c INDEX R G B SPEC" for a colour, "v NAME" for a version.
std::string Describe(const TerminalAnswer& a) {
  if (a.kind == TerminalAnswer::Kind::kStatus) return "s";
  if (a.kind == TerminalAnswer::Kind::kVersion) return std::string("v ") + a.name;
  return "c " + std::to_string(a.index) + " " + std::to_string(a.rgb[0]) + " " + std::to_string(a.rgb[1]) + " " +
         std::to_string(a.rgb[2]) + " " + a.spec;
}

TEST(TerminalAnswerParserTest, AnswersAreTakenOutAndEverythingElseStaysKeys) {
  const struct {
    const char* bytes;
    std::vector<std::string> answers;
    const char* keys;
  } cases[] = {
      // The forms terminals answer in: xterm (BEL or ST as asked), tmux 3.3
      // (no index), 1 to 4 hex digits a component.
      {"\033]4;1;rgb:1212/3434/5656\a", {"c 1 18 52 86 rgb:1212/3434/5656"}, ""},
      {"\033]4;200;rgb:ffff/0000/d7d7\033\\", {"c 200 255 0 215 rgb:ffff/0000/d7d7"}, ""},
      {"\033]4;rgb:12/34/56\a", {"c -1 18 52 86 rgb:12/34/56"}, ""},
      {"\033]4;7;rgb:f/8/0\a", {"c 7 255 136 0 rgb:f/8/0"}, ""},
      {"\033]4;7;rgb:fff/800/000\a", {"c 7 255 128 0 rgb:fff/800/000"}, ""},
      {"\033]4;0;rgb:0000/0000/0000\a", {"c 0 0 0 0 rgb:0000/0000/0000"}, ""},
      {"\033[0n", {"s"}, ""},
      {"\033]4;1;rgb:cdcd/0000/0000\a\033[0n\033]4;rgb:12/34/56\a\033[0n",
       {"c 1 205 0 0 rgb:cdcd/0000/0000", "s", "c -1 18 52 86 rgb:12/34/56", "s"},
       ""},
      // Keys before, between and after answers stay keys, in order.
      {"ab\033]4;1;rgb:12/34/56\acd\033[0ne", {"c 1 18 52 86 rgb:12/34/56", "s"}, "abcde"},
      {"\033[A\033[0n\033[1;5C", {"s"}, "\033[A\033[1;5C"},
      {"\033\033[0n", {"s"}, "\033"},  // the Esc key right before a report
      {"\033[2~\033[15~", {}, "\033[2~\033[15~"},
      // The version report (XTVERSION), up to 64 characters of name.
      {"\033P>|XTerm(379)\033\\\033[0n", {"v XTerm(379)", "s"}, ""},
      {"a\033P>|\033\\b", {"v "}, "ab"},
      {"\033P>|tmux 3.3a\033\\", {"v tmux 3.3a"}, ""},
      {"\033P>|0123456789012345678901234567890123456789012345678901234567890123\033\\",
       {"v 0123456789012345678901234567890123456789012345678901234567890123"},
       ""},
      {"\033Pq#0\033\\", {}, "\033Pq#0\033\\"},
      {"\033P>|XTerm\a", {}, "\033P>|XTerm\a"},
      {"\033P", {}, "\033P"},  // Alt+Shift+P
      // Not answers: their bytes are keys, and an answer right after one
      // broken off is still found.
      {"\033]4;1;rgb:12/34\033]4;1;rgb:12/34/56\a", {"c 1 18 52 86 rgb:12/34/56"}, "\033]4;1;rgb:12/34"},
      {"\033]4;1;rgb:12345/0/0\a", {}, "\033]4;1;rgb:12345/0/0\a"},
      {"\033]4;1234;rgb:1/2/3\a", {}, "\033]4;1234;rgb:1/2/3\a"},
      {"\033]4;1;#123456\a", {}, "\033]4;1;#123456\a"},
      {"\033]10;rgb:1/2/3\a", {}, "\033]10;rgb:1/2/3\a"},
      {"\033]4;1;rgb:1/2/3\033x", {}, "\033]4;1;rgb:1/2/3\033x"},
      {"\033[1234n", {}, "\033[1234n"},
      {"\033[n", {}, "\033[n"},
      // Cut short by the end of the wait: a begun colour report came from
      // the terminal and is dropped; shorter beginnings may be keys.
      {"x\033]4;1;rgb:12", {}, "x"},
      {"\033]4;", {}, ""},
      {"\033P>|XTer", {}, ""},
      {"\033]4", {}, "\033]4"},
      {"\033", {}, "\033"},
      {"\033[", {}, "\033["},
      {"\033[0", {}, "\033[0"},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.bytes);
    std::vector<std::string> answers;
    size_t answer_bytes = 0;
    for (const TerminalAnswer& a : parsed.answers) {
      answers.push_back(Describe(a));
      answer_bytes += a.size;
    }
    EXPECT_EQ(answers, c.answers) << testing::PrintToString(c.bytes);
    EXPECT_EQ(parsed.keys, c.keys) << testing::PrintToString(c.bytes);
    // Every byte is a key, part of an answer, or dropped at the end.
    EXPECT_EQ(parsed.keys.size() + answer_bytes + static_cast<size_t>(parsed.dropped), strlen(c.bytes))
        << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalAnswerParserTest, EveryByteOutsideAnEscapeIsAKey) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    if (b != 27) bytes += static_cast<char>(b);
  }
  const Parsed parsed = Parse(bytes);
  EXPECT_TRUE(parsed.answers.empty());
  EXPECT_EQ(parsed.keys, bytes);
}

// What a terminal answers to a round: for each query the query sent
// (`ESC ] 4 ; N ; ?` then `ESC [ 5 n`), the colour `answer(N)` gives, if
// any, then a status report.
std::string Answer(const std::string& round, const std::function<std::string(int)>& answer) {
  std::string out;
  for (size_t at = round.find("\033]4;"); at != std::string::npos; at = round.find("\033]4;", at + 1)) {
    const int entry = atoi(round.c_str() + at + 4);
    const size_t end = round.find('\a', at);
    if (round.compare(end - 1, 1, "?") != 0) continue;  // a set, not a query
    out += answer(entry);
    out += "\033[0n";
  }
  return out;
}

void Feed(PaletteQuery& query, const std::string& bytes) {
  TerminalAnswerParser parser;
  std::string keys;
  for (char c : bytes) {
    TerminalAnswer answer;
    if (parser.Feed(static_cast<uint8_t>(c), answer, keys)) query.Take(answer);
  }
  EXPECT_EQ(keys, "");
}

std::string Colour(int entry, const char* spec, bool with_index = true) {
  return std::string("\033]4;") + (with_index ? std::to_string(entry) + ";" : "") + spec + "\a";
}

TEST(PaletteConversationTest, AnXtermLikeTerminalIsGivenBackWhatItReported) {
  PaletteQuery query;
  const std::string first = query.NextRound();
  EXPECT_EQ(first, "\033[>0q\033]4;1;?\a\033[5n\033]4;1;rgb:12/34/56\a\033]4;1;?\a\033[5n");
  bool probe_set = false;
  // Who it is, first, as xterm answers XTVERSION.
  Feed(query, "\033P>|XTerm(379)\033\\");
  EXPECT_STREQ(query.terminal(), "XTerm(379)");
  EXPECT_FALSE(query.RoundDone()) << "the version closed a request's slot";
  Feed(query, Answer(first, [&](int entry) {
         // Before the set its own red; after it, what was set.
         const std::string answer = Colour(entry, probe_set ? "rgb:1212/3434/5656" : "rgb:cdcd/0000/0000");
         probe_set = true;
         return answer;
       }));
  ASSERT_TRUE(query.RoundDone());
  EXPECT_TRUE(query.answered());
  const std::string second = query.NextRound();
  Feed(query, Answer(second, [](int entry) {
         return entry == 0 ? Colour(0, "rgb:0000/0000/0000") : Colour(entry, "rgb:ffff/ffff/ffff");
       }));
  EXPECT_TRUE(query.RoundDone());
  EXPECT_EQ(query.NextRound(), "");
  const std::string restore = query.Restore();
  EXPECT_EQ(restore.find("\033]104\a\033]4;0;rgb:0000/0000/0000;1;rgb:cdcd/0000/0000;2;rgb:ffff/ffff/ffff;"), 0u)
      << restore;
  EXPECT_NE(restore.find(";255;rgb:ffff/ffff/ffff\a"), std::string::npos);
  EXPECT_EQ(restore.find('\a', 6), restore.size() - 1) << "one OSC 4 for every entry";
  EXPECT_EQ(query.UndoProbe(), "\033]104;1\a\033]4;1;rgb:cdcd/0000/0000\a");
}

TEST(PaletteConversationTest, AnswersWithoutAnIndexBelongToTheirQuery) {
  // tmux 3.3: only entries 0 to 7, only once set, and no index; here the
  // user had set entry 3.
  PaletteQuery query;
  int answers = 0;
  Feed(query, Answer(query.NextRound(),
                     [&](int) { return ++answers == 2 ? Colour(1, "rgb:12/34/56", false) : std::string(); }));
  EXPECT_TRUE(query.answered());
  Feed(query, Answer(query.NextRound(),
                     [](int entry) { return entry == 3 ? Colour(3, "rgb:0101/0202/0303", false) : std::string(); }));
  EXPECT_EQ(query.Restore(), "\033]104\a\033]4;3;rgb:0101/0202/0303\a");
  EXPECT_EQ(query.UndoProbe(), "\033]104;1\a");
}

TEST(PaletteConversationTest, NoPaletteModeWithoutTheProbeReadBack) {
  const struct {
    const char* what;
    std::function<std::string(int)> probe_answer;  // to the query after the set
  } cases[] = {
      {"no colour answers at all", [](int) { return std::string(); }},
      {"an answer for another entry", [](int) { return Colour(5, "rgb:12/34/56"); }},
      {"a colour other than the one set", [](int) { return Colour(1, "rgb:1212/3434/5757"); }},
  };
  for (const auto& c : cases) {
    PaletteQuery query;
    int queries = 0;
    Feed(query,
         Answer(query.NextRound(), [&](int entry) { return ++queries == 2 ? c.probe_answer(entry) : std::string(); }));
    EXPECT_TRUE(query.RoundDone()) << c.what;
    EXPECT_FALSE(query.answered()) << c.what;
    EXPECT_EQ(query.NextRound(), "") << c.what;
    EXPECT_EQ(query.Restore(), "\033]104\a") << c.what;
  }
}

TEST(PaletteConversationTest, ARoundWithoutItsReportsIsNotDone) {
  PaletteQuery query;
  query.NextRound();
  // The probe read back, but one status report never came.
  Feed(query, "\033[0n" + Colour(1, "rgb:12/34/56"));
  EXPECT_FALSE(query.RoundDone());
  // A second answer in the same slot, or one after the last report, changes nothing.
  Feed(query, Colour(1, "rgb:00/00/00") + "\033[0n" + Colour(1, "rgb:00/00/00"));
  EXPECT_TRUE(query.RoundDone());
  EXPECT_TRUE(query.answered());
}

}  // namespace
