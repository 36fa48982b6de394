// The keys from every source, over tables of inputs: the terminal key
// decoder, the window's key events, and the key-script parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/key_script_parser.h"
#include "platform/host/terminal/key_decoder.h"
#include "tests/support/process.h"
#ifdef PALETTE_DEMO_HAVE_SDL
#include "platform/host/display/window_keys.h"
#endif

using namespace host;
using namespace common;

namespace {

// The Pause key in a list of codes: it has none of its own, so a value no
// code can have.
constexpr int kPause = 1000;

// A key's codes, appended.
void Append(const pc::DosKey& key, std::vector<int>& codes) {
  if (pc::IsPauseKey(key)) codes.push_back(kPause);
  for (int i = 0; i < key.count; ++i) codes.push_back(key.codes[i]);
}

// Feeds `bytes`, then lets the escape wait run out; returns the DOS codes.
std::vector<int> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  pc::DosKey keys[KeyDecoder::kMaxOut];
  std::vector<int> codes;
  auto take = [&](int count) {
    for (int k = 0; k < count; ++k) Append(keys[k], codes);
  };
  for (char c : bytes) take(decoder.Feed(static_cast<uint8_t>(c), keys));
  take(decoder.Timeout(keys));
  EXPECT_FALSE(decoder.Pending());
  return codes;
}

TEST(KeyDecoderTest, EverySingleByteOtherThanEscIsItsOwnCode) {
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 27) continue;
    const int expected = byte == 127 ? 8 : byte;  // DEL is the Backspace key
    EXPECT_EQ(Decode(std::string(1, static_cast<char>(byte))), std::vector<int>{expected}) << byte;
  }
}

TEST(KeyDecoderTest, EscapeSequencesBecomeScanCodes) {
  const struct {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\033", {27}},  // a lone Esc, told apart by the wait
      {"\033\033", {27, 27}},
      {"\033[A", {0, 72}},
      {"\033[B", {0, 80}},
      {"\033[C", {0, 77}},
      {"\033[D", {0, 75}},
      {"\033OA", {0, 72}},
      {"\033[H", {0, 71}},
      {"\033[F", {0, 79}},
      {"\033OP", {0, 59}},
      {"\033OS", {0, 62}},
      {"\033[[A", {0, 59}},
      {"\033[[E", {0, 63}},
      {"\033[15~", {0, 63}},
      {"\033[17~", {0, 64}},
      {"\033[21~", {0, 68}},
      {"\033[23~", {0, 133}},
      {"\033[24~", {0, 134}},
      {"\033[2~", {0, 82}},
      {"\033[3~", {0, 83}},
      {"\033[5~", {0, 73}},
      {"\033[6~", {0, 81}},
      {"\033[1;5C", {0, 77}},  // modifiers are dropped
      {"\033[Z", {0, 15}},
      {"\033[99~", {}},                // well formed but no key: dropped
      {"\033[200~x\033[201~", {'x'}},  // bracketed paste markers: only the text
      {"\033x", {27, 'x'}},            // Esc, then a key
      {"\033[", {27, '['}},            // cut short by the wait
      {"\033O", {27, 'O'}},
      {"\033[\r", {27, '[', 13}},  // a control byte breaks Alt+[ off
      {"\033[1\r", {}},            // but no key has one inside: the terminal's, dropped
      {"\033[1\033[A", {0, 72}},   // an ESC begins afresh
      {"a\033[Ab", {'a', 0, 72, 'b'}},
      {"\033[" + std::string(100, '1') + "~z", {'z'}},  // overlong: dropped, no overflow
      {"\033[57362u", {kPause}},                        // terminals that report every key
      {"\033[57363u", {}},                              // other CSI u keys mean nothing here
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.codes) << c.bytes.substr(1, 40);
}

