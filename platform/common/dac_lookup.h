// The DAC as a display's own pixels: what a dot of each of the 256 indices
// shows, made once per change of the DAC and then read once per dot. The
// window, the web page and the palette views all make theirs here.
#pragma once

#include <stdint.h>

#include "platform/pc/adapter.h"

namespace common {

// Fills `lookup` with the colour each index shows, as `pack` turns a pc::Rgb
// into the display's pixel. The VGA ANDs a dot's index with the PEL mask
// (3C6h) before it reads the DAC, so index i shows entry i & `pel_mask`; a
// view of the DAC's own entries passes FFh.
template <typename Pack>
void DacLookup(const uint8_t (*dac)[3], uint8_t pel_mask, Pack pack, uint32_t lookup[256]) {
  for (int i = 0; i < 256; ++i) lookup[i] = pack(pc::DacToRgb(dac[i & pel_mask]));
}

}  // namespace common
