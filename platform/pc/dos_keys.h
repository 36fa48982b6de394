// Keys as DOS direct console input delivers them: a key with a character
// code gives that code; a key without one gives 0 and then its scan code.
// The scan codes of the keys without a character code are listed here once,
// for every source of keys (the terminal, the window, the key script).
#pragma once

#include <stdint.h>

namespace pc {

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

// Scan codes of the PC keyboard for the keys that have no character code.
enum Scan : uint8_t {
  kScanShiftTab = 15,
  kScanF1 = 59,  // F1 to F10 are 59 to 68
  kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
  kScanInsert = 82,
  kScanDelete = 83,
  kScanF11 = 133,
  kScanF12 = 134,
};

// F`n`'s scan code, n from 1 to 12.
constexpr uint8_t ScanOfFunctionKey(int n) {
  return n <= 10 ? static_cast<uint8_t>(kScanF1 + n - 1) : static_cast<uint8_t>(kScanF11 + n - 11);
}

}  // namespace pc
