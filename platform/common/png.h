// Pictures of the adapter as 8-bit indexed PNG files. The encoder is our own
// (zlib stream, deflate, CRC and Adler checksums included) and does no I/O, so
// the native program and the web page make the same bytes from the same frame.
#pragma once

#include <stdint.h>

#include <vector>

namespace common {

// The PNG of a `width` x `height` picture of colour indices, rows top to
// bottom, whose 256-entry palette is the DAC `dac` as the screen shows it.
// The same input always gives the same bytes, on every machine.
std::vector<uint8_t> EncodeIndexedPng(const uint8_t* pixels, int width, int height, const uint8_t (*dac)[3]);

// The PNG of the monitor's picture of frame `frame` (320x200 or 720x400, the
// cursor as that frame shows it) with the current DAC.
std::vector<uint8_t> EncodeMonitorPng(int64_t frame);

}  // namespace common
