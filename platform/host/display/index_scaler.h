// The window's picture kept scaled as colour indices: the same picture as
// PictureScaler's, but since the program mostly changes only the DAC, the
// scaling is done once, when the pixels or the size change, and a frame
// whose pixels stayed is one lookup per output dot into the 256 colours
// (a seam dot: two lookups blended, four where a row and a column seam
// cross), written straight to the target.
//
// Each picture row is kept expanded to the target's width (the nearest
// picture column of each target column, and the right neighbour of each
// seam column); a target row names the one or two picture rows it shows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/common/scaler.h"

namespace host {

struct IndexColours;
struct IndexRows;

class IndexScaler {
 public:
  // `vector_code`: the processor's vector units where it has them (the
  // same pixels either way).
  explicit IndexScaler(bool vector_code = true) : vector_code_(vector_code) {}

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
  int Draw(const uint32_t* lookup, uint32_t* out, int pitch_pixels, int first, int last, int& count) const;
  // The whole picture.
  void Draw(const uint32_t* lookup, uint32_t* out, int pitch_pixels) const;

 private:
  void DrawRow(const IndexColours& colours, uint32_t* out, int source_row) const;
  void DrawBlendedRow(const IndexColours& colours, uint32_t* out, const common::PictureScaler::Tap& tap) const;

  // Where the index of target column `x` is kept in a row of indices.
  size_t Slot(size_t x) const;

  bool vector_code_;
  const IndexRows* rows_code_ = nullptr;
  int width_ = 0, source_width_ = 0, source_height_ = 0;
  size_t stride_ = 0;      // a row of indices: the width in whole blocks of 64
  bool swizzled_ = false;  // kept in the order the vector code reads them
  bool seams_ = false;     // some columns are blended
  std::vector<common::PictureScaler::Tap> rows_;
  // Per target column: the picture columns it shows (in Slot's order) and
  // their weight.
  std::vector<uint16_t> column_first_, column_second_;
  std::vector<uint32_t> column_weight_;
  // Per picture row, `stride_` indices each: of the first picture column
  // each target column shows, and (where columns are blended) the second.
  std::vector<uint8_t> first_, second_;
};

}  // namespace host
