// Keys as DOS direct console input delivers them: a key with a character
// code gives that code; a key without one gives 0 and then its scan code.
// Here are the terminal's escape-sequence decoder and the key-script parser.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct DosKey {
  uint8_t codes[2];
  uint8_t count;  // 1, or 2 for a key without a character code; 0 for Pause
};

constexpr DosKey CharKey(uint8_t code) { return DosKey{{code, 0}, 1}; }
constexpr DosKey ScanKey(uint8_t scan) { return DosKey{{0, scan}, 2}; }
// The Pause key never reaches the buffer: the BIOS freezes the machine until
// the next key, which it swallows.
constexpr DosKey PauseKey() { return DosKey{{0, 0}, 0}; }
constexpr bool IsPauseKey(const DosKey& key) { return key.count == 0; }

// Turns the bytes a terminal sends into keys. An ESC that nothing follows
// within a short wait is the Esc key: the caller calls Timeout() then.
class KeyDecoder {
 public:
  static constexpr int kMaxOut = 16;

  // Feeds one byte; stores the keys it completes in `out` and returns their
  // number.
  int Feed(uint8_t byte, DosKey* out);
  // The wait after an ESC ran out: what is pending becomes plain keys.
  int Timeout(DosKey* out);
  // An escape sequence is begun and not yet complete.
  bool Pending() const { return length_ > 0; }

 private:
  int Plain(uint8_t byte, DosKey* out);
  int FlushAsPlain(DosKey* out);
  int Finish(DosKey* out);

  uint8_t pending_[16];
  int length_ = 0;
  bool overlong_ = false;
};

// A key script, `KEY[@FRAME],...`: each item is pressed at its frame, or at
// the frame of the item before it (frame 0 for the first).
struct ScriptKey {
  DosKey key;
  int64_t frame;
};

// `text` fit to quote in a one-line message: bytes outside printable ASCII
// as \xHH, cut short after `limit` characters.
std::string Printable(std::string_view text, size_t limit = 40);

// Parses a script; on a fault returns false with `error` naming it.
bool ParseKeyScript(std::string_view script, std::vector<ScriptKey>& keys, std::string& error);

}  // namespace host
