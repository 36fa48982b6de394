// The terminal key decoder: the bytes a terminal sends, turned into DOS keys.
#include "platform/host/terminal/key_decoder.h"

#include <string_view>

namespace host {

using namespace pc;

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kBel = 7;
constexpr uint8_t kCan = 0x18;  // CAN and SUB cancel a sequence
constexpr uint8_t kSub = 0x1A;
// How far a cancelled OSC runs, from its ESC on, when no terminator comes.
constexpr int kMaxCancelled = 4096;

// The key a final letter names, in CSI and SS3 sequences alike; 0 for none.
uint8_t ScanOfLetter(uint8_t letter) {
  switch (letter) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return ScanOfFunctionKey(2);
    case 'R': return ScanOfFunctionKey(3);
    case 'S': return ScanOfFunctionKey(4);
    case 'Z': return kScanShiftTab;
    default: return 0;
  }
}

// The key of `ESC [ N ~`; 0 for none.
uint8_t ScanOfTilde(int n) {
  switch (n) {
    case 1:
    case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4:
    case 8: return kScanEnd;
    case 5: return kScanPageUp;
    case 6: return kScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return ScanOfFunctionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return ScanOfFunctionKey(n - 11);
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return 0;
  }
}

}  // namespace

int KeyDecoder::Plain(uint8_t byte, DosKey* out) {
  // Terminals send DEL for the Backspace key; DOS calls it 8.
  out[0] = CharKey(byte == 127 ? 8 : byte);
  return 1;
}

int KeyDecoder::FlushAsPlain(DosKey* out) {
  overlong_ = false;
  int count = 0;
  for (int i = 0; i < length_; ++i) count += Plain(pending_[i], out + count);
  length_ = 0;
  return count;
}

// A complete sequence in `pending_`: the key it names, or nothing.
int KeyDecoder::Finish(DosKey* out) {
  const uint8_t final_byte = pending_[length_ - 1];
  uint8_t scan = 0;
  if (pending_[1] == 'O') {
    scan = ScanOfLetter(final_byte);
  } else if (length_ == 4 && pending_[2] == '[') {
    // The Linux console's F1..F5: ESC [ [ A..E.
    if (final_byte >= 'A' && final_byte <= 'E') scan = ScanOfFunctionKey(final_byte - 'A' + 1);
  } else if (final_byte == 'u') {
    // Terminals that report every key send Pause as CSI 57362 u.
    if (std::string_view(reinterpret_cast<const char*>(pending_ + 2), static_cast<size_t>(length_ - 3)) == "57362") {
      length_ = 0;
      out[0] = PauseKey();
      return 1;
    }
  } else if (final_byte == '~') {
    int n = 0;
    for (int i = 2; i < length_ && pending_[i] >= '0' && pending_[i] <= '9' && n < 1000; ++i)
      n = n * 10 + (pending_[i] - '0');
    scan = ScanOfTilde(n);
  } else {
    scan = ScanOfLetter(final_byte);  // modifiers such as ESC [ 1 ; 5 C are ignored
  }
  length_ = 0;
  if (scan == 0) return 0;
  out[0] = ScanKey(scan);
  return 1;
}

int KeyDecoder::Feed(uint8_t byte, DosKey* out) {
  answer_ready_ = false;
  if (osc_ != Osc::kNone) return FeedOsc(byte, out);
  if (length_ == 0) return FeedFirst(byte, out);
  if (length_ == 1) return FeedAfterEsc(byte, out);
  const bool ss3 = pending_[1] == 'O';
  const bool linux_f_key = length_ == 3 && pending_[2] == '[';
  if (ss3 || linux_f_key) return FeedLastLetter(byte, out);
  return FeedCsi(byte, out);
}

// Outside a sequence: an ESC may begin one, anything else is a key.
int KeyDecoder::FeedFirst(uint8_t byte, DosKey* out) {
  if (byte != kEsc) return Plain(byte, out);
  pending_[length_++] = byte;
  return 0;
}

// After ESC: `[` begins a CSI sequence, `O` an SS3 one, `]` an OSC and
// `P` a device control string (the XTVERSION report), both taken as OSC;
// anything else means the Esc key, and then that byte afresh.
int KeyDecoder::FeedAfterEsc(uint8_t byte, DosKey* out) {
  if (byte == ']' || byte == 'P') {
    length_ = 0;
    BeginOsc(byte);
    return 0;
  }
  if (byte == '[' || byte == 'O') {
    pending_[length_++] = byte;
    return 0;
  }
  return BreakOff(byte, out);
}

// SS3 and the Linux console's ESC [ [ end with the next printable byte.
int KeyDecoder::FeedLastLetter(uint8_t byte, DosKey* out) {
  if (byte < 0x20 || byte > 0x7E) return BreakOff(byte, out);
  pending_[length_++] = byte;
  return Finish(out);
}

void KeyDecoder::BeginOsc(uint8_t byte) {
  osc_ = Osc::kIn;
  osc_size_ = 2;
  answer_ = std::string("\033") + static_cast<char>(byte);
  answer_overlong_ = false;
}

