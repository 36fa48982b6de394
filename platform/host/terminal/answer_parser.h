// What a terminal sends back on the input it shares with the keyboard: the
// answers to the palette queries, the version query and the status reports
// the terminal display sends at start, told apart from the keys typed
// around them. This is
// outside input: anything that is not a whole answer is passed on, in
// order, as keys.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace host {

struct TerminalAnswer {
  enum class Kind : uint8_t { kColour, kStatus, kVersion };
  static constexpr int kMaxName = 64;
  Kind kind = Kind::kStatus;
  int index = -1;                // the palette entry; -1 where the terminal left it out
  uint8_t rgb[3] = {};           // the colour, 8 bits a component
  char spec[20] = {};            // the colour as the terminal wrote it ("rgb:RRRR/GGGG/BBBB")
  char name[kMaxName + 1] = {};  // the terminal's name and version ("XTerm(379)")
  uint8_t size = 0;              // the bytes the answer took
};

// Answers are OSC 4 colour reports, `ESC ] 4 ; [INDEX ;] rgb:R/G/B` with 1 to
// 3 index digits and 1 to 4 hex digits a component, ended by BEL or ESC \;
// device status reports, `ESC [ DIGITS n`; and the version report that
// XTVERSION (`ESC [ > 0 q`) asks for, `ESC P > | NAME ESC \` with up to
// kMaxName printable characters.
class TerminalAnswerParser {
 public:
  static constexpr int kMaxAnswer = TerminalAnswer::kMaxName + 6;  // no answer is longer

  // Feeds one byte. True when it completed an answer, stored in `answer`.
  // Bytes found not to begin an answer are appended to `keys`.
  bool Feed(uint8_t byte, TerminalAnswer& answer, std::string& keys);
  // Nothing more is coming for now. A colour or version report begun
  // (`ESC ] 4 ;` or `ESC P > |` and more) is dropped: it came from the
  // terminal, and no key starts so.
  // Shorter beginnings (a lone ESC, an Alt+[ ...) are keys. Returns the
  // bytes dropped.
  int Finish(std::string& keys);
  // Bytes are held that may begin an answer.
  bool Pending() const { return length_ > 0; }

 private:
  uint8_t held_[kMaxAnswer];
  int length_ = 0;
};

}  // namespace host
