// The picture kept scaled as indices.
#include "platform/host/display/index_scaler.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#if !defined(__clang__)
// GCC 12 takes the intrinsics' own undefined registers for uninitialised
// variables.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace host {

// The 256 colours as four planes of bytes (byte p of entry i at 256p + i).
struct IndexColours {
  alignas(64) uint8_t planes[4 * 256];
  bool stream;  // the target is larger than the caches: streaming stores
};

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// With AVX-512's byte permutes, 64 dots at a time: the 256 colours as four
// planes of bytes, each looked up by two 128-entry permutes, then
// interleaved into pixels. The interleave works within 128-bit lanes, so
// the indices are kept in the order that makes its pixels come out in
// order (IndexScaler::Slot).
#define PALETTE_DEMO_VECTOR_CODE 1
#define PALETTE_DEMO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct Sixty4 {
  __m512i q[4];  // dots 0-15, 16-31, 32-47, 48-63
};

PALETTE_DEMO_AVX512 inline Sixty4 LookUp64(const uint8_t* lookup_bytes, const uint8_t* indices) {
  const __m512i at = _mm512_loadu_si512(indices);
  const __mmask64 high = _mm512_movepi8_mask(at);
  __m512i plane[4];
  for (int p = 0; p < 4; ++p) {
    const uint8_t* bytes = lookup_bytes + 256 * p;
    const __m512i low = _mm512_permutex2var_epi8(_mm512_load_si512(bytes), at, _mm512_load_si512(bytes + 64));
    const __m512i up = _mm512_permutex2var_epi8(_mm512_load_si512(bytes + 128), at, _mm512_load_si512(bytes + 192));
    plane[p] = _mm512_mask_blend_epi8(high, low, up);
  }
  const __m512i low01 = _mm512_unpacklo_epi8(plane[0], plane[1]), high01 = _mm512_unpackhi_epi8(plane[0], plane[1]);
  const __m512i low23 = _mm512_unpacklo_epi8(plane[2], plane[3]), high23 = _mm512_unpackhi_epi8(plane[2], plane[3]);
  return {{_mm512_unpacklo_epi16(low01, low23), _mm512_unpackhi_epi16(low01, low23),
           _mm512_unpacklo_epi16(high01, high23), _mm512_unpackhi_epi16(high01, high23)}};
}

// BlendColours for sixteen dots in 16-bit lanes: `take` holds the weight,
// `keep` 256 minus it, in both halves of each dot.
PALETTE_DEMO_AVX512 inline __m512i Blend(__m512i a, __m512i b, __m512i keep, __m512i take) {
  const __m512i low = _mm512_set1_epi32(0x00FF00FF);
  const __m512i rb = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(a, low), keep),
                                      _mm512_mullo_epi16(_mm512_and_si512(b, low), take));
  const __m512i ag = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(a, 8), keep),
                                      _mm512_mullo_epi16(_mm512_srli_epi16(b, 8), take));
  return _mm512_or_si512(_mm512_srli_epi16(rb, 8), _mm512_andnot_si512(low, ag));
}

PALETTE_DEMO_AVX512 inline __m512i Weights(const uint32_t* weights) {
  const __m512i w = _mm512_loadu_si512(weights);
  return _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
}

// Writes a row's dots, given sixteen at a time in order, in aligned
// stores: the dots before the first 64-byte boundary go out first, and
// each aligned store takes the end of one group and the start of the next.
// A target larger than the caches is written with streaming stores: the
// window system reads it next, from another core, so caching it here would
// only cost each line a read and a transfer back at the next frame (on a
// smaller one, caching wins).
class Streamer {
 public:
  PALETTE_DEMO_AVX512 Streamer(uint32_t* out, size_t count, bool stream) : out_(out), count_(count), stream_(stream) {
    head_ = (64 - (reinterpret_cast<uintptr_t>(out) & 63)) % 64 / 4;
    if (head_ > count_) head_ = count_;
    shift_ = _mm512_add_epi32(_mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
                              _mm512_set1_epi32(static_cast<int>(head_)));
  }