// An OSC runs to BEL or ESC \\. What else comes inside, control bytes and
// ESC with any other byte, is dropped with it: no key is sent inside an
// answer, and a broken answer must not spill keys. CAN and SUB cancel it,
// but what follows them is still the answer's, up to its terminator or
// kMaxCancelled bytes. ESC ] or ESC P begins an answer afresh, one cut
// short (or cancelled) before it being dropped.
int KeyDecoder::FeedOsc(uint8_t byte, DosKey*) {
  ++osc_size_;
  const bool cancelled = osc_ == Osc::kCancelled || osc_ == Osc::kCancelledAfterEsc;
  if (osc_ == Osc::kAfterEsc || osc_ == Osc::kCancelledAfterEsc) {
    osc_ = cancelled ? Osc::kCancelled : Osc::kIn;
    if (byte == '\\') {
      answer_ += "\033\\";
      EndOsc(!cancelled);
      return 0;
    }
    if (byte == ']' || byte == 'P') {
      BeginOsc(byte);
      return 0;
    }
    if (byte == kEsc) {
      osc_ = cancelled ? Osc::kCancelledAfterEsc : Osc::kAfterEsc;
    } else {
      answer_overlong_ = true;  // no answer holds an ESC
    }
  } else if (cancelled) {
    if (byte == kBel) {
      EndOsc(false);
      return 0;
    }
    if (byte == kEsc) osc_ = Osc::kCancelledAfterEsc;
  } else if (byte == kBel) {
    answer_ += static_cast<char>(byte);
    EndOsc(true);
    return 0;
  } else if (byte == kCan || byte == kSub) {
    osc_ = Osc::kCancelled;
    answer_.clear();
  } else if (byte == kEsc) {
    osc_ = Osc::kAfterEsc;
  } else if (answer_.size() < kMaxAnswer) {
    answer_ += static_cast<char>(byte);
  } else {
    answer_overlong_ = true;
  }
  // A cancelled answer that never ends: what comes after this is typed.
  if (cancelled && osc_size_ >= kMaxCancelled) EndOsc(false);
  return 0;
}

void KeyDecoder::EndOsc(bool complete) {
  answer_ready_ = complete && !answer_overlong_ && answer_.size() <= kMaxAnswer;
  if (!answer_ready_) answer_.clear();
  osc_ = Osc::kNone;
}

bool KeyDecoder::TakeAnswer(std::string& answer) {
  if (!answer_ready_) return false;
  answer_ready_ = false;
  answer.swap(answer_);
  answer_.clear();
  return true;
}

// CSI: parameter and intermediate bytes 20h-3Fh, then a final byte 40h-7Eh.
// No key sends a control byte inside one: such a sequence came from the
// terminal, and the control is dropped with it, as terminals do.
int KeyDecoder::FeedCsi(uint8_t byte, DosKey* out) {
  if (length_ == 2 && byte == '[') {
    pending_[length_++] = byte;
    return 0;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    // Longer than any key we know: keep the start, skip to the final byte.
    if (length_ < static_cast<int>(sizeof pending_) - 1)
      pending_[length_++] = byte;
    else
      overlong_ = true;
    return 0;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    pending_[length_++] = byte;
    if (overlong_) {
      overlong_ = false;
      length_ = 0;
      return 0;
    }
    return Finish(out);
  }
  // ESC begins a sequence afresh; CAN and SUB cancel this one. Past `ESC [`
  // alone (Alt+[), what was begun came from the terminal: dropped.
  if (length_ > 2 && (byte == kEsc || byte == kCan || byte == kSub)) {
    length_ = 0;
    overlong_ = false;
    return byte == kEsc ? Feed(byte, out) : 0;
  }
  if (length_ > 2 && byte < 0x20) return 0;
  // A byte that cannot go on breaks the sequence off.
  return BreakOff(byte, out);
}

// What is pending becomes plain keys, and `byte` is fed afresh.
int KeyDecoder::BreakOff(uint8_t byte, DosKey* out) {
  const int count = FlushAsPlain(out);
  return count + Feed(byte, out + count);
}

// The wait ran out: a lone ESC is the Esc key, and `ESC [` or `ESC O`
// Alt with that key. A longer sequence cut short, or an OSC, was the
// terminal's: dropped, though an ESC that came last in an OSC is the Esc key.
int KeyDecoder::Timeout(DosKey* out) {
  if (osc_ != Osc::kNone) {
    const bool esc = osc_ == Osc::kAfterEsc || osc_ == Osc::kCancelledAfterEsc;
    EndOsc(false);
    if (!esc) return 0;
    out[0] = CharKey(kEsc);
    return 1;
  }
  if (length_ > 2 && pending_[1] == '[' && pending_[2] != '[') {
    length_ = 0;
    overlong_ = false;
    return 0;
  }
  return FlushAsPlain(out);
}

}  // namespace host