// What the terminal sends of its own is never a key, whenever it comes and
// however it is broken: the palette query's answers and status reports,
// late, garbled or endless, between keys.
TEST(KeyDecoderTest, TheTerminalsAnswersAreNeverKeys) {
  const std::string endless = "\033]4;1;rgb:" + std::string(1 << 20, '1') + "\a";
  const struct {
    std::string bytes;
    std::vector<int> codes;
    std::string answer;  // the short OSC kept for TakeAnswer
  } cases[] = {
      {"\033]4;1;rgb:1212/3434/5656\a", {}, "\033]4;1;rgb:1212/3434/5656\a"},
      {"\033]4;200;rgb:ff/00/d7\033\\", {}, "\033]4;200;rgb:ff/00/d7\033\\"},
      {"a\033]4;rgb:12/34/56\ab\033[0nc", {'a', 'b', 'c'}, "\033]4;rgb:12/34/56\a"},
      {"\033[0n\033[3n", {}, ""},
      {"\033P>|XTerm(379)\033\\x", {'x'}, "\033P>|XTerm(379)\033\\"},
      // Garbled: not colours, or with controls inside, or endless.
      {"\033]4;1;rgb:zz/00/00\a", {}, "\033]4;1;rgb:zz/00/00\a"},
      {"\033]4;1;rgb:12345/0/0\a", {}, "\033]4;1;rgb:12345/0/0\a"},
      {"\033]4;1;rgbi:1/0.5/0\a", {}, "\033]4;1;rgbi:1/0.5/0\a"},
      {std::string("\033]4;1;rg\0b:1/2/3\a", 17), {}, std::string("\033]4;1;rg\0b:1/2/3\a", 17)},
      {"\033]4;1;rgb:\r\x03\t1/2/3\a", {}, "\033]4;1;rgb:\r\x03\t1/2/3\a"},
      {"\033[0\0n", {}, ""},
      {endless + "x", {'x'}, ""},
      // Cut short: the wait ends it, and the next key is a key again.
      {"\033]4;1;rgb:12/34", {}, ""},
      {"\033]", {}, ""},
      {"\033[12", {}, ""},
      // CAN and SUB cancel one, but the rest of it up to its BEL or ST is
      // still the terminal's, or up to 4 KB from its ESC: then keys again.
      // Outside one they are keys (Ctrl+X, Ctrl+Z).
      {"\033]4;1;rgb:12\x18x", {}, ""},
      {"\033]4;1;r\x1agb:ffff/ffff/ffff\ax", {'x'}, ""},
      {"\033]4;1;rgb:ff\030ff/ffff/ffff\033\\x", {'x'}, ""},
      {"\033]4;1;\x1a\x18\x1arg\033b:ff\a\x18\x1a", {24, 26}, ""},
      {"\033P>|XTe\x1arm(379)\033\\y", {'y'}, ""},
      {"\033]4;1;r\x18gb:ff\033]4;2;rgb:1/2/3\a", {}, "\033]4;2;rgb:1/2/3\a"},
      {"\033]4;1;\x1a" + std::string(4089, 'f') + "x\a", {'x', 7}, ""},
      {"\033]4;1;\x1a" + std::string(4088, 'f') + "\ax", {'x'}, ""},
      {"\x18\033]4;1;rgb:1/2/3\a\x1a", {24, 26}, "\033]4;1;rgb:1/2/3\a"},
      // An ESC inside is dropped with it, an ESC ] begins it afresh, and a
      // last ESC that nothing follows is the Esc key.
      {"\033]4;1;rgb:12\0333/4\033[A\a", {}, ""},
      {"\033]4;1;rgb:12\033]4;2;rgb:1/2/3\a", {}, "\033]4;2;rgb:1/2/3\a"},
      {"\033]4;1;rgb:12\033", {27}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(1, 40));
    KeyDecoder decoder;
    pc::DosKey keys[KeyDecoder::kMaxOut];
    std::vector<int> codes;
    std::string answer, taken;
    for (char byte : c.bytes) {
      const int count = decoder.Feed(static_cast<uint8_t>(byte), keys);
      for (int k = 0; k < count; ++k) Append(keys[k], codes);
      if (decoder.TakeAnswer(taken)) answer += taken;
    }
    const int count = decoder.Timeout(keys);
    for (int k = 0; k < count; ++k) Append(keys[k], codes);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(answer, c.answer);
  }
}

