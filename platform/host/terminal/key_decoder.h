// Turns the bytes a terminal sends into DOS keys: plain bytes, and the escape
// sequences of the keys without a character code (arrows, F1 to F12, Home
// ...), which become scan keys. An ESC that nothing follows within a short
// wait is the Esc key: the caller calls Timeout() then.
#pragma once

#include <stdint.h>

#include "platform/pc/dos_keys.h"

namespace host {

class KeyDecoder {
 public:
  static constexpr int kMaxOut = 16;

  // Feeds one byte; stores the keys it completes in `out` and returns their
  // number.
  int Feed(uint8_t byte, pc::DosKey* out);
  // The wait after an ESC ran out: what is pending becomes plain keys.
  int Timeout(pc::DosKey* out);
  // An escape sequence is begun and not yet complete.
  bool Pending() const { return length_ > 0; }

 private:
  int FeedFirst(uint8_t byte, pc::DosKey* out);
  int FeedAfterEsc(uint8_t byte, pc::DosKey* out);
  int FeedLastLetter(uint8_t byte, pc::DosKey* out);
  int FeedCsi(uint8_t byte, pc::DosKey* out);
  int BreakOff(uint8_t byte, pc::DosKey* out);
  int Plain(uint8_t byte, pc::DosKey* out);
  int FlushAsPlain(pc::DosKey* out);
  int Finish(pc::DosKey* out);

  uint8_t pending_[16];
  int length_ = 0;
  bool overlong_ = false;
};

}  // namespace host
