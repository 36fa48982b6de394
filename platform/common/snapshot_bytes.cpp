// A snapshot's bytes: the PNG encoder's, or the text screen's rows.
#include "platform/common/snapshot_bytes.h"

#include <vector>

#include "platform/common/message.h"
#include "platform/common/png.h"
#include "platform/pc/adapter.h"
#include "platform/pc/text_screen.h"

namespace common {

bool IsTextSnapshot(const std::string& path) { return EndsWithAnyCase(path, ".txt"); }

// TextRowUtf8 returns the number of bytes it put in `line`, so no terminating zero is needed. Each
// row ends in LF, the last one too.
std::string TextScreenRows() {
  std::string rows;
  for (int row = 0; row < pc::kTextRows; ++row) {
    char line[pc::kTextRowUtf8Bytes];
    rows.append(line, pc::TextRowUtf8(pc::g_adapter.text, row, line));
    rows += '\n';
  }
  return rows;
}

// Any name not ending in .txt gets a PNG. For .txt the adapter must be in text mode 03h; otherwise
// the result is false and `bytes` is untouched.
bool SnapshotBytes(const std::string& path, int64_t frame, std::string& bytes) {
  if (!IsTextSnapshot(path)) {
    const std::vector<uint8_t> png = EncodeMonitorPng(frame);
    bytes.assign(png.begin(), png.end());
    return true;
  }
  if (pc::g_adapter.mode != 0x03) return false;
  bytes = TextScreenRows();
  return true;
}

}  // namespace common
