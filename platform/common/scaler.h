// The picture scaler of the window and the page: the monitor's picture
// (320x200, or the 720x400 text screen) to any size, with sharp pixels and no uneven rows.
// Each axis is blown up by the smallest whole number that reaches the target
// with nearest-pixel sampling and then brought down to it linearly; since
// the blown-up rows are whole copies, the linear step blends only across the
// seam between two picture rows (or columns).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace common {

class PictureScaler {
 public:
  static constexpr int kMaxSourceWidth = 720;

  // Prepares for a target of `width` x `height` pixels from a picture of
  // `source_width` (at most kMaxSourceWidth) x `source_height` (each at
  // least 1).
  void SetSize(int width, int height, int source_width = 320, int source_height = 200);
  int width() const { return static_cast<int>(columns_.size()); }
  int height() const { return static_cast<int>(rows_.size()); }

  // Writes the scaled picture of `pixels` (colour indices, rows of the
  // source width) through `lookup` (32-bit colours) to `out`, rows
  // `pitch_pixels` apart.
  void Scale(const uint8_t* pixels, const uint32_t* lookup, uint32_t* out, int pitch_pixels);
  // The same for only the target rows that show source rows `first` to
  // `last`; returns the first of them and sets `count`.
  int ScaleRows(const uint8_t* pixels, const uint32_t* lookup, uint32_t* out, int pitch_pixels, int first, int last,
                int& count);

  // One output column or row: source `first`, blended towards `second` by
  // weight/256.
  struct Tap {
    uint16_t first, second;
    uint16_t weight;  // 0: `first` alone
  };
  static std::vector<Tap> Taps(int source_size, int target_size);

 private:
  void ExpandRow(const uint8_t* source_row, const uint32_t* lookup, uint32_t* out) const;

  struct BlendedColumn {
    uint32_t x;
    Tap tap;
  };
  std::vector<Tap> columns_, rows_;
  std::vector<uint16_t> column_source_;  // the nearest picture column of each
  std::vector<BlendedColumn> blended_columns_;
  std::vector<uint32_t> row_a_, row_b_;  // expanded picture rows
  int source_width_ = 0;
  int row_a_source_ = -1, row_b_source_ = -1;
};

// The first and last rows in which two pictures of `width` x `height` colour
// indices differ; false when none do.
bool ChangedRows(const uint8_t* before, const uint8_t* after, int width, int height, int& first, int& last);

// a + (b - a) * weight / 256, for each of the four bytes; rows of `count`
// pixels at once below.
inline uint32_t BlendColours(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t rb = ((a & 0xFF00FFu) * (256 - weight) + (b & 0xFF00FFu) * weight) >> 8 & 0xFF00FFu;
  const uint32_t ag = (((a >> 8) & 0xFF00FFu) * (256 - weight) + ((b >> 8) & 0xFF00FFu) * weight) & 0xFF00FF00u;
  return rb | ag;
}
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t count, uint32_t weight);

}  // namespace common
