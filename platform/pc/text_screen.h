// The text side of the emulated VGA in mode 03h: the window at B800h (80x25
// cells of a character byte and an attribute byte), the video BIOS teletype
// that writes into it, the cursor, and the 720x400 picture the adapter scans
// out of it. Pure state and arithmetic: nothing here shows anything.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pc {

constexpr uint16_t kTextSegment = 0xB800;
constexpr int kTextWindowBytes = 32768;  // B800:0000 to B800:7FFF
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextPageBytes = kTextColumns * kTextRows * 2;
constexpr int kCellWidth = 9;  // 8 dots of glyph and a ninth
constexpr int kCellHeight = 16;
constexpr int kTextPictureWidth = kTextColumns * kCellWidth;  // 720
constexpr int kTextPictureHeight = kTextRows * kCellHeight;   // 400
constexpr uint8_t kBlankAttribute = 0x07;                     // light grey on black
constexpr int kCursorFirstLine = 13;                          // the underline, scan lines 13 and 14
constexpr int kCursorLastLine = 14;
constexpr int kCursorBlinkFrames = 8;  // on for 8 frames, then off for 8

// The attribute controller's palette as a mode set leaves it: attribute
// colour 0-15 to DAC entry.
constexpr uint8_t kAttributeColours[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

struct TextScreen {
  // Page 0 first: the cell at (row, column) is at (row * 80 + column) * 2,
  // its character, then its attribute (low nibble foreground, bits 4-6
  // background, bit 7 blink).
  uint8_t memory[kTextWindowBytes];
  uint8_t cursor_row, cursor_column;
  uint32_t generation;  // bumped whenever the memory or the cursor changes
};

// The mode set's clear: every cell of the window a space of attribute 07h,
// the cursor in the top-left corner.
void TextClear(TextScreen& screen);

// The BIOS teletype (int 10h AH=0Eh) at the cursor. CR goes to column 0, LF
// one row down, BS one column back (not past column 0), BEL shows nothing;
// any other byte is put at the cursor, its attribute kept, and the cursor
// moves on. Past column 79 comes the next row; below row 24 the screen
// scrolls up one row and the new bottom row is blank (07h).
void TextTeletype(TextScreen& screen, uint8_t character);

// Stores a byte at `offset` in the window; offsets past it change nothing.
void TextStore(TextScreen& screen, uint16_t offset, uint8_t value);

inline uint8_t TextCharacter(const TextScreen& screen, int row, int column) {
  return screen.memory[(row * kTextColumns + column) * 2];
}
inline uint8_t TextAttribute(const TextScreen& screen, int row, int column) {
  return screen.memory[(row * kTextColumns + column) * 2 + 1];
}

// Whether frame `frame` shows the cursor: on in frames 0-7, off in 8-15, and
// so on. Characters whose attribute has bit 7 set blink at half that rate.
constexpr bool TextCursorOn(int64_t frame) { return (frame / kCursorBlinkFrames) % 2 == 0; }
constexpr bool TextBlinkOn(int64_t frame) { return (frame / (2 * kCursorBlinkFrames)) % 2 == 0; }
// Two frames of one screen look alike when their blink phases are equal.
constexpr int64_t TextBlinkPhase(int64_t frame) { return (frame / kCursorBlinkFrames) % 4; }

// The picture frame `frame` shows: 720x400 DAC entries, rows of 720. Cells
// of 9x16 dots: the glyph in the foreground colour on the background, the
// ninth column background except for C0h-DFh, where it repeats the eighth;
// the cursor, while on, an underline of the cell's foreground colour. Only
// text rows `first_row` to `last_row` are drawn; the other pixels are left
// as they are.
void RenderTextScreen(const TextScreen& screen, int64_t frame, uint8_t* pixels, int first_row = 0,
                      int last_row = kTextRows - 1);

// Whether any cell of page 0 blinks (attribute bit 7): if none does, a
// change of blink phase changes only the cursor's cell.
bool TextHasBlinkingCells(const TextScreen& screen);

// Row `row` of page 0 as UTF-8 (each byte through code page 437, NUL as a
// space), trailing spaces trimmed, NUL-terminated. Returns its length.
constexpr size_t kTextRowUtf8Bytes = kTextColumns * 3 + 1;
size_t TextRowUtf8(const TextScreen& screen, int row, char (&out)[kTextRowUtf8Bytes]);

}  // namespace pc
