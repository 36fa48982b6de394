// Pictures of the adapter as 8-bit indexed PNG files.
#pragma once

#include <stdint.h>

#include <string>

namespace host {

// Writes the 320x200 picture at `pixels` with the DAC `dac` as its palette.
// The file appears complete or not at all; false with `error` set on failure.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, const uint8_t (*dac)[3],
                     std::string& error);

// Writes the adapter's current picture and DAC.
bool WriteAdapterPng(const std::string& path, std::string& error);

}  // namespace host
