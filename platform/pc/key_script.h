// A key script as the keyboard plays it: each key pressed at its frame
// (platform/common/key_script_parser.h reads one from text).
#pragma once

#include <stdint.h>

#include "platform/pc/dos_keys.h"

namespace pc {

struct ScriptKey {
  DosKey key;
  int64_t frame;
};

}  // namespace pc