#ifdef PALETTE_DEMO_HAVE_SDL
// A window key gives the codes the terminal gives for the same key, and the
// keys the host keeps never reach the program (for those, `codes` holds the
// host's action).
TEST(WindowKeysTest, KeysGiveTheTerminalsCodes) {
  const struct {
    SDL_Keycode sym;
    uint16_t modifiers;
    WindowKeyAction action;
    std::vector<int> codes;
    const char* terminal;  // what a terminal sends for the key; null for none
  } cases[] = {
      {SDLK_RETURN, 0, WindowKeyAction::kKey, {13}, "\r"},
      {SDLK_KP_ENTER, 0, WindowKeyAction::kKey, {13}, "\r"},
      {SDLK_ESCAPE, 0, WindowKeyAction::kKey, {27}, "\033"},
      {SDLK_BACKSPACE, 0, WindowKeyAction::kKey, {8}, "\177"},
      {SDLK_TAB, 0, WindowKeyAction::kKey, {9}, "\t"},
      {SDLK_TAB, KMOD_LSHIFT, WindowKeyAction::kKey, {0, 15}, "\033[Z"},
      {SDLK_c, KMOD_LCTRL, WindowKeyAction::kKey, {3}, "\003"},
      {SDLK_a, KMOD_RCTRL, WindowKeyAction::kKey, {1}, "\001"},
      {SDLK_z, KMOD_LCTRL, WindowKeyAction::kKey, {26}, "\032"},
      {SDLK_F1, 0, WindowKeyAction::kKey, {0, 59}, "\033OP"},
      {SDLK_F4, 0, WindowKeyAction::kKey, {0, 62}, "\033OS"},
      {SDLK_F5, 0, WindowKeyAction::kKey, {0, 63}, "\033[15~"},
      {SDLK_F10, 0, WindowKeyAction::kKey, {0, 68}, "\033[21~"},
      {SDLK_F11, 0, WindowKeyAction::kKey, {0, 133}, "\033[23~"},
      {SDLK_UP, 0, WindowKeyAction::kKey, {0, 72}, "\033[A"},
      {SDLK_DOWN, 0, WindowKeyAction::kKey, {0, 80}, "\033[B"},
      {SDLK_RIGHT, 0, WindowKeyAction::kKey, {0, 77}, "\033[C"},
      {SDLK_LEFT, 0, WindowKeyAction::kKey, {0, 75}, "\033[D"},
      {SDLK_UP, KMOD_LCTRL, WindowKeyAction::kKey, {0, 72}, "\033[1;5A"},  // modifiers dropped
      {SDLK_HOME, 0, WindowKeyAction::kKey, {0, 71}, "\033[H"},
      {SDLK_END, 0, WindowKeyAction::kKey, {0, 79}, "\033[F"},
      {SDLK_PAGEUP, 0, WindowKeyAction::kKey, {0, 73}, "\033[5~"},
      {SDLK_PAGEDOWN, 0, WindowKeyAction::kKey, {0, 81}, "\033[6~"},
      {SDLK_INSERT, 0, WindowKeyAction::kKey, {0, 82}, "\033[2~"},
      {SDLK_DELETE, 0, WindowKeyAction::kKey, {0, 83}, "\033[3~"},
      {SDLK_PAUSE, 0, WindowKeyAction::kKey, {kPause}, "\033[57362u"},
      {SDLK_RETURN, KMOD_LALT, WindowKeyAction::kHost, {int(HostAction::kToggleFullScreen)}, nullptr},
      {SDLK_KP_ENTER, KMOD_RALT, WindowKeyAction::kHost, {int(HostAction::kToggleFullScreen)}, nullptr},
      {SDLK_RETURN, KMOD_LALT | KMOD_LCTRL, WindowKeyAction::kHost, {int(HostAction::kToggleFullScreen)}, nullptr},
      {SDLK_F5, KMOD_LCTRL, WindowKeyAction::kHost, {int(HostAction::kSaveFrame)}, nullptr},
      {SDLK_F12, 0, WindowKeyAction::kHost, {int(HostAction::kTogglePaletteView)}, nullptr},
      {SDLK_F12, KMOD_LSHIFT, WindowKeyAction::kHost, {int(HostAction::kTogglePaletteView)}, nullptr},
      // The page's own keys are the program's in the window.
      {SDLK_TAB, KMOD_LSHIFT | KMOD_LCTRL, WindowKeyAction::kKey, {0, 15}, nullptr},
      // Keys with text come as text events, and keys DOS has no code for
      // give nothing.
      {SDLK_a, 0, WindowKeyAction::kNone, {}, nullptr},
      {SDLK_a, KMOD_LSHIFT, WindowKeyAction::kNone, {}, nullptr},
      {SDLK_SPACE, 0, WindowKeyAction::kNone, {}, nullptr},
      {SDLK_LSHIFT, KMOD_LSHIFT, WindowKeyAction::kNone, {}, nullptr},
      {SDLK_CAPSLOCK, 0, WindowKeyAction::kNone, {}, nullptr},
  };
  for (const auto& c : cases) {
    const std::string name = SDL_GetKeyName(c.sym) + std::string(" with modifiers ") + std::to_string(c.modifiers);
    pc::DosKey key = pc::CharKey(255);
    common::HostAction host = common::HostAction::kMoveFocus;
    EXPECT_EQ(static_cast<int>(MapWindowKey(c.sym, c.modifiers, key, host)), static_cast<int>(c.action)) << name;
    // Paused, only the step keys change meaning.
    const bool steps = c.sym == SDLK_LEFT || c.sym == SDLK_RIGHT;
    if (!steps) {
      pc::DosKey paused_key = pc::CharKey(255);
      EXPECT_EQ(static_cast<int>(MapWindowKey(c.sym, c.modifiers, paused_key, host, true)), static_cast<int>(c.action))
          << name << " paused";
    }
    if (c.action == WindowKeyAction::kHost) EXPECT_EQ(std::vector<int>{int(host)}, c.codes) << name;
    if (c.action != WindowKeyAction::kKey) continue;
    std::vector<int> codes;
    Append(key, codes);
    EXPECT_EQ(codes, c.codes) << name;
    if (c.terminal) EXPECT_EQ(Decode(c.terminal), c.codes) << name << ": the terminal gives other codes";
  }
}

