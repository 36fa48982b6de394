// Deflate, our own: the zlib stream the PNG encoder puts in its IDAT chunk.
#pragma once

#include <stdint.h>

#include <vector>

namespace common {

// A zlib stream (RFC 1950) of `data`; the same input always gives the same
// bytes, on every machine.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data);

}  // namespace common
