// A terminal that understands just what the terminal painter may send: cursor
// moves, colours, the half and full blocks, the clear, the synchronized-output
// brackets and, in palette mode, palette entries set with OSC 4. Anything
// else fails the test that feeds it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace test_support {

// What one cell shows: the colours of its upper and lower halves, each
// 0xRRGGBB, TerminalModel::kIndexed with a palette index, the terminal's own
// colour (kDefault), or -1 where nothing was written.
struct Shown {
  int64_t top = -1, bottom = -1;
  bool operator==(const Shown& o) const { return top == o.top && bottom == o.bottom; }
};

class TerminalModel {
 public:
  static constexpr int64_t kIndexed = 0x1000000;  // the low byte is a palette index
  static constexpr int64_t kDefault = -2;         // the terminal's own colour
  static constexpr int64_t kUnset = -3;           // a palette entry never set

  TerminalModel(int columns, int rows) : columns_(columns), rows_(rows), cells_(columns * rows) {}

  // Feeds the bytes; fails the test on anything the painter should not send.
  void Feed(const std::string& bytes);
  // Feeds one synchronized update given without its brackets.
  void FeedUpdate(const std::string& contents);

  const Shown& At(int row, int column) const { return cells_[row * columns_ + column]; }
  // What a cell shows with its indices resolved through the palette.
  Shown Seen(int row, int column) const {
    const Shown& cell = At(row, column);
    return Shown{Resolve(cell.top), Resolve(cell.bottom)};
  }
  int64_t Resolve(int64_t colour) const {
    if (colour < 0 || !(colour & kIndexed)) return colour;
    return palette_[colour & 0xFF];
  }
  const std::vector<int64_t>& palette() const { return palette_; }

  // Counts since the start: OSC 4 sequences, the entries they set and those
  // set to the colour they had; cells written; colour codes and the colours
  // in them given as RGB; the updates.
  int palette_sets() const { return palette_sets_; }
  int entries_set() const { return entries_set_; }
  int entries_set_unchanged() const { return entries_set_unchanged_; }
  int cells_written() const { return cells_written_; }
  int colour_codes() const { return colour_codes_; }
  int rgb_colours() const { return rgb_colours_; }
  int updates() const { return updates_; }
  bool in_update() const { return in_update_; }
  // The printable characters other than the blocks, in the order sent.
  const std::string& text() const { return text_; }

 private:
  void Put(const Shown& shown);
  void SetPalette(const std::string& params);
  void Control(const std::string& params, char final_byte);

  int columns_, rows_;
  std::vector<Shown> cells_;
  int row_ = 0, column_ = 0;
  int64_t foreground_ = kDefault, background_ = kDefault;
  bool in_update_ = false;
  int updates_ = 0, colour_codes_ = 0, rgb_colours_ = 0, cells_written_ = 0;
  std::string text_;
  std::vector<int64_t> palette_ = std::vector<int64_t>(256, kUnset);
  int palette_sets_ = 0, entries_set_ = 0, entries_set_unchanged_ = 0;
};

}  // namespace test_support
