// The parser of a terminal's answers: held bytes are matched against the
// answer forms after every byte; a mismatch gives the first held byte
// to the keys and tries the rest again, so an answer is found wherever it
// starts, even right after a broken one.
#include "platform/host/terminal/answer_parser.h"

#include <string.h>

namespace host {

namespace {

enum class Match { kNot, kPrefix, kComplete };

int DigitValue(uint8_t c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Walks held bytes; each step is true when it matched, otherwise `result`
// says whether the bytes ran out (a prefix) or differ.
class Scanner {
 public:
  Scanner(const uint8_t* bytes, int size) : bytes_(bytes), size_(size) {}

  bool Literal(const char* text) {
    for (; *text; ++text, ++at_) {
      if (at_ >= size_) return Stop(Match::kPrefix);
      if (bytes_[at_] != static_cast<uint8_t>(*text)) return Stop(Match::kNot);
    }
    return true;
  }

  // 1 to `max_digits` digits; only a byte after them shows they ended.
  bool Number(int base, int max_digits, int& value, int& digits) {
    value = 0;
    digits = 0;
    while (at_ < size_ && DigitValue(bytes_[at_], base) >= 0) {
      if (++digits > max_digits) return Stop(Match::kNot);
      value = value * base + DigitValue(bytes_[at_], base);
      ++at_;
    }
    if (at_ >= size_) return Stop(Match::kPrefix);
    return digits > 0 || Stop(Match::kNot);
  }

  // Up to `max_length` printable characters; only a byte after them shows
  // they ended.
  bool Text(int max_length, int& length) {
    length = 0;
    while (at_ < size_ && bytes_[at_] >= 0x20 && bytes_[at_] < 0x7F) {
      if (++length > max_length) return Stop(Match::kNot);
      ++at_;
    }
    return at_ < size_ || Stop(Match::kPrefix);
  }

  bool NextIs(uint8_t c) const { return at_ < size_ && bytes_[at_] == c; }
  bool AtEnd() const { return at_ >= size_; }
  int at() const { return at_; }
  Match result() const { return result_; }

  // The match ended with the last held byte: anything else means the bytes
  // went on past a whole answer, which Feed never lets happen.
  Match Complete() const { return at_ == size_ ? Match::kComplete : Match::kNot; }

 private:
  bool Stop(Match result) {
    result_ = result;
    return false;
  }

  const uint8_t* bytes_;
  int size_;
  int at_ = 0;
  Match result_ = Match::kNot;
};

// A component of 1 to 4 hex digits, scaled to 8 bits as X11 scales the
// components of an rgb: colour value.
uint8_t ScaleTo8Bits(int value, int digits) {
  const int top = (1 << (4 * digits)) - 1;
  return static_cast<uint8_t>((value * 255 + top / 2) / top);
}

// ESC [ DIGITS n
Match MatchStatus(Scanner& s, TerminalAnswer& answer) {
  int value, digits;
  if (!s.Literal("\033[") || !s.Number(10, 3, value, digits) || !s.Literal("n")) return s.result();
  answer.kind = TerminalAnswer::Kind::kStatus;
  answer.index = -1;
  return s.Complete();
}

// ESC ] 4 ; [INDEX ;] rgb:R/G/B (BEL | ESC \)
Match MatchColour(Scanner& s, const uint8_t* bytes, TerminalAnswer& answer) {
  if (!s.Literal("\033]4;")) return s.result();
  if (s.AtEnd()) return Match::kPrefix;
  int index = -1, digits;
  if (DigitValue(bytes[s.at()], 10) >= 0 && (!s.Number(10, 3, index, digits) || !s.Literal(";"))) return s.result();
  const int spec_begin = s.at();
  int rgb[3], rgb_digits[3];
  if (!s.Literal("rgb:")) return s.result();
  for (int c = 0; c < 3; ++c) {
    if (c > 0 && !s.Literal("/")) return s.result();
    if (!s.Number(16, 4, rgb[c], rgb_digits[c])) return s.result();
  }
  const int spec_end = s.at();
  if (s.NextIs(0x07)) {
    s.Literal("\a");
  } else if (!s.Literal("\033\\")) {
    return s.result();
  }
  answer.kind = TerminalAnswer::Kind::kColour;
  answer.index = index;
  for (int c = 0; c < 3; ++c) answer.rgb[c] = ScaleTo8Bits(rgb[c], rgb_digits[c]);
  const int spec_size = spec_end - spec_begin;
  memcpy(answer.spec, bytes + spec_begin, static_cast<size_t>(spec_size));
  answer.spec[spec_size] = '\0';
  return s.Complete();
}

// ESC P > | NAME ST, ST being ESC and a backslash
Match MatchVersion(Scanner& s, const uint8_t* bytes, TerminalAnswer& answer) {
  if (!s.Literal("\033P>|")) return s.result();
  const int name_begin = s.at();
  int length;
  if (!s.Text(TerminalAnswer::kMaxName, length) || !s.Literal("\033\\")) return s.result();
  answer.kind = TerminalAnswer::Kind::kVersion;
  answer.index = -1;
  memcpy(answer.name, bytes + name_begin, static_cast<size_t>(length));
  answer.name[length] = '\0';
  return s.Complete();
}

Match MatchAnswer(const uint8_t* bytes, int size, TerminalAnswer& answer) {
  if (bytes[0] != 0x1B) return Match::kNot;
  if (size == 1) return Match::kPrefix;
  Scanner scanner(bytes, size);
  if (bytes[1] == '[') return MatchStatus(scanner, answer);
  if (bytes[1] == ']') return MatchColour(scanner, bytes, answer);
  if (bytes[1] == 'P') return MatchVersion(scanner, bytes, answer);
  return Match::kNot;
}

}  // namespace

bool TerminalAnswerParser::Feed(uint8_t byte, TerminalAnswer& answer, std::string& keys) {
  held_[length_++] = byte;
  while (length_ > 0) {
    const Match match = MatchAnswer(held_, length_, answer);
    if (match == Match::kComplete) {
      answer.size = static_cast<uint8_t>(length_);
      length_ = 0;
      return true;
    }
    if (match == Match::kPrefix) return false;
    keys += static_cast<char>(held_[0]);
    --length_;
    memmove(held_, held_ + 1, static_cast<size_t>(length_));
  }
  return false;
}

int TerminalAnswerParser::Finish(std::string& keys) {
  static const char kColourReport[] = "\033]4;";
  static const char kVersionReport[] = "\033P>|";
  const int held = length_;
  length_ = 0;
  for (const char* report : {kColourReport, kVersionReport}) {
    const int report_size = static_cast<int>(strlen(report));
    if (held >= report_size && memcmp(held_, report, static_cast<size_t>(report_size)) == 0) return held;
  }
  keys.append(reinterpret_cast<const char*>(held_), static_cast<size_t>(held));
  return 0;
}

}  // namespace host
