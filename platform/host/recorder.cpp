// Recording is not part of this build yet.
#include "platform/host/recorder.h"

namespace host {

bool RecorderOpen(const std::string&, std::string& error) {
  error = "--record: recording is not built into this program";
  return false;
}

void RecorderClose() {}

}  // namespace host
