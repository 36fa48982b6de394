// The picture scaler.
#include "platform/common/scaler.h"

#include <math.h>
#include <string.h>

namespace common {

// For 200 rows shown on 480, `factor` is 3 and `blown_up` 600. Target row 2 samples p = 2.5 * 600
// / 480 - 0.5 = 2.625, between blown-up rows 2 and 3, which are source rows 0 and 1: the tap is
// {0, 1, 160}. Row 1 samples 1.375, where both neighbours are copies of source row 0, so it needs
// no blend.
std::vector<PictureScaler::Tap> PictureScaler::Taps(int source_size, int target_size) {
  std::vector<Tap> taps(static_cast<size_t>(target_size));
  const int factor = (target_size + source_size - 1) / source_size;
  const int blown_up = source_size * factor;
  for (int i = 0; i < target_size; ++i) {
    // The centre of target pixel i in blown-up pixels, as linear filtering
    // samples it.
    double p = (i + 0.5) * blown_up / target_size - 0.5;
    // `blown_up` is at least `target_size`, so p lies in range already; the two clamps only catch
    // floating-point rounding.
    if (p < 0) p = 0;
    if (p > blown_up - 1) p = blown_up - 1;
    const int below = static_cast<int>(floor(p));
    const int above = below + 1 < blown_up ? below + 1 : below;
    int weight = static_cast<int>(lround((p - below) * 256));
    Tap tap = {static_cast<uint16_t>(below / factor), static_cast<uint16_t>(above / factor), 0};
    if (tap.first != tap.second && weight > 0) {
      // A fraction just under 1 rounds to 256, which means the second source alone.
      if (weight >= 256) {
        tap.first = tap.second;
      } else {
        tap.weight = static_cast<uint16_t>(weight);
      }
    }
    // Without a blend both ends name the same source, so ScaleRows can use `second` as the last
    // row a tap needs.
    if (tap.weight == 0) tap.second = tap.first;
    taps[static_cast<size_t>(i)] = tap;
  }
  return taps;
}

// `weight` must be 0 to 256. The two products then add up to at most 255 * 256 = 65280, which fits
// 16 bits.
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t count, uint32_t weight) {
  // Byte by byte in 16-bit arithmetic, which compilers turn into vector code.
  const uint8_t* a8 = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* b8 = reinterpret_cast<const uint8_t*>(b);
  uint8_t* out8 = reinterpret_cast<uint8_t*>(out);
  const uint16_t keep = static_cast<uint16_t>(256 - weight), take = static_cast<uint16_t>(weight);
  for (size_t i = 0; i < count * 4; ++i) {
    out8[i] = static_cast<uint8_t>((static_cast<uint16_t>(a8[i] * keep) + static_cast<uint16_t>(b8[i] * take)) >> 8);
  }
}

void PictureScaler::SetSize(int width, int height, int source_width, int source_height) {
  source_width_ = source_width < kMaxSourceWidth ? source_width : kMaxSourceWidth;
  columns_ = Taps(source_width, width);
  column_source_.resize(columns_.size());
  // SetSize may be called again for a new size, and the push_back below would otherwise add to the
  // old list.
  blended_columns_.clear();
  for (size_t x = 0; x < columns_.size(); ++x) {
    column_source_[x] = columns_[x].first;
    if (columns_[x].weight != 0) blended_columns_.push_back({static_cast<uint32_t>(x), columns_[x]});
  }
  rows_ = Taps(source_height, height);
  row_a_.assign(static_cast<size_t>(width), 0);
  row_b_.assign(static_cast<size_t>(width), 0);
}

void PictureScaler::ExpandRow(const uint8_t* source_row, const uint32_t* lookup, uint32_t* out) const {
  // On the stack, where nothing else can alias it.
  uint32_t colours[kMaxSourceWidth];
  const int source_width = source_width_;
  for (int x = 0; x < source_width; ++x) colours[x] = lookup[source_row[x]];
  const size_t width = column_source_.size();
  const uint16_t* source = column_source_.data();
  // Every column first gets its nearest colour in a plain loop; the few on a seam are then
  // overwritten with their blend.
  for (size_t x = 0; x < width; ++x) out[x] = colours[source[x]];
  for (const BlendedColumn& c : blended_columns_) {
    out[c.x] = BlendColours(colours[c.tap.first], colours[c.tap.second], c.tap.weight);
  }
}

void PictureScaler::Scale(const uint8_t* pixels, const uint32_t* lookup, uint32_t* out, int pitch_pixels) {
  int count;
  // Source rows never decrease down the target, so the last tap's `second` is the highest in use
  // and no target row is skipped.
  ScaleRows(pixels, lookup, out, pitch_pixels, 0, rows_.empty() ? 0 : rows_.back().second, count);
}

// `out` is the start of the whole target, not of the part redrawn. A row is redrawn when either of
// its two sources is in the range: in the 200 to 480 case, a change in source row 1 alone also
// redraws target row 2. With nothing to draw, both the result and `count` are 0.
int PictureScaler::ScaleRows(const uint8_t* pixels, const uint32_t* lookup, uint32_t* out, int pitch_pixels, int first,
                             int last, int& count) {
  const size_t width = columns_.size();
  const size_t stride = static_cast<size_t>(source_width_);
  int first_target = -1;
  count = 0;
  // Rows are taken in order, so two expanded rows are all that is kept.
  row_a_source_ = row_b_source_ = -1;
  for (size_t y = 0; y < rows_.size(); ++y) {
    const Tap& tap = rows_[y];
    if (tap.second < first || tap.first > last) continue;
    if (first_target < 0) first_target = static_cast<int>(y);
    count = static_cast<int>(y) - first_target + 1;
    if (row_a_source_ != tap.first) {
      // After a seam the next target rows show what was its second source, already expanded in
      // row_b_. The swap reuses it, and row_b_ then holds the older row, so its number is cleared.
      if (row_b_source_ == tap.first) {
        row_a_.swap(row_b_);
        row_b_source_ = -1;
      } else {
        ExpandRow(pixels + tap.first * stride, lookup, row_a_.data());
      }
      row_a_source_ = tap.first;
    }
    uint32_t* target = out + y * static_cast<size_t>(pitch_pixels);
    if (tap.weight == 0) {
      memcpy(target, row_a_.data(), width * sizeof(uint32_t));
      continue;
    }
    if (row_b_source_ != tap.second) {
      ExpandRow(pixels + tap.second * stride, lookup, row_b_.data());
      row_b_source_ = tap.second;
    }
    BlendRows(row_a_.data(), row_b_.data(), target, width, tap.weight);
  }
  return first_target < 0 ? 0 : first_target;
}

bool ChangedRows(const uint8_t* before, const uint8_t* after, int width, int height, int& first, int& last) {
  const size_t row_bytes = static_cast<size_t>(width);
  const auto same = [&](int row) { return memcmp(before + row * row_bytes, after + row * row_bytes, row_bytes) == 0; };
  first = 0;
  while (first < height && same(first)) ++first;
  // `last` is not set in this case. Past this point row `first` differs, which is what stops the
  // backward search.
  if (first == height) return false;
  last = height - 1;
  while (same(last)) --last;
  return true;
}

}  // namespace common