  PALETTE_DEMO_AVX512 void Put(__m512i dots) {
    if (given_ == 0) {
      _mm512_mask_storeu_epi32(out_, static_cast<__mmask16>((1u << head_) - 1), dots);
    } else {
      const size_t at = head_ + given_ - 16;
      const __m512i aligned = _mm512_permutex2var_epi32(last_, shift_, dots);
      if (at + 16 <= count_) {
        if (stream_) {
          _mm512_stream_si512(reinterpret_cast<__m512i*>(out_ + at), aligned);
        } else {
          _mm512_store_si512(out_ + at, aligned);
        }
      } else if (at < count_) {
        _mm512_mask_storeu_epi32(out_ + at, static_cast<__mmask16>((1u << (count_ - at)) - 1), aligned);
      }
    }
    last_ = dots;
    given_ += 16;
  }

  PALETTE_DEMO_AVX512 void Finish() {
    const size_t at = head_ + given_ - 16;
    if (given_ == 0 || at >= count_) return;
    const __m512i aligned = _mm512_permutex2var_epi32(last_, shift_, _mm512_setzero_si512());
    _mm512_mask_storeu_epi32(out_ + at, static_cast<__mmask16>((1u << (count_ - at)) - 1), aligned);
  }

 private:
  uint32_t* out_;
  size_t count_;
  bool stream_;
  size_t head_, given_ = 0;
  __m512i shift_, last_ = _mm512_setzero_si512();
};

PALETTE_DEMO_AVX512 void VectorRow(const IndexColours& colours, const uint8_t* a, const uint8_t* b,
                                   const uint32_t* weights, uint32_t* out, size_t count) {
  const uint8_t* bytes = colours.planes;
  const __m512i full = _mm512_set1_epi16(256);
  Streamer out_dots(out, count, colours.stream);
  for (size_t x = 0; x < count; x += 64) {
    Sixty4 dots = LookUp64(bytes, a + x);
    if (b) {
      const Sixty4 right = LookUp64(bytes, b + x);
      for (int i = 0; i < 4; ++i) {
        const __m512i take = Weights(weights + x + 16 * i);
        dots.q[i] = Blend(dots.q[i], right.q[i], _mm512_sub_epi16(full, take), take);
      }
    }
    for (int i = 0; i < 4 && x + 16 * i < count; ++i) out_dots.Put(dots.q[i]);
  }
  out_dots.Finish();
}

PALETTE_DEMO_AVX512 void VectorBlendedRow(const IndexColours& colours, const uint8_t* a, const uint8_t* b,
                                          const uint8_t* c, const uint8_t* d, const uint32_t* weights,
                                          uint32_t row_weight, uint32_t* out, size_t count) {
  const uint8_t* bytes = colours.planes;
  const __m512i full = _mm512_set1_epi16(256);
  const __m512i row_take = _mm512_set1_epi16(static_cast<int16_t>(row_weight));
  const __m512i row_keep = _mm512_sub_epi16(full, row_take);
  Streamer out_dots(out, count, colours.stream);
  for (size_t x = 0; x < count; x += 64) {
    Sixty4 top = LookUp64(bytes, a + x), bottom = LookUp64(bytes, c + x);
    if (b) {
      const Sixty4 top_right = LookUp64(bytes, b + x), bottom_right = LookUp64(bytes, d + x);
      for (int i = 0; i < 4; ++i) {
        const __m512i take = Weights(weights + x + 16 * i), keep = _mm512_sub_epi16(full, take);
        top.q[i] = Blend(top.q[i], top_right.q[i], keep, take);
        bottom.q[i] = Blend(bottom.q[i], bottom_right.q[i], keep, take);
      }
    }
    for (int i = 0; i < 4 && x + 16 * i < count; ++i) out_dots.Put(Blend(top.q[i], bottom.q[i], row_keep, row_take));
  }
  out_dots.Finish();
}

bool HasVectorCode() { return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"); }
#else
bool HasVectorCode() { return false; }
#endif

// Where streaming stores started to pay on the machines measured: between
// 960x720 and 1280x960.
constexpr size_t kStreamDots = 1000000;

}  // namespace

IndexScaler::IndexScaler() : vector_code_(HasVectorCode()) {}

