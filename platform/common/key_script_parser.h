// A key script, `KEY[@FRAME],...`: each item is pressed at its frame, or at
// the frame of the item before it (frame 0 for the first). KEY is one
// printable character other than `,` and `@`, a name (enter, esc, f1 ...),
// or #N for a raw code 0 to 255.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/key_script.h"

namespace common {

// Parses a script; on a fault returns false with `error` naming it.
bool ParseKeyScript(std::string_view script, std::vector<pc::ScriptKey>& keys, std::string& error);

}  // namespace common
