// The text screen of mode 03h: its memory, the teletype and the picture.
//
//   B800:0000  page 0, 80x25 cells of character, attribute (4,000 bytes)
//   B800:0FA0  the rest of the 32 KiB window, not shown
#include "platform/pc/text_screen.h"

#include <string.h>

#include "platform/pc/font.h"

namespace pc {

namespace {

// Teletype output and direct stores change the same cell memory, which RenderTextScreen turns into
// DAC entries through the font and the attribute colours. A cell takes two bytes, the character
// and then its attribute, at (row * 80 + column) * 2. Writers bump `generation`, which is how a
// monitor stamp notices new text, so any new code that changes the cells or the cursor must bump
// it too.
constexpr int kRowBytes = kTextColumns * 2;

void BlankRow(TextScreen& screen, int row) {
  uint8_t* cell = screen.memory + row * kRowBytes;
  for (int column = 0; column < kTextColumns; ++column, cell += 2) {
    cell[0] = ' ';
    cell[1] = kBlankAttribute;
  }
}

// The ranges overlap, hence memmove: rows 1 to 24 (3,840 bytes) move up one and the last is
// blanked. Memory past the page stays put.
void ScrollUp(TextScreen& screen) {
  memmove(screen.memory, screen.memory + kRowBytes, (kTextRows - 1) * kRowBytes);
  BlankRow(screen, kTextRows - 1);
}

// The column is kept, so a line feed alone goes straight down.
void NextRow(TextScreen& screen) {
  if (screen.cursor_row + 1 < kTextRows) {
    ++screen.cursor_row;
  } else {
    ScrollUp(screen);
  }
}

// The line-graphics characters, whose ninth column repeats the eighth so
// that box lines join across cells.
constexpr bool RepeatsEighthColumn(uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

// Returns the new end and writes no terminator. A 16-bit code needs at most three bytes: 2502h
// becomes E2 94 82.
char* PutUtf8(char* out, uint16_t code) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

void TextClear(TextScreen& screen) {
  for (int i = 0; i < kTextWindowBytes; i += 2) {
    screen.memory[i] = ' ';
    screen.memory[i + 1] = kBlankAttribute;
  }
  screen.cursor_row = screen.cursor_column = 0;
  ++screen.generation;
}

void TextTeletype(TextScreen& screen, uint8_t character) {
  switch (character) {
    case '\r': screen.cursor_column = 0; break;
    case '\n': NextRow(screen); break;
    case '\b':
      if (screen.cursor_column > 0) --screen.cursor_column;
      break;
    case '\a': return;  // the BIOS beeps; nothing changes on the screen
    default:
      // Only the character byte is written, so the text takes on the colours already in the cell.
      screen.memory[(screen.cursor_row * kTextColumns + screen.cursor_column) * 2] = character;
      // Wrapping happens at once, not at the next character, which keeps the cursor on a valid
      // cell; filling row 24, column 79 scrolls immediately.
      if (++screen.cursor_column == kTextColumns) {
        screen.cursor_column = 0;
        NextRow(screen);
      }
      break;
  }
  ++screen.generation;
}

void TextStore(TextScreen& screen, uint16_t offset, uint8_t value) {
  if (offset >= kTextWindowBytes) return;
  screen.memory[offset] = value;
  ++screen.generation;
}

// `last_row` is included, and `pixels` is the start of the whole picture even when only some rows
// are drawn.
void RenderTextScreen(const TextScreen& screen, int64_t frame, uint8_t* pixels, int first_row, int last_row) {
  const bool cursor_on = TextCursorOn(frame);
  const bool blink_on = TextBlinkOn(frame);
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t character = TextCharacter(screen, row, column);
      const uint8_t attribute = TextAttribute(screen, row, column);
      // Bits 4 to 6 are the background and bit 7 is blink: 9Eh gives background 1, foreground 14,
      // blinking.
      const uint8_t background = kAttributeColours[(attribute >> 4) & 0x07];
      uint8_t foreground = kAttributeColours[attribute & 0x0F];
      if ((attribute & 0x80) && !blink_on) foreground = background;
      const bool cursor_here = cursor_on && row == screen.cursor_row && column == screen.cursor_column;
      const uint8_t* glyph = kFont8x16[character];
      uint8_t* out = pixels + row * kCellHeight * kTextPictureWidth + column * kCellWidth;
      for (int line = 0; line < kCellHeight; ++line, out += kTextPictureWidth) {
        if (cursor_here && line >= kCursorFirstLine && line <= kCursorLastLine) {
          memset(out, foreground, kCellWidth);
          continue;
        }
        const uint8_t dots = glyph[line];
        for (int x = 0; x < 8; ++x) out[x] = (dots & (0x80 >> x)) ? foreground : background;
        out[8] = RepeatsEighthColumn(character) && (dots & 0x01) ? foreground : background;
      }
    }
  }
}

bool TextHasBlinkingCells(const TextScreen& screen) {
  // Attributes sit at the odd offsets.
  for (int i = 1; i < kTextPageBytes; i += 2) {
    if (screen.memory[i] & 0x80) return true;
  }
  return false;
}

size_t TextRowUtf8(const TextScreen& screen, int row, char (&out)[kTextRowUtf8Bytes]) {
  char* end = out;
  // Marks the end of the last visible character, so trailing blanks are cut but inner ones stay. A
  // full row can take 240 bytes plus the terminator.
  char* last_ink = out;
  for (int column = 0; column < kTextColumns; ++column) {
    const uint8_t character = TextCharacter(screen, row, column);
    end = PutUtf8(end, character == 0 ? ' ' : kCodePage437[character]);
    if (character != ' ' && character != 0) last_ink = end;
  }
  *last_ink = '\0';
  return static_cast<size_t>(last_ink - out);
}

}  // namespace pc
