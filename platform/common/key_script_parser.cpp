// The key-script parser.
#include "platform/common/key_script_parser.h"

#include "platform/common/message.h"
#include "platform/common/options.h"

namespace common {

using namespace pc;

namespace {

// ParseKey lowers the typed text but compares it with the name as it stands, so a name must be
// written in lower case.
struct NamedKey {
  const char* name;
  DosKey key;
};

// The comma and at entries are needed because those two characters split a script and cannot stand
// for themselves in it.
const NamedKey kNamedKeys[] = {
    {"enter", CharKey(13)},
    {"esc", CharKey(27)},
    {"space", CharKey(' ')},
    {"tab", CharKey(9)},
    {"backspace", CharKey(8)},
    {"comma", CharKey(',')},
    {"at", CharKey('@')},
    {"ctrl-c", CharKey(3)},
    {"up", ScanKey(kScanUp)},
    {"down", ScanKey(kScanDown)},
    {"left", ScanKey(kScanLeft)},
    {"right", ScanKey(kScanRight)},
    {"f1", ScanKey(ScanOfFunctionKey(1))},
    {"f2", ScanKey(ScanOfFunctionKey(2))},
    {"f3", ScanKey(ScanOfFunctionKey(3))},
    {"f4", ScanKey(ScanOfFunctionKey(4))},
    {"f5", ScanKey(ScanOfFunctionKey(5))},
    {"f6", ScanKey(ScanOfFunctionKey(6))},
    {"f7", ScanKey(ScanOfFunctionKey(7))},
    {"f8", ScanKey(ScanOfFunctionKey(8))},
    {"f9", ScanKey(ScanOfFunctionKey(9))},
    {"f10", ScanKey(ScanOfFunctionKey(10))},
    {"pause", PauseKey()},
};

// Frames beyond this are refused rather than risk overflow: about 10,000 years.
constexpr int64_t kMaxFrame = int64_t{1} << 44;

// Tries a single character, then #N, then a name. The text must not be empty, as text[0] is read
// after the length test; ParseKeyScript turns an empty key away first.
bool ParseKey(std::string_view text, DosKey& key, std::string& error) {
  if (text.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c >= 0x20 && c <= 0x7E) {
      key = CharKey(c);
      return true;
    }
    error = "a key must be a printable character, a name or #N";
    return false;
  }
  // A lone # was taken above as the character itself, so 1 is the digit's key while #1 is code 1.
  if (text[0] == '#') {
    int64_t code;
    if (!ParseWholeNumber(text.substr(1), 255, code)) {
      error = std::string("#N needs a code from 0 to 255 (") + kWholeNumberRule + ")";
      return false;
    }
    key = CharKey(static_cast<uint8_t>(code));
    return true;
  }
  const std::string lower = LowerAscii(text);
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

// On failure keys still holds the items before the faulty one, so use it only when the result is
// true. For a@10,b,c@20 the frames are 10, 10 and 20.
bool ParseKeyScript(std::string_view script, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  if (script.empty()) return true;
  int64_t frame = 0;
  size_t item_number = 0;
  size_t start = 0;
  // The <= makes a trailing comma an error: in "a," start becomes 2, the script's size, and that
  // last pass finds an empty item. After a real last item start is size + 1 and the loop ends.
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
      if (!ParseWholeNumber(item.substr(at + 1), kMaxFrame, item_frame)) {
        error = where + ": @FRAME needs a frame number from 0 to " + std::to_string(kMaxFrame) + " (" +
                kWholeNumberRule + ")";
        return false;
      }
      // Equal frames pass, so several keys can share one.
      if (item_frame < frame) {
        error = where + ": frame " + std::to_string(item_frame) + " comes before frame " + std::to_string(frame);
        return false;
      }
      frame = item_frame;
    }
    keys.push_back(ScriptKey{key, frame});
    start = end + 1;
  }
  return true;
}

}  // namespace common
