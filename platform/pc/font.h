// The glyphs of the text screen: code page 437 in an 8x16 console font of
// Debian's console-setup-linux, made into a table at build time by
// scripts/make_font_table.py. No glyph is drawn by hand.
#pragma once

#include <stdint.h>

namespace pc {

// 16 lines of each glyph, the top first; bit 7 is the leftmost dot.
extern const uint8_t kFont8x16[256][16];

// The character each byte stands for in code page 437 (00h is NUL).
extern const uint16_t kCodePage437[256];

}  // namespace pc
