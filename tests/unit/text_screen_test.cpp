// The text screen of mode 03h: the teletype, the clear, the picture of the
// cells and the cursor's blink.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/pc/font.h"
#include "platform/pc/text_screen.h"

using namespace pc;

namespace {

// A row of page 0 as its characters, trailing spaces trimmed.
std::string Row(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < kTextColumns; ++column) text += static_cast<char>(TextCharacter(screen, row, column));
  // For a row of spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
  // empty string that the tables below write as "".
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { TextClear(screen); }
  void Type(const std::string& text) {
    for (char c : text) TextTeletype(screen, static_cast<uint8_t>(c));
  }
  TextScreen screen;
};

struct TeletypeCase {
  const char* what;
  std::string input;
  // Rows not named here go unchecked.
  std::vector<std::pair<int, std::string>> rows;  // rows that must hold these texts
  int cursor_row, cursor_column;
};

TEST_F(TextScreenTest, TeletypeMovesAndWritesAsTheBiosDoes) {
  std::string eighty(80, 'x');
  std::string numbered;
  // 26 lines on 25 rows: the LF after "24" and the one after "25" each scroll once, so row 0 ends
  // up with "2", "25" stands on row 23 and row 24 is blank.
  for (int i = 0; i < 26; ++i) numbered += std::to_string(i) + "\r\n";
  // In the BS case the cursor goes from 2 back to 0, C overwrites A, three more BS stop at column
  // 0 and D overwrites C, which leaves "DB" with the cursor at 1.
  const TeletypeCase cases[] = {
      {"characters at the cursor", "Hello", {{0, "Hello"}, {1, ""}}, 0, 5},
      {"CR goes back to column 0", "AB\rC", {{0, "CB"}}, 0, 1},
      {"LF goes down and keeps the column", "AB\nC", {{0, "AB"}, {1, "  C"}}, 1, 3},
      {"CR LF starts the next row", "AB\r\nC", {{0, "AB"}, {1, "C"}}, 1, 1},
      {"BS goes back, never past column 0", "AB\b\bC\b\b\bD", {{0, "DB"}}, 0, 1},
      {"BEL shows nothing", "A\aB", {{0, "AB"}}, 0, 2},
      {"column 80 wraps to the next row", eighty + "y", {{0, eighty}, {1, "y"}}, 1, 1},
      {"a full row leaves the cursor on the next", eighty, {{0, eighty}, {1, ""}}, 1, 0},
      {"other control bytes are glyphs", "\x01\x1b\x7f", {{0, "\x01\x1b\x7f"}}, 0, 3},
      {"row 25 scrolls the screen up", numbered, {{0, "2"}, {22, "24"}, {23, "25"}, {24, ""}}, 24, 0},
  };
  for (const TeletypeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, so each case has to clear away the text and cursor of
    // the one before.
    TextClear(screen);
    Type(c.input);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(Row(screen, row), text) << "row " << row;
    EXPECT_EQ(screen.cursor_row, c.cursor_row);
    EXPECT_EQ(screen.cursor_column, c.cursor_column);
  }
}

TEST_F(TextScreenTest, TeletypeKeepsAttributesAndScrollsInABlankRow) {
  // Attributes are the odd bytes. Marking the whole page first shows that the teletype stores
  // characters only, and sets the old cells apart from the row scrolled in.
  for (int i = 0; i < kTextPageBytes; i += 2) screen.memory[i + 1] = 0x1E;
  Type("A");
  EXPECT_EQ(TextAttribute(screen, 0, 0), 0x1E);

  // The last cell of the screen scrolls at once: the cursor has nowhere else to go.
  screen.cursor_row = 24;
  screen.cursor_column = 79;
  Type("Z");
  // Z was stored on row 24; the scroll carried it up a row together with its attribute.
  EXPECT_EQ(TextCharacter(screen, 23, 79), 'Z');
  EXPECT_EQ(TextAttribute(screen, 23, 79), 0x1E);
  EXPECT_EQ(screen.cursor_row, 24);
  EXPECT_EQ(screen.cursor_column, 0);
  for (int column = 0; column < kTextColumns; ++column) {
    EXPECT_EQ(TextCharacter(screen, 24, column), ' ');
    EXPECT_EQ(TextAttribute(screen, 24, column), kBlankAttribute);
  }
}

