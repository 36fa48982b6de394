// The half-block painter of the terminal display.
#include "platform/host/display/terminal_painter.h"

#include <stdlib.h>

#include <algorithm>
#include <string>

#include "platform/pc/adapter.h"

namespace host {

namespace {

const char kBeginUpdate[] = "\033[?2026h";  // synchronized output
const char kEndUpdate[] = "\033[?2026l";
const char kUpperHalf[] = "\xE2\x96\x80";  // U+2580
const char kLowerHalf[] = "\xE2\x96\x84";  // U+2584
const char kFullBlock[] = "\xE2\x96\x88";  // U+2588

// The attribute controller's overscan colour (register 11h), which every
// mode set clears: the border is the DAC's entry 0.
constexpr uint8_t kOverscanColour = 0;

// The levels of the 256-colour cube, 16 + 36r + 6g + b.
constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int NearestLevel(uint8_t v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (abs(kCubeLevels[i] - v) < abs(kCubeLevels[best] - v)) best = i;
  }
  return best;
}

int Square(int v) { return v * v; }

// Colour codes are most of what is sent: each cell's bytes are put
// together in a small buffer, digits without printf, and appended at once.
void PutNumber(int n, char*& out) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) *out++ = digits[--count];
}

void PutText(const char* text, char*& out) {
  while (*text) *out++ = *text++;
}

void PutHex2(uint8_t v, char*& out) {
  static const char kDigits[] = "0123456789abcdef";
  *out++ = kDigits[v >> 4];
  *out++ = kDigits[v & 15];
}

}  // namespace

uint8_t NearestOf256(uint8_t red, uint8_t green, uint8_t blue) {
  const int r = NearestLevel(red), g = NearestLevel(green), b = NearestLevel(blue);
  const int cube_distance =
      Square(kCubeLevels[r] - red) + Square(kCubeLevels[g] - green) + Square(kCubeLevels[b] - blue);
  // The grey ramp 232..255 is 8, 18, ..., 238.
  const int mean = (red + green + blue) / 3;
  int grey = (mean - 3) / 10;
  if (grey < 0) grey = 0;
  if (grey > 23) grey = 23;
  const int level = 8 + 10 * grey;
  const int grey_distance = Square(level - red) + Square(level - green) + Square(level - blue);
  if (grey_distance < cube_distance) return static_cast<uint8_t>(232 + grey);
  return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

void TerminalPainter::SetSize(int columns, int rows, TerminalColours colours) {
  columns_ = columns;
  rows_ = rows;
  colours_ = colours;
  too_small_ = columns < kMinColumns || rows < kMinRows;
  cells_ = too_small_ ? Rect{0, 0, 0, 0} : FitToCells(columns, rows);
  const int width = cells_.width, height = cells_.height * 2;
  x_begin_.assign(static_cast<size_t>(width) + 1, 0);
  y_begin_.assign(static_cast<size_t>(height) + 1, 0);
  for (int i = 0; i <= width && width > 0; ++i) x_begin_[static_cast<size_t>(i)] = i * pc::kScreenWidth / width;
  for (int i = 0; i <= height && height > 0; ++i) y_begin_[static_cast<size_t>(i)] = i * pc::kScreenHeight / height;
  x_nearest_.assign(static_cast<size_t>(width), 0);
  y_nearest_.assign(static_cast<size_t>(height), 0);
  for (int i = 0; i < width; ++i) x_nearest_[static_cast<size_t>(i)] = (2 * i + 1) * pc::kScreenWidth / (2 * width);
  for (int i = 0; i < height; ++i) y_nearest_[static_cast<size_t>(i)] = (2 * i + 1) * pc::kScreenHeight / (2 * height);
  next_.assign(static_cast<size_t>(cells_.width) * static_cast<size_t>(cells_.height), Cell{0, 0});
  // The most picture pixels a half cell covers.
  const int most = width > 0 && height > 0 ? (pc::kScreenWidth / width + 1) * (pc::kScreenHeight / height + 1) : 0;
  reciprocals_.assign(static_cast<size_t>(most) + 1, 0);
  for (int count = 1; count <= most; ++count) {
    reciprocals_[static_cast<size_t>(count)] = ((uint64_t{1} << 40) + static_cast<uint64_t>(count) - 1) / count;
  }
  Invalidate();
}

void TerminalPainter::Invalidate() {
  shown_.assign(next_.size(), Cell{kUnknown, kUnknown});
  border_ = kUnknown;
  cleared_ = false;
  std::fill(std::begin(palette_), std::end(palette_), kUnknown);
}

// Palette mode: one index per half-block pixel, never a mean of several,
// since the terminal colours a cell by an index, not by a colour.
void TerminalPainter::SampleIndices(const uint8_t* pixels, uint8_t pel_mask) {
  const size_t width = static_cast<size_t>(cells_.width);
  for (size_t y = 0; y < y_nearest_.size(); ++y) {
    const uint8_t* row = pixels + y_nearest_[y] * pc::kScreenWidth;
    Cell* cells = &next_[(y / 2) * width];
    for (size_t x = 0; x < width; ++x) {
      const uint32_t index = row[x_nearest_[x]] & pel_mask;
      (y % 2 == 0 ? cells[x].top : cells[x].bottom) = index;
    }
  }
}

// Palette mode: the DAC entries whose colour the terminal does not hold
// yet, expanded to 8 bits as the screen shows them, all in one OSC 4: a
// terminal may redraw its whole screen for each one (xterm takes 4 ms a
// frame for 200 entries in one, 60 ms in seven).
void TerminalPainter::PutPalette(const uint8_t (*dac)[3], std::string& out) {
  bool first = true;
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb c = pc::DacToRgb(dac[i]);
    const uint8_t r = c.r, g = c.g, b = c.b;
    const uint32_t colour = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    if (palette_[i] == colour) continue;
    palette_[i] = colour;
    char buffer[32];
    char* p = buffer;
    PutText(first ? "\033]4;" : ";", p);
    first = false;
    PutNumber(i, p);
    PutText(";rgb:", p);
    PutHex2(r, p);
    *p++ = '/';
    PutHex2(g, p);
    *p++ = '/';
    PutHex2(b, p);
    out.append(buffer, static_cast<size_t>(p - buffer));
  }
  if (!first) out += '\a';
}

