// The browser's key map: KeyboardEvent.key and its modifiers as the DOS
// keys the program sees, as window_keys.cpp maps the window's.
#include <emscripten.h>
#include <string.h>

#include "platform/common/message.h"
#include "platform/pc/dos_keys.h"

namespace {

char g_key_name[32];  // KeyboardEvent.key, written by page.js

}  // namespace

// Where page.js writes a key's name (KeyboardEvent.key, NUL-terminated) for
// PageMapKey.
extern "C" EMSCRIPTEN_KEEPALIVE char* PageKeyName() { return g_key_name; }

// What the page's keys give, asked by page.js as each key goes down: -1 for
// a key the program never sees, else the DOS key packed as its first code,
// its second code << 8 and their count << 16 (0 for Pause).
extern "C" EMSCRIPTEN_KEEPALIVE int PageMapKey(int ctrl, int alt, int shift) {
  using namespace pc;
  g_key_name[sizeof g_key_name - 1] = '\0';
  const char* key = g_key_name;
  const auto pack = [](const DosKey& k) { return k.codes[0] | k.codes[1] << 8 | k.count << 16; };
  if (key[0] != '\0' && key[1] == '\0') {
    const char c = key[0];
    if (alt || c < 0x20 || c > 0x7E) return -1;
    if (ctrl) {
      const char lower = common::LowerAscii(c);
      return lower >= 'a' && lower <= 'z' ? pack(CharKey(static_cast<uint8_t>(lower - 'a' + 1))) : -1;
    }
    return pack(CharKey(static_cast<uint8_t>(c)));
  }
  struct Named {
    const char* name;
    DosKey key;
  };
  static const Named kNamed[] = {
      {"Enter", CharKey(13)},
      {"Escape", CharKey(27)},
      {"Backspace", CharKey(8)},
      {"ArrowUp", ScanKey(kScanUp)},
      {"ArrowDown", ScanKey(kScanDown)},
      {"ArrowLeft", ScanKey(kScanLeft)},
      {"ArrowRight", ScanKey(kScanRight)},
      {"Home", ScanKey(kScanHome)},
      {"End", ScanKey(kScanEnd)},
      {"PageUp", ScanKey(kScanPageUp)},
      {"PageDown", ScanKey(kScanPageDown)},
      {"Insert", ScanKey(kScanInsert)},
      {"Delete", ScanKey(kScanDelete)},
      {"Pause", PauseKey()},
  };
  if (alt) return -1;
  if (strcmp(key, "Tab") == 0) return pack(shift ? ScanKey(kScanShiftTab) : CharKey(9));
  if (key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
    const int n = key[2] == '\0'                                                        ? key[1] - '0'
                  : (key[1] == '1' && key[2] >= '0' && key[2] <= '1' && key[3] == '\0') ? 10 + key[2] - '0'
                                                                                        : 0;
    return n >= 1 && n <= 11 ? pack(ScanKey(ScanOfFunctionKey(n))) : -1;
  }
  for (const Named& named : kNamed) {
    if (strcmp(key, named.name) == 0) return pack(named.key);
  }
  return -1;
}