TEST_F(TextScreenTest, ClearBlanksTheWholeWindowAndHomesTheCursor) {
  memset(screen.memory, 0xAB, sizeof screen.memory);
  screen.cursor_row = 7;
  screen.cursor_column = 33;
  // Taken after the memset and the cursor changes, so that only TextClear can account for a new
  // value.
  const uint32_t generation = screen.generation;
  TextClear(screen);
  for (int i = 0; i < kTextWindowBytes; i += 2) {
    ASSERT_EQ(screen.memory[i], ' ') << i;
    ASSERT_EQ(screen.memory[i + 1], kBlankAttribute) << i;
  }
  EXPECT_EQ(screen.cursor_row, 0);
  EXPECT_EQ(screen.cursor_column, 0);
  EXPECT_NE(screen.generation, generation);
}

class TextPictureTest : public TextScreenTest {
 protected:
  // Renders `frame` and gives dot (x, y) of cell (row, column).
  void Render(int64_t frame) { RenderTextScreen(screen, frame, pixels.data()); }
  // One byte per dot, holding a DAC entry rather than an attribute colour. x runs from 0 to 8,
  // where 8 is the ninth column that the font has no bit for.
  uint8_t Dot(int row, int column, int x, int y) const {
    return pixels[(row * kCellHeight + y) * kTextPictureWidth + column * kCellWidth + x];
  }
  // Writes the cell directly, character byte first, and leaves the cursor alone. Cell (3, 10) is
  // bytes 500 and 501.
  void Put(int row, int column, uint8_t character, uint8_t attribute) {
    screen.memory[(row * kTextColumns + column) * 2] = character;
    screen.memory[(row * kTextColumns + column) * 2 + 1] = attribute;
  }
  // RenderTextScreen gets only a pointer, so the buffer must hold a full picture from the start.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kTextPictureWidth * kTextPictureHeight);
};

TEST_F(TextPictureTest, CellsAreGlyphsInTheirAttributesColours) {
  // Yellow on blue, white on brown: attribute colours 14, 1, 15 and 6 are
  // DAC entries 62, 1, 63 and 20.
  Put(0, 0, 'A', 0x1E);
  Put(3, 10, 0xB0, 0x6F);  // light shade: its eighth column has ink, its ninth stays background
  Put(5, 20, 0xC4, 0x07);  // box line: the ninth column repeats the eighth
  // Takes the cursor off cell (0, 0), which is compared dot by dot.
  screen.cursor_row = 24;
  Render(8);  // the cursor off
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bit 7 of a font byte is the leftmost dot.
      const bool ink = kFont8x16['A'][y] & (0x80 >> x);
      ASSERT_EQ(Dot(0, 0, x, y), ink ? 62 : 1) << x << "," << y;
      const bool shade = kFont8x16[0xB0][y] & (0x80 >> x);
      ASSERT_EQ(Dot(3, 10, x, y), shade ? 63 : 20) << x << "," << y;
    }
    EXPECT_EQ(Dot(0, 0, 8, y), 1);
    EXPECT_EQ(Dot(3, 10, 8, y), 20);
    EXPECT_EQ(Dot(5, 20, 8, y), Dot(5, 20, 7, y));
  }
  // The ninth-column checks above would also pass on cells without ink there, so the shade must
  // have ink in its eighth column and the line in its ninth.
  bool shade_ink_in_eighth = false, line_ink_in_ninth = false;
  for (int y = 0; y < kCellHeight; ++y) {
    shade_ink_in_eighth |= Dot(3, 10, 7, y) == 63;
    line_ink_in_ninth |= Dot(5, 20, 8, y) == 7;
  }
  EXPECT_TRUE(shade_ink_in_eighth);
  EXPECT_TRUE(line_ink_in_ninth);
  // Every attribute colour reaches its DAC entry, as foreground and background.
  for (int colour = 0; colour < 16; ++colour) {
    Put(10, colour, 0xDB, static_cast<uint8_t>(colour));
    // Only three bits select the background, as bit 7 of the attribute makes the character blink.
    // Colour 9 therefore gives attribute 0x10 and is expected to look like colour 1.
    Put(11, colour, ' ', static_cast<uint8_t>((colour & 7) << 4));
  }
  Render(8);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(Dot(10, colour, 3, 3), kAttributeColours[colour]);
    EXPECT_EQ(Dot(11, colour, 3, 3), kAttributeColours[colour & 7]);
  }
  // The loop would accept any table, so two entries that differ from their index are pinned by
  // value.
  EXPECT_EQ(kAttributeColours[6], 20);
  EXPECT_EQ(kAttributeColours[8], 56);
}

