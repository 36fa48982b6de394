// Pictures of the adapter as 8-bit indexed PNG files.
#pragma once

#include <stdint.h>

#include <string>

namespace host {

// Writes the `width` x `height` picture at `pixels` with the DAC `dac` as
// its palette. The file appears complete or not at all; false with `error`
// set on failure.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t (*dac)[3],
                     std::string& error);

// Writes the monitor's picture of frame `frame` (320x200 or 720x400) with the
// current DAC.
bool WriteAdapterPng(const std::string& path, int64_t frame, std::string& error);

}  // namespace host
