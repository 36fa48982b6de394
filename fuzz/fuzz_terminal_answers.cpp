// libFuzzer entry for FuzzTerminalAnswers.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTerminalAnswers(data, size);
  return 0;
}