size_t IndexScaler::Slot(size_t x) {
  // Dot 16m + 4k + j of a block of 64 comes out of lane k of the
  // interleave's m-th register, fed by byte 16k + 4m + j.
  const size_t o = x % 64, m = o / 16, k = o / 4 % 4, j = o % 4;
  return x - o + 16 * k + 4 * m + j;
}

void IndexScaler::SetSize(int width, int height, int source_width, int source_height) {
  width_ = width;
  source_width_ = source_width;
  source_height_ = source_height;
  rows_ = common::PictureScaler::Taps(source_height, height);
  if (!vector_code_) {
    picture_.assign(static_cast<size_t>(source_width) * static_cast<size_t>(source_height), 0);
    fallback_.SetSize(width, height, source_width, source_height);
    return;
  }
  stride_ = (static_cast<size_t>(width) + 63) / 64 * 64;
  const std::vector<common::PictureScaler::Tap> columns = common::PictureScaler::Taps(source_width, width);
  column_first_.assign(stride_, 0);
  column_second_.assign(stride_, 0);
  column_weight_.assign(stride_, 0);
  seams_ = false;
  for (size_t x = 0; x < columns.size(); ++x) {
    column_first_[Slot(x)] = columns[x].first;
    column_second_[Slot(x)] = columns[x].second;
    column_weight_[x] = columns[x].weight;
    if (columns[x].weight != 0) seams_ = true;
  }
  const size_t size = static_cast<size_t>(source_height) * stride_;
  first_.assign(size, 0);
  second_.assign(seams_ ? size : 0, 0);
}

void IndexScaler::Map(const uint8_t* pixels, int first, int last) {
  for (int y = first < 0 ? 0 : first; y <= last && y < source_height_; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(source_width_);
    if (!vector_code_) {
      std::copy(row, row + source_width_, &picture_[static_cast<size_t>(y) * static_cast<size_t>(source_width_)]);
      continue;
    }
    uint8_t* indices = &first_[static_cast<size_t>(y) * stride_];
    for (size_t x = 0; x < stride_; ++x) indices[x] = row[column_first_[x]];
    if (!seams_) continue;
    indices = &second_[static_cast<size_t>(y) * stride_];
    for (size_t x = 0; x < stride_; ++x) indices[x] = row[column_second_[x]];
  }
}

int IndexScaler::Draw(const uint32_t* lookup, uint32_t* out, int pitch_pixels, int first, int last, int& count) {
  if (!vector_code_) return fallback_.ScaleRows(picture_.data(), lookup, out, pitch_pixels, first, last, count);
  int first_target = -1;
  count = 0;
#ifdef PALETTE_DEMO_VECTOR_CODE
  IndexColours colours;
  colours.stream = static_cast<size_t>(width_) * rows_.size() > kStreamDots;
  for (int i = 0; i < 256; ++i) {
    for (int p = 0; p < 4; ++p) colours.planes[256 * p + i] = static_cast<uint8_t>(lookup[i] >> (8 * p));
  }
  const size_t width = static_cast<size_t>(width_);
  for (size_t y = 0; y < rows_.size(); ++y) {
    const common::PictureScaler::Tap& tap = rows_[y];
    if (tap.second < first || tap.first > last) continue;
    if (first_target < 0) first_target = static_cast<int>(y);
    count = static_cast<int>(y) - first_target + 1;
    uint32_t* target = out + y * static_cast<size_t>(pitch_pixels);
    const size_t upper = tap.first * stride_, lower = tap.second * stride_;
    const uint8_t* upper_second = seams_ ? &second_[upper] : nullptr;
    if (tap.weight == 0) {
      VectorRow(colours, &first_[upper], upper_second, column_weight_.data(), target, width);
    } else {
      VectorBlendedRow(colours, &first_[upper], upper_second, &first_[lower], seams_ ? &second_[lower] : nullptr,
                       column_weight_.data(), tap.weight, target, width);
    }
  }
  _mm_sfence();  // the streaming stores reach memory before the window system reads it
#endif
  return first_target < 0 ? 0 : first_target;
}

void IndexScaler::Draw(const uint32_t* lookup, uint32_t* out, int pitch_pixels) {
  int count;
  Draw(lookup, out, pitch_pixels, 0, source_height_ - 1, count);
}

}  // namespace host
