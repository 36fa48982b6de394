// PNG files read back for the tests through libpng: as RGB for what a
// display showed, or as the indices and palette an indexed PNG holds.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

namespace test_support {

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // rows top to bottom, 3 bytes a pixel
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Any PNG, converted to 8-bit RGB; false if it cannot be read.
bool ReadPng(const std::string& path, RgbPicture& picture);

struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;   // one index a pixel
  std::vector<unsigned char> palette;  // 3 bytes an entry, as many entries as the file holds
  bool operator==(const IndexedPicture& o) const {
    return width == o.width && height == o.height && pixels == o.pixels && palette == o.palette;
  }
};

// An 8-bit indexed PNG as it is stored; false if it cannot be read or is
// stored any other way.
bool ReadIndexedPng(const std::string& path, IndexedPicture& picture);

}  // namespace test_support