TEST_F(TextPictureTest, CursorBlinksEightFramesOnEightOff) {
  Put(2, 5, 'a', 0x0E);
  screen.cursor_row = 2;
  screen.cursor_column = 5;
  Render(8);
  // The reference picture without the cursor, against which all 16 frames are compared.
  const std::vector<uint8_t> off = pixels;
  for (int64_t frame = 0; frame < 16; ++frame) {
    SCOPED_TRACE(frame);
    Render(frame);
    const bool on = frame < 8;
    EXPECT_EQ(TextCursorOn(frame), on);
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const bool underline = on && (y == 13 || y == 14);
        ASSERT_EQ(Dot(2, 5, x, y), underline ? 62 : off[(2 * kCellHeight + y) * kTextPictureWidth + 5 * kCellWidth + x])
            << x << "," << y;
      }
    }
    // Nothing else changes: drawing the cursor's row alone over the picture
    // of another phase gives the whole picture.
    std::vector<uint8_t> row_only = off;
    // The last two arguments limit the drawing to text row 2; the rest of the buffer keeps what it
    // held.
    RenderTextScreen(screen, frame, row_only.data(), 2, 2);
    ASSERT_EQ(row_only, pixels);
    // The cursor's own blinking does not count as a blinking cell.
    EXPECT_FALSE(TextHasBlinkingCells(screen));
    // Pasting the two cursor lines back from the reference must restore it exactly, so no dot
    // outside them changed.
    for (int y = 13; y <= 14; ++y) {
      memcpy(&pixels[(2 * kCellHeight + y) * kTextPictureWidth + 5 * kCellWidth],
             &off[(2 * kCellHeight + y) * kTextPictureWidth + 5 * kCellWidth], kCellWidth);
    }
    ASSERT_EQ(pixels, off);
  }
  EXPECT_TRUE(TextCursorOn(16));
}

TEST_F(TextPictureTest, BlinkingCharactersShowHalfTheTime) {
  Put(0, 0, 0xDB, 0x8F);  // a blinking white block
  EXPECT_TRUE(TextHasBlinkingCells(screen));
  // The frames on either side of each switch: 0 to 15 show the character, 16 to 31 hide it, 32
  // shows it again. Dot (2, 2) lies above the cursor's lines, so the cursor at (0, 0) does not
  // disturb it.
  for (int64_t frame : {0, 15, 16, 31, 32}) {
    Render(frame);
    EXPECT_EQ(Dot(0, 0, 2, 2), (frame / 16) % 2 == 0 ? 63 : 0) << frame;
  }
}

TEST_F(TextScreenTest, RowsReadAsUtf8WithTrailingSpacesTrimmed) {
  Type("Hi \xC4\xDB  \r\n\r\n   ");
  screen.memory[2 * kTextColumns * 2] = 0;  // NUL reads as a space
  screen.memory[2 * kTextColumns * 2 + 2] = 'x';
  char row[kTextRowUtf8Bytes];
  // The length is in bytes, without the terminator: three for "Hi " and three for each of the two
  // line-drawing characters, 9 in all.
  EXPECT_EQ(TextRowUtf8(screen, 0, row), strlen("Hi \u2500\u2588"));
  EXPECT_STREQ(row, "Hi \u2500\u2588");
  EXPECT_EQ(TextRowUtf8(screen, 1, row), 0u);
  EXPECT_STREQ(row, "");
  TextRowUtf8(screen, 2, row);
  EXPECT_STREQ(row, " x");
}

}  // namespace