// Each pixel of the half-block picture is the mean colour of the picture's
// pixels it covers, rounded to the DAC's 64 levels: finer steps than the
// hardware's would change cells, and cost bytes, every frame for nothing a
// viewer can tell.
void TerminalPainter::Sample(const uint8_t* pixels, const uint8_t (*dac)[3], uint8_t pel_mask) {
  const int width = cells_.width;
  // Red, green and blue side by side in 21-bit fields, so one addition sums
  // all three; a pixel covers at most a few hundred picture pixels.
  uint64_t packed[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = dac[i & pel_mask];
    packed[i] = uint64_t{c[0]} | (uint64_t{c[1]} << 21) | (uint64_t{c[2]} << 42);
  }
  constexpr uint64_t kField = (uint64_t{1} << 21) - 1;
  // A colour of the DAC's 64 levels a channel as a cell's code: 24-bit, or
  // the nearest of the 256. A frame holds few colours (at most 256 where a
  // cell's half is one pixel): each one's nearest is searched for once, and
  // kept.
  const bool cube = colours_ == TerminalColours::kCube256;
  if (cube && nearest_.empty()) nearest_.assign(size_t{1} << 18, 0);
  uint16_t* nearest = nearest_.data();
  const auto code = [cube, nearest](uint32_t r6, uint32_t g6, uint32_t b6) -> uint32_t {
    const auto expand = [](uint32_t v) { return static_cast<uint32_t>(pc::ExpandIntensity(static_cast<uint8_t>(v))); };
    if (!cube) return expand(r6) << 16 | expand(g6) << 8 | expand(b6);
    uint16_t& known = nearest[r6 << 12 | g6 << 6 | b6];
    if (known == 0) {
      known = static_cast<uint16_t>(NearestOf256(static_cast<uint8_t>(expand(r6)), static_cast<uint8_t>(expand(g6)),
                                                 static_cast<uint8_t>(expand(b6))) +
                                    1);
    }
    return known - 1u;
  };
  // A half cell of one pixel is its entry's code.
  uint32_t codes[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = dac[i & pel_mask];
    codes[i] = code(c[0], c[1], c[2]);
  }
  std::vector<uint64_t>& sums = sums_;
  sums.resize(static_cast<size_t>(width));
  for (int y = 0; y < cells_.height * 2; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const int y0 = y_begin_[static_cast<size_t>(y)], y1 = y_begin_[static_cast<size_t>(y) + 1];
    for (int py = y0; py < y1; ++py) {
      const uint8_t* row = pixels + py * pc::kScreenWidth;
      for (int x = 0; x < width; ++x) {
        uint64_t sum = 0;
        for (int px = x_begin_[static_cast<size_t>(x)]; px < x_begin_[static_cast<size_t>(x) + 1]; ++px)
          sum += packed[row[px]];
        sums[static_cast<size_t>(x)] += sum;
      }
    }
    for (int x = 0; x < width; ++x) {
      const uint32_t count =
          static_cast<uint32_t>((y1 - y0) * (x_begin_[static_cast<size_t>(x) + 1] - x_begin_[static_cast<size_t>(x)]));
      Cell& cell = next_[static_cast<size_t>(y / 2) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      uint32_t& half = y % 2 == 0 ? cell.top : cell.bottom;
      if (count == 1) {
        half = codes[pixels[y0 * pc::kScreenWidth + x_begin_[static_cast<size_t>(x)]]];
        continue;
      }
      const uint64_t sum = sums[static_cast<size_t>(x)];
      // The rounded means, dividing by multiplying: 2^40 / count, rounded
      // up, is exact for sums this small.
      const uint64_t reciprocal = reciprocals_[count];
      const auto mean = [&](uint64_t field) { return static_cast<uint32_t>((field + count / 2) * reciprocal >> 40); };
      half = code(mean(sum & kField), mean((sum >> 21) & kField), mean((sum >> 42) & kField));
    }
  }
}

// In palette mode the border is the entry itself, so that it follows the
// DAC as the picture does.
uint32_t TerminalPainter::BorderColour(const uint8_t (*dac)[3], uint8_t pel_mask) const {
  const uint8_t index = kOverscanColour & pel_mask;
  if (colours_ == TerminalColours::kPalette) return index;
  const uint8_t r = pc::ExpandIntensity(dac[index][0]), g = pc::ExpandIntensity(dac[index][1]),
                b = pc::ExpandIntensity(dac[index][2]);
  if (colours_ == TerminalColours::kTrueColour) return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  return NearestOf256(r, g, b);
}

// Every cell outside the picture's, in the border's colour.
void TerminalPainter::PaintBorder(uint32_t colour, std::string& out) {
  const Cell cell = {colour, colour};
  for (int row = 0; row < rows_; ++row) {
    const bool beside = row >= cells_.y && row < cells_.y + cells_.height;
    for (int column = 0; column < columns_; ++column) {
      if (beside && column == cells_.x) column = cells_.x + cells_.width;
      if (column < columns_) AppendCell(row, column, cell, out);
    }
  }
  border_ = colour;
}

void TerminalPainter::PutColour(bool foreground, uint32_t colour, char*& out) const {
  if (colours_ == TerminalColours::kTrueColour) {
    PutText(foreground ? "38;2;" : "48;2;", out);
    PutNumber(static_cast<int>(colour >> 16), out);
    *out++ = ';';
    PutNumber(static_cast<int>((colour >> 8) & 0xFF), out);
    *out++ = ';';
    PutNumber(static_cast<int>(colour & 0xFF), out);
  } else {
    // A cube index, or in palette mode a DAC index.
    PutText(foreground ? "38;5;" : "48;5;", out);
    PutNumber(static_cast<int>(colour), out);
  }
}

void TerminalPainter::AppendCell(int row, int column, const Cell& cell, std::string& text) {
  char buffer[96];  // a cursor move, two colours and a glyph at most
  char* out = buffer;
  if (cursor_row_ != row || cursor_column_ != column) {
    PutText("\033[", out);
    if (cursor_row_ == row && column > cursor_column_) {
      PutNumber(column - cursor_column_, out);
      *out++ = 'C';
    } else {
      PutNumber(row + 1, out);
      *out++ = ';';
      PutNumber(column + 1, out);
      *out++ = 'H';
    }
  }
  // Pick the glyph that needs the fewest colour changes.
  const char* glyph;
  uint32_t foreground = foreground_, background = background_;
  if (cell.top == cell.bottom) {
    if (background_ == cell.top) {
      glyph = " ";
    } else if (foreground_ == cell.top) {
      glyph = kFullBlock;
    } else {
      glyph = " ";
      background = cell.top;
    }
  } else {
    const int upper_cost = (foreground_ != cell.top) + (background_ != cell.bottom);
    const int lower_cost = (foreground_ != cell.bottom) + (background_ != cell.top);
    if (lower_cost < upper_cost) {
      glyph = kLowerHalf;
      foreground = cell.bottom;
      background = cell.top;
    } else {
      glyph = kUpperHalf;
      foreground = cell.top;
      background = cell.bottom;
    }
  }
  if (foreground != foreground_ || background != background_) {
    PutText("\033[", out);
    if (foreground != foreground_) PutColour(true, foreground, out);
    if (foreground != foreground_ && background != background_) *out++ = ';';
    if (background != background_) PutColour(false, background, out);
    *out++ = 'm';
    foreground_ = foreground;
    background_ = background;
  }
  PutText(glyph, out);
  text.append(buffer, static_cast<size_t>(out - buffer));
  // At the last column the cursor waits to wrap; where it goes next varies.
  if (column + 1 >= columns_) {
    cursor_row_ = -1;
  } else {
    cursor_row_ = row;
    cursor_column_ = column + 1;
  }
}

void TerminalPainter::Paint(const uint8_t* pixels, const uint8_t (*dac)[3], uint8_t pel_mask, std::string& out,
                            bool same_pixels) {
  const size_t start = out.size();
  const bool cleared_before = cleared_;
  out += kBeginUpdate;
  if (!cleared_) {
    out += "\033[0m\033[H\033[2J";
    foreground_ = background_ = kUnknown;
    cursor_row_ = 0;
    cursor_column_ = 0;
    cleared_ = true;
    if (too_small_) {
      std::string line = "The terminal is too small for the picture: it needs " + std::to_string(kMinColumns) + "x" +
                         std::to_string(kMinRows) + " cells.";
      if (static_cast<int>(line.size()) > columns_) line.resize(static_cast<size_t>(columns_ > 0 ? columns_ : 0));
      out += line;
      cursor_row_ = -1;
    }
  }
  // In palette mode a cell is an index: the same pixels, the same cells.
  const bool cells_known = colours_ == TerminalColours::kPalette && same_pixels && cleared_before;
  if (!too_small_) {
    if (colours_ == TerminalColours::kPalette) {
      // The colours first: a terminal that shows the update as it comes
      // draws the new cells in their own colours at once.
      PutPalette(dac, out);
      if (!cells_known) SampleIndices(pixels, pel_mask);
    } else {
      Sample(pixels, dac, pel_mask);
    }
  }
  if (!too_small_) {
    const uint32_t border = BorderColour(dac, pel_mask);
    if (border != border_) PaintBorder(border, out);
  }
  if (!too_small_ && !cells_known) {
    for (int row = 0; row < cells_.height; ++row) {
      for (int column = 0; column < cells_.width; ++column) {
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(cells_.width) + static_cast<size_t>(column);
        if (next_[i] == shown_[i]) continue;
        AppendCell(cells_.y + row, cells_.x + column, next_[i], out);
        shown_[i] = next_[i];
      }
    }
  }
  if (out.size() == start + sizeof kBeginUpdate - 1) {
    out.resize(start);  // nothing changed
    return;
  }
  out += kEndUpdate;
}

}  // namespace host
