// Integer line drawing with an accumulator stepping along the major axis.
#include "draw/draw.h"

#include "platform/platform.h"
#include "vga/vga.h"

namespace {

// DrawLine passes 16-bit differences widened to 32 bits, so even -32768 can be negated.
int32_t Magnitude(int32_t value) { return value < 0 ? -value : value; }

}  // namespace

int16_t SignOf(int32_t value) {
  if (value > 0) return 1;
  if (value < 0) return -1;
  return 0;
}

int16_t RoundHalfUp(int32_t value) {
  const int32_t whole = static_cast<int16_t>(static_cast<uint16_t>(value));
  // The rest is a multiple of 65,536, so it only picks between ceiling and floor, which agree for
  // an integer: 70000 splits into 4464 and 65536 and returns 4464.
  const int32_t frac = static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(whole));
  const double r = (static_cast<float>(frac) >= 0.5f) ? RuntimeCeil(static_cast<double>(value))
                                                      : RuntimeFloor(static_cast<double>(value));
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(RuntimeTrunc(r))));
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  const int32_t u = static_cast<int16_t>(static_cast<uint16_t>(x2 - x1));
  const int32_t v = static_cast<int16_t>(static_cast<uint16_t>(y2 - y1));

  // Diagonal step d1, straight step d2; x is the major axis unless |u| <= |v|.
  const int32_t d1x = SignOf(u);
  const int32_t d1y = SignOf(v);
  int32_t d2x = SignOf(u);
  int32_t d2y = 0;
  int32_t m = Magnitude(u);
  int32_t n = Magnitude(v);
  if (!(m > n)) {
    d2x = 0;
    d2y = SignOf(v);
    m = Magnitude(v);
    n = Magnitude(u);
  }

  // Starting at half of m centres the diagonal steps. From (0, 0) to (5, 2), m is 5, n is 2 and s
  // starts at 2, which plots (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
  int32_t s = m / 2;
  int16_t x = x1;
  int16_t y = y1;
  for (int16_t i = 0; i < RoundHalfUp(m); ++i) {
    PlotPixel(x, y, colour);
    s += n;
    if (s >= m) {
      // As n is at most m, one subtraction brings s back below m.
      s -= m;
      x = static_cast<int16_t>(x + d1x);
      y = static_cast<int16_t>(y + d1y);
    } else {
      x = static_cast<int16_t>(x + d2x);
      y = static_cast<int16_t>(y + d2y);
    }
  }
}