TEST(WindowKeysTest, WhilePausedTheArrowsAndThePointsStepAndNeverReachTheProgram) {
  using common::HostAction;
  const struct {
    SDL_Keycode sym;
    uint16_t modifiers;
    HostAction action;
  } cases[] = {
      {SDLK_RIGHT, 0, HostAction::kStepForward},         {SDLK_PERIOD, 0, HostAction::kStepForward},
      {SDLK_LEFT, 0, HostAction::kStepBack},             {SDLK_COMMA, 0, HostAction::kStepBack},
      {SDLK_RIGHT, KMOD_LSHIFT, HostAction::kStageForward}, {SDLK_PERIOD, KMOD_RSHIFT, HostAction::kStageForward},
      {SDLK_LEFT, KMOD_RSHIFT, HostAction::kStageBack},  {SDLK_COMMA, KMOD_LSHIFT, HostAction::kStageBack},
  };
  for (const auto& c : cases) {
    const std::string name = SDL_GetKeyName(c.sym) + std::string(" with modifiers ") + std::to_string(c.modifiers);
    pc::DosKey key = pc::CharKey(255);
    HostAction host = HostAction::kMoveFocus;
    EXPECT_EQ(MapWindowKey(c.sym, c.modifiers, key, host, true), WindowKeyAction::kHost) << name;
    EXPECT_EQ(host, c.action) << name;
    // Running, the arrows are the PC's scan codes and the points come as text.
    const WindowKeyAction running = MapWindowKey(c.sym, c.modifiers, key, host, false);
    if (c.sym == SDLK_RIGHT || c.sym == SDLK_LEFT) {
      EXPECT_EQ(running, WindowKeyAction::kKey) << name;
      EXPECT_EQ(key.codes[1], c.sym == SDLK_RIGHT ? pc::kScanRight : pc::kScanLeft) << name;
    } else {
      EXPECT_EQ(running, WindowKeyAction::kNone) << name;
    }
  }
}

TEST(WindowKeysTest, TextEventsGiveTheirPrintableCharacters) {
  const struct {
    const char* text;
    int capacity;
    std::vector<int> codes;
  } cases[] = {
      {"a", 8, {'a'}},
      {"Hi!", 8, {'H', 'i', '!'}},
      {" ~", 8, {' ', '~'}},
      {"\xC3\xA9x", 8, {'x'}},  // a character beyond ASCII has no DOS code here
      {"abcdef", 3, {'a', 'b', 'c'}},
      {"", 8, {}},
  };
  for (const auto& c : cases) {
    pc::DosKey keys[8];
    const int count = MapWindowText(c.text, keys, c.capacity);
    std::vector<int> codes;
    for (int i = 0; i < count; ++i) Append(keys[i], codes);
    EXPECT_EQ(codes, c.codes) << c.text;
  }
}
#endif

