/*
 * Parses a byte stream as a terminal would and keeps the resulting screen, so that tests can
 * compare cells and count what was sent. Feed cuts the stream into palette strings, control
 * sequences and characters, and hands them to SetPalette, Control and Put. Control moves the
 * cursor and sets the current colours, which Put then stores in the cell at the cursor. Cells and
 * palette entries may change only between the begin and end brackets of an update. State carries
 * over from one Feed to the next, but a sequence must arrive whole within one call.
 */
#include "tests/support/terminal_model.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

namespace test_support {

void TerminalModel::Feed(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes.compare(i, 2, "\033]") == 0) {
      const size_t end = bytes.find('\a', i);
      ASSERT_NE(end, std::string::npos) << "an OSC without its BEL";
      SetPalette(bytes.substr(i + 2, end - i - 2));
      i = end + 1;
    } else if (bytes[i] == '\033') {
      ASSERT_EQ(bytes[i + 1], '[');
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      ASSERT_LT(end, bytes.size());
      Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
      i = end + 1;
    } else if (bytes.compare(i, 3, "\xE2\x96\x80") == 0) {
      // The upper half block: its top half has the foreground colour, its bottom half the
      // background. The lower block below swaps them and the full block uses the foreground twice.
      Put(Shown{foreground_, background_});
      i += 3;
    } else if (bytes.compare(i, 3, "\xE2\x96\x84") == 0) {
      Put(Shown{background_, foreground_});
      i += 3;
    } else if (bytes.compare(i, 3, "\xE2\x96\x88") == 0) {
      Put(Shown{foreground_, foreground_});
      i += 3;
    } else {
      ASSERT_TRUE(bytes[i] >= 0x20 && bytes[i] < 0x7F) << "byte " << int(bytes[i]);
      text_ += bytes[i];
      Put(Shown{background_, background_});
      ++i;
    }
  }
}

void TerminalModel::FeedUpdate(const std::string& contents) { Feed("\033[?2026h" + contents + "\033[?2026l"); }

// The column may come to rest just past the last cell, as nothing wraps; only another Put there
// fails, so the cursor has to be moved first.
void TerminalModel::Put(const Shown& shown) {
  ASSERT_TRUE(in_update_) << "output outside the synchronized brackets";
  ASSERT_LT(row_, rows_);
  ASSERT_LT(column_, columns_) << "writing past the last column";
  cells_[row_ * columns_ + column_] = shown;
  ++column_;
  ++cells_written_;
}

// "4;N;rgb:RR/GG/BB;N;rgb:RR/GG/BB..."
void TerminalModel::SetPalette(const std::string& params) {
  ASSERT_TRUE(in_update_) << "a palette set outside the synchronized brackets";
  ASSERT_EQ(params.compare(0, 2, "4;"), 0) << params;
  ++palette_sets_;
  size_t at = 2;
  while (at < params.size()) {
    int entry;
    unsigned r, g, b;
    int used = 0;
    // %n stores the characters consumed and doesn't count towards the 4. For "4;1;rgb:FF/00/80"
    // parsing starts at 2, uses 14 and ends at 16, the end of the string, with entry 1 set to
    // 0xFF0080.
    ASSERT_EQ(sscanf(params.c_str() + at, "%d;rgb:%2x/%2x/%2x%n", &entry, &r, &g, &b, &used), 4) << params.substr(at);
    ASSERT_TRUE(entry >= 0 && entry < 256);
    const int64_t colour = (int64_t{r} << 16) | (g << 8) | b;
    // Compared before the entry is overwritten; a match adds 1.
    entries_set_unchanged_ += palette_[entry] == colour;
    ++entries_set_;
    palette_[entry] = colour;
    at += static_cast<size_t>(used);
    if (at < params.size()) {
      ASSERT_EQ(params[at], ';');
      ++at;
    }
  }
}

void TerminalModel::Control(const std::string& params, char final_byte) {
  std::vector<int> numbers;
  size_t start = params[0] == '?' ? 1 : 0;
  while (start <= params.size() && !params.empty()) {
    size_t end = params.find(';', start);
    if (end == std::string::npos) end = params.size();
    // An empty field counts as 0, also after a last ';': "5;" gives 5 and 0.
    numbers.push_back(end > start ? atoi(params.substr(start, end - start).c_str()) : 0);
    start = end + 1;
  }
  if (params == "?2026" && (final_byte == 'h' || final_byte == 'l')) {
    ASSERT_NE(in_update_, final_byte == 'h') << "brackets out of order";
    in_update_ = final_byte == 'h';
    updates_ += final_byte == 'h';
  } else if (final_byte == 'H') {
    // The sequence counts from 1, the cells from 0: "12;40" goes to row 11, column 39.
    row_ = numbers.empty() ? 0 : numbers[0] - 1;
    column_ = numbers.size() < 2 ? 0 : numbers[1] - 1;
  } else if (final_byte == 'C') {
    column_ += numbers.empty() ? 1 : numbers[0];
  } else if (final_byte == 'J') {
    ASSERT_EQ(params, "2");
    for (Shown& cell : cells_) cell = Shown{kDefault, kDefault};
  } else if (final_byte == 'm') {
    ++colour_codes_;
    // One sequence may hold several codes: "0;38;2;255;0;16" resets both colours, then makes the
    // foreground 0xFF0010. The extra steps of `k` keep a colour's own numbers from being read as
    // codes. "48;5;7" stores kIndexed | 7 as the background.
    for (size_t k = 0; k < numbers.size(); ++k) {
      if (numbers[k] == 0) {
        foreground_ = background_ = kDefault;
      } else if ((numbers[k] == 38 || numbers[k] == 48) && k + 4 < numbers.size() && numbers[k + 1] == 2) {
        (numbers[k] == 38 ? foreground_ : background_) =
            (numbers[k + 2] << 16) | (numbers[k + 3] << 8) | numbers[k + 4];
        ++rgb_colours_;
        k += 4;
      } else if ((numbers[k] == 38 || numbers[k] == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
        (numbers[k] == 38 ? foreground_ : background_) = kIndexed | numbers[k + 2];
        k += 2;
      } else {
        FAIL() << "colour code " << params;
      }
    }
  } else {
    FAIL() << "unexpected sequence ESC [" << params << final_byte;
  }
}

}  // namespace test_support
