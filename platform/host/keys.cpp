// The terminal key decoder and the key-script parser.
#include "platform/host/keys.h"

#include <string.h>

namespace host {

namespace {

// Decodes terminal bytes into DOS keys and parses key scripts into keys with frame numbers. Feed
// gathers an escape sequence in `pending_` one byte at a time, and Finish looks the completed one
// up by its final byte; a sequence that breaks off, or that Timeout cuts short, comes out as plain
// keys instead. ParseKeyScript splits its text at commas, has ParseKey and ParseNumber read each
// item, and stops at the first one that is wrong.
constexpr uint8_t kEsc = 27;

// Scan codes of the keys without a character code.
constexpr uint8_t kScanF1 = 59;  // F1..F10 are 59..68
constexpr uint8_t kScanF11 = 133;
constexpr uint8_t kScanF12 = 134;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanPageUp = 73;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanPageDown = 81;
constexpr uint8_t kScanInsert = 82;
constexpr uint8_t kScanDelete = 83;
constexpr uint8_t kScanShiftTab = 15;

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
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    case 'Z': return kScanShiftTab;
    default: return 0;
  }
}

// The key of `ESC [ N ~`; 0 for none.
uint8_t ScanOfTilde(int n) {
  switch (n) {
    case 1: case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPageUp;
    case 6: return kScanPageDown;
    case 11: case 12: case 13: case 14: case 15: return static_cast<uint8_t>(kScanF1 + n - 11);
    // The numbers skip 16, so this run has its own offset: 15 gives 59 + 4 = 63 (F5), and 17 gives
    // 59 + 5 = 64 (F6).
    case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(kScanF1 + 5 + n - 17);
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

// Gives up on a sequence: each byte held becomes a key of its own, so ESC [ gives 27 and '['.
// `out` needs room for all of them. With nothing held it returns 0.
int KeyDecoder::FlushAsPlain(DosKey* out) {
  overlong_ = false;
  int count = 0;
  for (int i = 0; i < length_; ++i) count += Plain(pending_[i], out + count);
  length_ = 0;
  return count;
}

// A complete sequence in `pending_`: the key it names, or nothing.
int KeyDecoder::Finish(DosKey* out) {
  // Feed appends the final byte before calling, so at least three bytes are held here and the
  // indexes below stay in range.
  const uint8_t final_byte = pending_[length_ - 1];
  uint8_t scan = 0;
  if (pending_[1] == 'O') {
    scan = ScanOfLetter(final_byte);
  } else if (length_ == 4 && pending_[2] == '[') {
    // The Linux console's F1..F5: ESC [ [ A..E.
    if (final_byte >= 'A' && final_byte <= 'E') scan = static_cast<uint8_t>(kScanF1 + final_byte - 'A');
  } else if (final_byte == 'u') {
    // Terminals that report every key send Pause as CSI 57362 u.
    if (std::string_view(reinterpret_cast<const char*>(pending_ + 2), static_cast<size_t>(length_ - 3)) == "57362") {
      length_ = 0;
      out[0] = PauseKey();
      return 1;
    }
  } else if (final_byte == '~') {
    int n = 0;
    // Reading stops at the first non-digit, so ESC [ 3 ; 5 ~ still gives 3, Delete. The bound
    // keeps `n` at 9999 or less however many digits come.
    for (int i = 2; i < length_ && pending_[i] >= '0' && pending_[i] <= '9' && n < 1000; ++i) n = n * 10 + (pending_[i] - '0');
    scan = ScanOfTilde(n);
  } else {
    scan = ScanOfLetter(final_byte);  // modifiers such as ESC [ 1 ; 5 C are ignored
  }
  length_ = 0;
  // A complete sequence that names no known key is swallowed, not typed out as characters.
  if (scan == 0) return 0;
  out[0] = ScanKey(scan);
  return 1;
}

// `length_` is the state: 0 outside a sequence, 1 after ESC, more once '[' or 'O' has followed.
// Returns the number of keys written, which is 0 both while a sequence is being gathered and when
// one is swallowed.
int KeyDecoder::Feed(uint8_t byte, DosKey* out) {
  if (length_ == 0) {
    if (byte == kEsc) {
      pending_[length_++] = byte;
      return 0;
    }
    return Plain(byte, out);
  }

  if (length_ == 1) {
    if (byte == '[' || byte == 'O') {
      pending_[length_++] = byte;
      return 0;
    }
    // Esc followed by anything else: the Esc key, then that byte afresh.
    const int count = FlushAsPlain(out);
    // The flush has set `length_` to 0, so this call goes no deeper. ESC x gives two keys; ESC ESC
    // gives one and leaves the second ESC pending.
    return count + Feed(byte, out + count);
  }

  const bool ss3 = pending_[1] == 'O';
  const bool linux_f_key = length_ == 3 && pending_[2] == '[';
  if (ss3 || linux_f_key) {
    if (byte < 0x20 || byte > 0x7E) {
      const int count = FlushAsPlain(out);
      return count + Feed(byte, out + count);
    }
    pending_[length_++] = byte;
    return Finish(out);
  }

  // CSI: parameter and intermediate bytes 20h-3Fh, then a final byte 40h-7Eh.
  if (length_ == 2 && byte == '[') {
    pending_[length_++] = byte;
    return 0;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    // Longer than any key we know: keep the start, skip to the final byte.
    if (length_ < static_cast<int>(sizeof pending_) - 1) pending_[length_++] = byte;
    else overlong_ = true;
    return 0;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    // There is room for this byte because the parameter bytes above stop one short of the end of
    // `pending_`.
    pending_[length_++] = byte;
    if (overlong_) {
      overlong_ = false;
      length_ = 0;
      return 0;
    }
    return Finish(out);
  }
  // A control byte breaks the sequence off.
  const int count = FlushAsPlain(out);
  return count + Feed(byte, out + count);
}

// For when the rest of a sequence does not come in time or the input ends; this is how a lone ESC
// becomes the Esc key.
int KeyDecoder::Timeout(DosKey* out) { return FlushAsPlain(out); }

namespace {

struct NamedKey {
  const char* name;
  DosKey key;
};

// Names must be lower case, since ParseKey lowers the script's text before comparing. Comma and at
// need names because the script uses both characters as separators.
const NamedKey kNamedKeys[] = {
    {"enter", CharKey(13)},     {"esc", CharKey(27)},       {"space", CharKey(' ')},
    {"tab", CharKey(9)},        {"backspace", CharKey(8)},  {"comma", CharKey(',')},
    {"at", CharKey('@')},       {"ctrl-c", CharKey(3)},     {"up", ScanKey(kScanUp)},
    {"down", ScanKey(kScanDown)}, {"left", ScanKey(kScanLeft)}, {"right", ScanKey(kScanRight)},
    {"f1", ScanKey(59)},        {"f2", ScanKey(60)},        {"f3", ScanKey(61)},
    {"f4", ScanKey(62)},        {"f5", ScanKey(63)},        {"f6", ScanKey(64)},
    {"f7", ScanKey(65)},        {"f8", ScanKey(66)},        {"f9", ScanKey(67)},
    {"f10", ScanKey(68)},       {"pause", PauseKey()},
};

// Frames beyond this are refused rather than risk overflow: about 10,000 years.
constexpr int64_t kMaxFrame = int64_t{1} << 44;

bool ParseNumber(std::string_view text, int64_t limit, int64_t& value) {
  // Eighteen digits always fit in an int64_t, so the sum cannot overflow before it is compared
  // with `limit`.
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= limit;
}

void Lower(std::string_view text, std::string& lower) {
  lower.clear();
  for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ParseKey(std::string_view text, DosKey& key, std::string& error) {
  // Single characters are taken first and keep their case, so '#' alone is a key and 5 is the
  // digit, while #5 is code 5. `text` must not be empty, as its first character is read below;
  // ParseKeyScript sees to that.
  if (text.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c >= 0x20 && c <= 0x7E) {
      key = CharKey(c);
      return true;
    }
    error = "a key must be a printable character, a name or #N";
    return false;
  }
  if (text[0] == '#') {
    int64_t code;
    if (!ParseNumber(text.substr(1), 255, code)) {
      error = "#N needs a code from 0 to 255";
      return false;
    }
    key = CharKey(static_cast<uint8_t>(code));
    return true;
  }
  std::string lower;
  Lower(text, lower);
  for (const NamedKey& named : kNamedKeys) {
    if (lower == named.name) {
      key = named.key;
      return true;
    }
  }
  error = "unknown key name";
  return false;
}

}  // namespace

std::string Printable(std::string_view text, size_t limit) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // `limit` counts characters of `text`, not of the output, where an escaped byte takes four: 27
    // becomes \x1b.
    if (i == limit) return out + "...";
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// On failure `keys` still holds the items before the wrong one, so use it only when this returns
// true.
bool ParseKeyScript(std::string_view script, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  // Without this the loop would take an empty script for one empty item and refuse it.
  if (script.empty()) return true;
  int64_t frame = 0;
  size_t item_number = 0;
  size_t start = 0;
  // With <= a trailing comma leaves one more, empty item, which is refused: in "a," the second
  // item starts at 2, the size.
  while (start <= script.size()) {
    size_t end = script.find(',', start);
    if (end == std::string_view::npos) end = script.size();
    const std::string_view item = script.substr(start, end - start);
    ++item_number;
    const std::string where = "item " + std::to_string(item_number) + " '" + Printable(item, 24) + "'";

    const size_t at = item.find('@');
    const std::string_view key_text = item.substr(0, at);
    if (key_text.empty()) {
      error = where + ": no key";
      return false;
    }
    std::string why;
    DosKey key;
    if (!ParseKey(key_text, key, why)) {
      error = where + ": " + why;
      return false;
    }
    if (at != std::string_view::npos) {
      int64_t item_frame;
      if (!ParseNumber(item.substr(at + 1), kMaxFrame, item_frame)) {
        error = where + ": @FRAME needs a frame number from 0 to " + std::to_string(kMaxFrame);
        return false;
      }
      // Equal frames are allowed but not earlier ones: the keyboard takes keys in list order and
      // stops at the first whose frame is still to come.
      if (item_frame < frame) {
        error = where + ": frame " + std::to_string(item_frame) + " comes before frame " + std::to_string(frame);
        return false;
      }
      frame = item_frame;
    }
    // An item without @ takes the frame of the one before it, or 0 at the start: "a@10,b,c@20"
    // gives frames 10, 10 and 20.
    keys.push_back(ScriptKey{key, frame});
    start = end + 1;
  }
  return true;
}

}  // namespace host
