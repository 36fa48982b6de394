// The terminal key decoder and the key-script parser, over tables of inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/terminal/key_decoder.h"
#include "platform/pc/key_script.h"

using namespace host;

namespace {

// Feeds `bytes`, then lets the escape wait run out; returns the DOS codes.
std::vector<int> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  // Feed and Timeout write to the same array, so `take` has to copy the codes out before the next
  // byte is fed.
  pc::DosKey keys[KeyDecoder::kMaxOut];
  std::vector<int> codes;
  auto take = [&](int count) {
    for (int k = 0; k < count; ++k) {
      for (int i = 0; i < keys[k].count; ++i) codes.push_back(keys[k].codes[i]);
    }
  };
  // char may be signed; without the cast, bytes from 128 up could turn negative on the way.
  for (char c : bytes) take(decoder.Feed(static_cast<uint8_t>(c), keys));
  // Esc may be a key or the start of a sequence, and only the wait running out decides. After it
  // the decoder may hold nothing back, which the next line checks.
  take(decoder.Timeout(keys));
  EXPECT_FALSE(decoder.Pending());
  return codes;
}

TEST(KeyDecoderTest, EverySingleByteOtherThanEscIsItsOwnCode) {
  for (int byte = 0; byte < 256; ++byte) {
    // Esc opens a sequence, so it has its cases in the table below.
    if (byte == 27) continue;
    const int expected = byte == 127 ? 8 : byte;  // DEL is the Backspace key
    EXPECT_EQ(Decode(std::string(1, static_cast<char>(byte))), std::vector<int>{expected}) << byte;
  }
}

// A key without a character gives two codes, 0 and its scan code: Up, "\033[A", is one key that
// adds 0 and 72. Terminals differ in what they send, so several sequences may lead to one key, as
// "\033[[E" and "\033[15~" both give 0, 63.
TEST(KeyDecoderTest, EscapeSequencesBecomeScanCodes) {
  const struct {
    const char* bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\033", {27}},                      // a lone Esc, told apart by the wait
      {"\033\033", {27, 27}},
      {"\033[A", {0, 72}},  {"\033[B", {0, 80}},  {"\033[C", {0, 77}},  {"\033[D", {0, 75}},
      {"\033OA", {0, 72}},  {"\033[H", {0, 71}},  {"\033[F", {0, 79}},
      {"\033OP", {0, 59}},  {"\033OS", {0, 62}},  {"\033[[A", {0, 59}}, {"\033[[E", {0, 63}},
      {"\033[15~", {0, 63}}, {"\033[17~", {0, 64}}, {"\033[21~", {0, 68}},
      {"\033[23~", {0, 133}}, {"\033[24~", {0, 134}},
      {"\033[2~", {0, 82}}, {"\033[3~", {0, 83}}, {"\033[5~", {0, 73}}, {"\033[6~", {0, 81}},
      {"\033[1;5C", {0, 77}},              // modifiers are dropped
      {"\033[Z", {0, 15}},
      {"\033[99~", {}},                    // well formed but no key: dropped
      {"\033[200~x\033[201~", {'x'}},       // bracketed paste markers: only the text
      {"\033x", {27, 'x'}},                // Esc, then a key
      {"\033[", {27, '['}},                // cut short by the wait
      {"\033O", {27, 'O'}},
      {"\033[1\r", {27, '[', '1', 13}},    // a control byte breaks a sequence off
      {"a\033[Ab", {'a', 0, 72, 'b'}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.codes) << c.bytes + 1;
}

TEST(KeyDecoderTest, OverlongSequenceIsDroppedWithoutOverflow) {
  // The z shows that the decoder has left the sequence: the hundred digits and their ~ give
  // nothing, and the next key comes through whole.
  EXPECT_EQ(Decode("\033[" + std::string(100, '1') + "~z"), std::vector<int>{'z'});
}

// Flattens the keys into one list that a table row can spell out. Codes are never negative, so a
// negative number can only be a frame, and the 1 taken off keeps frame 0 apart from code 0: b@400
// becomes 98, -401.
std::vector<int> Codes(const std::vector<pc::ScriptKey>& keys) {
  std::vector<int> out;
  for (const pc::ScriptKey& k : keys) {
    for (int i = 0; i < k.key.count; ++i) out.push_back(k.key.codes[i]);
    out.push_back(-static_cast<int>(k.frame) - 1);  // frame marker after each item
  }
  return out;
}

TEST(KeyScriptTest, ItemsGiveCodesAndFrames) {
  // An item without @ takes the frame of the item before it, or 0 at the start, so c in
  // "a,b@400,c" is pressed at 400. The comma and the at sign have names because they separate
  // items and frames.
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
  };
  for (const auto& c : cases) {
    std::vector<pc::ScriptKey> keys;
    std::string error;
    // ASSERT ends the test here, since the keys of a script that failed to parse would say
    // nothing.
    ASSERT_TRUE(pc::ParseKeyScript(c.script, keys, error)) << c.script << ": " << error;
    EXPECT_EQ(Codes(keys), c.expected) << c.script;
  }
}

TEST(KeyScriptTest, MalformedScriptsNameTheirFault) {
  // `fault` is only a part of the message, so the rest of its wording may change. The rows sit at
  // the edges of what is allowed: 256 is one above the highest code, the twenty-digit frame is too
  // large for 64 bits and must be refused rather than wrap around, and b@5 after a@10 would go
  // back in time.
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
    EXPECT_FALSE(pc::ParseKeyScript(c.script, keys, error)) << c.script;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.script << " gave: " << error;
    // The program's tests expect a refusal to be a single line on standard error, so the parser's
    // message may not contain a line break.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
