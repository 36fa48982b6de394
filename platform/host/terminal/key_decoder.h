// Turns the bytes a terminal sends into DOS keys: plain bytes, and the escape
// sequences of the keys without a character code (arrows, F1 to F12, Home
// ...), which become scan keys. An ESC that nothing follows within a short
// wait is the Esc key: the caller calls Timeout() then.
//
// What the terminal sends of its own, whenever it comes, is never a key:
// operating system commands and device control strings (`ESC ]` or `ESC P`
// to BEL or `ESC \`: the palette query's answers and the terminal's
// version, whole, broken, with controls inside or of any length) and
// control sequences that name no key (`ESC [ 0 n`, the status reports) are
// dropped; so are Alt+] and Alt+Shift+P, which send the same beginnings. One cut short ends with the wait after it. A
// BEL ends an OSC wherever it comes: what follows is read as typed. CAN and SUB cancel an OSC, but the rest of it up
// to its BEL or ST, or to 4 KB from its start, is still dropped; outside one they are the keys Ctrl+X and Ctrl+Z. A
// short complete OSC is kept for TakeAnswer, so that a late answer still counts.
#pragma once

#include <stdint.h>

#include <string>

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
  bool Pending() const { return length_ > 0 || osc_ != Osc::kNone; }
  // The OSC the last Feed completed, from ESC to its end, if it was short
  // enough to be an answer; true once for each.
  bool TakeAnswer(std::string& answer);

  static constexpr int kMaxAnswer = 32;

 private:
  // In an OSC or DCS, cancelled (by CAN or SUB) or not, and just after an
  // ESC inside one.
  enum class Osc : uint8_t { kNone, kIn, kAfterEsc, kCancelled, kCancelledAfterEsc };

  void BeginOsc(uint8_t byte);
  int FeedOsc(uint8_t byte, pc::DosKey* out);
  void EndOsc(bool complete);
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
  Osc osc_ = Osc::kNone;
  int osc_size_ = 0;    // the OSC's bytes so far, its ESC included
  std::string answer_;  // the OSC's bytes while it may still be an answer
  bool answer_overlong_ = false;
  bool answer_ready_ = false;
};

}  // namespace host
