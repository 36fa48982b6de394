// libFuzzer entry for FuzzKeyScript.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzKeyScript(data, size);
  return 0;
}