std::vector<int> Codes(const std::vector<pc::ScriptKey>& keys) {
  std::vector<int> out;
  for (const pc::ScriptKey& k : keys) {
    Append(k.key, out);
    out.push_back(-static_cast<int>(k.frame) - 1);  // frame marker after each item
  }
  return out;
}

TEST(KeyScriptTest, ItemsGiveCodesAndFrames) {
  const struct {
    const char* script;
    std::vector<int> expected;  // codes, each item followed by -(frame + 1)
  } cases[] = {
      {"", {}},
      {"a", {'a', -1}},
      {"a,b@400,c", {'a', -1, 'b', -401, 'c', -401}},
      {"enter@10,esc,space,tab,backspace", {13, -11, 27, -11, 32, -11, 9, -11, 8, -11}},
      {"comma,at,ctrl-c", {',', -1, '@', -1, 3, -1}},
      {"f1,f10@5,up,down,left,right", {0, 59, -1, 0, 68, -6, 0, 72, -6, 0, 80, -6, 0, 75, -6, 0, 77, -6}},
      {"ENTER,F1", {13, -1, 0, 59, -1}},
      {"#0,#255,#13@7", {0, -1, 255, -1, 13, -8}},
      {" ,~", {' ', -1, '~', -1}},
      {"x@0,y@0", {'x', -1, 'y', -1}},
      {"a,PAUSE@9,pause", {'a', -1, kPause, -10, kPause, -10}},
  };
  for (const auto& c : cases) {
    std::vector<pc::ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(common::ParseKeyScript(c.script, keys, error)) << c.script << ": " << error;
    EXPECT_EQ(Codes(keys), c.expected) << c.script;
  }
}

TEST(KeyScriptTest, MalformedScriptsNameTheirFault) {
  const struct {
    const char* script;
    const char* fault;
  } cases[] = {
      {",", "item 1 '': no key"},
      {"a,", "item 2 '': no key"},
      {"a,,b", "item 2"},
      {"@5", "no key"},
      {"f11", "unknown key name"},
      {"ab", "unknown key name"},
      {"a@", "@FRAME"},
      {"a@-1", "@FRAME"},
      {"a@1x", "@FRAME"},
      {"a@99999999999999999999", "@FRAME"},
      {"#256", "0 to 255"},
      {"##", "0 to 255"},
      {"#x", "0 to 255"},
      {"a@10,b@5", "frame 5 comes before frame 10"},
      {"\t", "printable"},
      {"\x80", "printable"},
  };
  for (const auto& c : cases) {
    std::vector<pc::ScriptKey> keys;
    std::string error;
    EXPECT_FALSE(common::ParseKeyScript(c.script, keys, error)) << c.script;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.script << " gave: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// A script of 100,000 items costs its keys' own size to parse. The peak is
// measured in child processes, which start from this process's memory, and
// one that parses only the first item is the baseline.
TEST(KeyScriptTest, AHundredThousandItemScriptParsesInLinearMemory) {
  std::string script;
  for (int i = 0; i < 100000; ++i) script += (i ? ",a@" : "a@") + std::to_string(i);
  auto parse = [&](std::string_view text, size_t items) {
    return test_support::RunForked([&] {
      std::vector<pc::ScriptKey> keys;
      std::string error;
      if (!common::ParseKeyScript(text, keys, error) || keys.size() != items) return 1;
      return keys.back().frame == static_cast<int64_t>(items) - 1 ? 0 : 2;
    });
  };
  const test_support::ProgramRun all = parse(script, 100000);
  const test_support::ProgramRun first = parse(std::string_view(script).substr(0, script.find(',')), 1);
  ASSERT_EQ(all.status, 0) << "1: refused or lost items, 2: wrong frames";
  ASSERT_EQ(first.status, 0);
  // The keys are 1.6 MB; their vector may double while it grows, and
  // AddressSanitizer keeps freed blocks in quarantine for a while.
  const long keys_kb = static_cast<long>(100000 * sizeof(pc::ScriptKey) / 1024);
#ifdef __SANITIZE_ADDRESS__
  const long bound_kb = 8 * keys_kb;
#else
  const long bound_kb = 4 * keys_kb;
#endif
  EXPECT_LT(all.peak_rss_kb - first.peak_rss_kb, bound_kb) << "kilobytes more than for one item";
}

}  // namespace
