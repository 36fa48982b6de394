// Helpers for names and messages about outside input.
#include "platform/common/message.h"

namespace common {

// `limit` counts bytes of `text`, not characters written: an escaped byte such as E9h becomes the
// four characters \xe9. The dots appear only when a byte past the limit exists, so a text of
// exactly `limit` bytes is quoted whole.
std::string Printable(std::string_view text, size_t limit) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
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

std::string LowerAscii(std::string_view text) {
  std::string lower;
  for (char c : text) lower += LowerAscii(c);
  return lower;
}

bool EndsWithAnyCase(std::string_view name, std::string_view suffix) {
  // A name equal to the suffix fails too, so ".txt" alone is no match; the test also keeps `tail`
  // from pointing before the name.
  if (name.size() <= suffix.size()) return false;
  const char* tail = name.data() + name.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (LowerAscii(tail[i]) != LowerAscii(suffix[i])) return false;
  }
  return true;
}

}  // namespace common
