// The window's picture kept scaled as colour indices: the same picture as
// PictureScaler's, but since the program mostly changes only the DAC, the
// scaling is done once, when the pixels or the size change, and a frame
// whose pixels stayed is one lookup per output dot into the 256 colours
// (a seam dot: two lookups blended, four where a row and a column seam
// cross), written straight to the target.
//
// Each picture row is kept expanded to the target's width (the first
// picture column each target column shows, and the second where it blends
// two); a target row names the one or two picture rows it shows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/common/scaler.h"

namespace host {

struct IndexColours;

class IndexScaler {
 public:
  // With AVX-512's byte permutes where the processor has them; elsewhere
  // the picture is kept as it is and scaled at each frame by PictureScaler,
  // whose row copies beat a lookup per dot there.
  IndexScaler();

  // Prepares for a target of `width` x `height` pixels from a picture of
  // `source_width` x `source_height` (each at least 1); Map the picture
  // next.
  void SetSize(int width, int height, int source_width = 320, int source_height = 200);
  int width() const { return width_; }
  int height() const { return static_cast<int>(rows_.size()); }

  // Takes picture rows `first` to `last` of `pixels` (colour indices, rows
  // of the source width).
  void Map(const uint8_t* pixels, int first, int last);
  // Writes through `lookup` (32-bit colours) the target rows that show
  // picture rows `first` to `last`, as mapped, to `out`, rows `pitch_pixels`
  // apart; returns the first of them and sets `count`.
  int Draw(const uint32_t* lookup, uint32_t* out, int pitch_pixels, int first, int last, int& count);
  // The whole picture.
  void Draw(const uint32_t* lookup, uint32_t* out, int pitch_pixels);

 private:
  // Where the index of target column `x` is kept in a row of indices: the
  // order in which the vector code's interleave puts the dots in order.
  static size_t Slot(size_t x);

  bool vector_code_;
  int width_ = 0, source_width_ = 0, source_height_ = 0;
  std::vector<common::PictureScaler::Tap> rows_;
  size_t stride_ = 0;   // a row of indices: the width in whole blocks of 64
  bool seams_ = false;  // some columns are blended
  // Per target column: the picture columns it shows (in Slot's order) and
  // their weight.
  std::vector<uint16_t> column_first_, column_second_;
  std::vector<uint32_t> column_weight_;
  // Per picture row, `stride_` indices each: of the first picture column
  // each target column shows, and (where columns are blended) the second.
  std::vector<uint8_t> first_, second_;
  // Without the vector code: the picture, and its scaler.
  std::vector<uint8_t> picture_;
  common::PictureScaler fallback_;
};

}  // namespace host
