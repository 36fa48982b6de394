// Turns the adapter's picture into what a terminal must be sent to show it:
// half-block characters, each cell two pixels (the upper one the foreground
// of U+2580, the lower the background). In 24-bit and 256-colour-cube mode
// each is an average of the picture's pixels it covers. In palette mode the
// terminal's own palette is the DAC: each is the index of the picture's
// pixel nearest its centre, and the DAC's entries are set in the terminal
// with OSC 4. Only cells and entries that changed since the last frame are
// sent, and colour codes the terminal already holds are left out. The cells
// around the picture show the VGA's border, as a monitor does around its
// picture: the overscan colour, which a mode set makes DAC entry 0.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/display/fit.h"

namespace host {

enum class TerminalColours { kTrueColour, kCube256, kPalette };

// The nearest colour of the 256-colour palette's 6x6x6 cube and grey ramp.
uint8_t NearestOf256(uint8_t red, uint8_t green, uint8_t blue);

class TerminalPainter {
 public:
  // A terminal of `columns` x `rows` cells; everything is drawn afresh next.
  void SetSize(int columns, int rows, TerminalColours colours);
  // The next Paint draws every cell, as after the screen was cleared, and in
  // palette mode sets every entry, as after the palette was given back.
  void Invalidate();
  bool TooSmall() const { return too_small_; }

  // Appends to `out` what brings the terminal from the last frame painted to
  // `pixels` (320x200) shown through `dac` and `pel_mask`, as one
  // synchronized update. Appends nothing when nothing changed.
  // `same_pixels` says the pixels and the pel mask are those of the last
  // Paint: in palette mode only the DAC is then looked at.
  void Paint(const uint8_t* pixels, const uint8_t (*dac)[3], uint8_t pel_mask, std::string& out,
             bool same_pixels = false);

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  struct Cell {
    uint32_t top, bottom;
    bool operator==(const Cell& other) const { return top == other.top && bottom == other.bottom; }
  };

  void Sample(const uint8_t* pixels, const uint8_t (*dac)[3], uint8_t pel_mask);
  void SampleIndices(const uint8_t* pixels, uint8_t pel_mask);
  void PutPalette(const uint8_t (*dac)[3], std::string& out);
  uint32_t BorderColour(const uint8_t (*dac)[3], uint8_t pel_mask) const;
  void PaintBorder(uint32_t colour, std::string& out);
  void PutColour(bool foreground, uint32_t colour, char*& out) const;
  void AppendCell(int row, int column, const Cell& cell, std::string& out);

  int columns_ = 0;
  int rows_ = 0;
  TerminalColours colours_ = TerminalColours::kTrueColour;
  bool too_small_ = true;
  bool cleared_ = false;  // the screen must be cleared first
  Rect cells_ = {0, 0, 0, 0};
  std::vector<int> x_begin_, y_begin_;      // picture columns and rows per pixel
  std::vector<int> x_nearest_, y_nearest_;  // the picture's pixel nearest each one's centre
  std::vector<Cell> shown_, next_;
  std::vector<uint64_t> sums_;         // per pixel column, while sampling
  std::vector<uint64_t> reciprocals_;  // 2^40 / n, rounded up, for n pixels
  // 256-colour mode: the nearest of the 256, plus 1 (0: not searched yet),
  // of each colour of the DAC's 64 levels a channel.
  std::vector<uint16_t> nearest_;
  // What the terminal holds: cursor (kUnknown row when not known) and colours.
  int cursor_row_ = -1, cursor_column_ = 0;
  uint32_t foreground_ = kUnknown, background_ = kUnknown;
  uint32_t border_ = kUnknown;  // the colour of the cells around the picture
  uint32_t palette_[256];       // palette mode: each entry's 24-bit colour in the terminal, or kUnknown
};

}  // namespace host
