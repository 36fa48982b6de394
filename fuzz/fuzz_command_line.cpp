// libFuzzer entry for FuzzCommandLine.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCommandLine(data, size);
  return 0;
}
