// libFuzzer entry for FuzzKeyDecoder.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzKeyDecoder(data, size);
  return 0;
}
