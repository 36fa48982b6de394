// The indexed PNG encoder, read back by libpng (which checks every chunk's
// CRC, the zlib stream and its Adler checksum): the same indices and the same
// palette come out for pictures of every kind of content and size.
#include <gtest/gtest.h>
#include <png.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/common/png.h"
#include "platform/pc/adapter.h"

using namespace common;

namespace {

// The outcome of one decode. If ok is false, why holds libpng's message or the note about leftover
// bytes. Pixels are palette indices, one byte each, row after row without padding.
struct Decoded {
  bool ok = false;
  std::string why;
  int width = 0, height = 0, bit_depth = 0, colour_type = 0, interlace = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;  // 8-bit r, g, b per entry
};

// The read position in a buffer owned by the caller; at is the next byte to hand out and never
// passes the buffer's size.
struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

// libpng expects exactly size bytes. A short buffer goes to png_error, which does not return, so
// the copy stays inside the buffer.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t size) {
  Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->at + size > r->bytes->size()) png_error(png, "read past the end");
  memcpy(out, r->bytes->data() + r->at, size);
  r->at += size;
}

// The error pointer is the why string given to png_create_read_struct. An error handler must not
// return to libpng, so it jumps back to the setjmp in Decode.
void OnError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

Decoded Decode(const std::vector<uint8_t>& bytes) {
  Decoded d;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d.why, OnError, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader = {&bytes, 0};
  std::vector<png_bytep> rows;
  // Zero on the first pass; a later libpng error lands here with a nonzero value, and the result
  // is returned with ok still false. The rows vector is declared above so that the jump does not
  // skip its destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return d;
  }
  png_set_read_fn(png, &reader, ReadFromMemory);
  // Reads the chunks before the image data, which makes the header and palette available to the
  // calls below.
  png_read_info(png, info);
  png_uint_32 width, height;
  png_get_IHDR(png, info, &width, &height, &d.bit_depth, &d.colour_type, &d.interlace, nullptr, nullptr);
  d.width = static_cast<int>(width);
  d.height = static_cast<int>(height);
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  for (int i = 0; i < count; ++i)
    d.palette.insert(d.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
  d.pixels.resize(static_cast<size_t>(width) * height);
  // The row pointers point into pixels, so it must have its final size before they are taken.
  for (png_uint_32 y = 0; y < height; ++y) rows.push_back(d.pixels.data() + static_cast<size_t>(y) * width);
  png_read_image(png, rows.data());
  // Reads on through IEND; without it the position would stop short of the end and the length
  // comparison would fail.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  d.ok = reader.at == bytes.size();
  if (!d.ok) d.why = "bytes after IEND";
  return d;
}

struct Case {
  const char* name;
  int width, height;
  // Called row by row from the left; state carries over from pixel to pixel within a case.
  uint8_t (*pixel)(int x, int y, uint32_t& state);
};

// A linear congruential generator, wrapping modulo 2^32. It returns bits 16 to 23, since the
// lowest bits repeat after very few steps. From state 1 the first byte is 90.
uint8_t Noise(int, int, uint32_t& state) {
  state = state * 22695477u + 1u;
  return static_cast<uint8_t>(state >> 16);
}

const Case kCases[] = {
    {"one pixel", 1, 1, [](int, int, uint32_t&) -> uint8_t { return 7; }},
    {"one colour", 320, 200, [](int, int, uint32_t&) -> uint8_t { return 0; }},
    {"odd size, diagonal stripes", 37, 11, [](int x, int y, uint32_t&) { return static_cast<uint8_t>(x + y); }},
    {"a fan of ramps", 320, 200,
     [](int x, int y, uint32_t&) { return static_cast<uint8_t>(1 + (x * 7 + y * 3) % 200); }},
    {"noise (stored blocks)", 320, 200, Noise},
    {"text cells", 720, 400,
     [](int x, int y, uint32_t&) -> uint8_t {
       // Cells of 9 by 16 with a solid block in columns 0 to 5 and rows 4 to 15; every third cell
       // along a line is blank. Pixel (0, 4) is 0 and pixel (9, 4) is 7.
       return ((x % 9) < 6 && (y % 16) > 3 && ((x / 9 + y / 16) % 3)) ? 7 : 0;
     }},
    {"long runs over many blocks", 2000, 300,
     [](int x, int y, uint32_t& state) -> uint8_t { return (x / 50 + y) % 7 == 0 ? Noise(x, y, state) : 3; }},
    {"one column", 1, 500, [](int, int y, uint32_t&) { return static_cast<uint8_t>(y * 13); }},
};

TEST(PngTest, ThePictureAndThePaletteComeBackExactly) {
  uint8_t dac[256][3];
  for (int i = 0; i < 256; ++i) {
    // The mask keeps components in the DAC's six-bit range. Entry 1 becomes 1, 19, 37, so swapped
    // components would show.
    for (int c = 0; c < 3; ++c) dac[i][c] = static_cast<uint8_t>((i * (c + 1) + c * 17) & 63);
  }
  for (const Case& c : kCases) {
    // Restarting the state makes each picture independent of the cases before it.
    uint32_t state = 1;
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) pixels[static_cast<size_t>(y) * c.width + x] = c.pixel(x, y, state);
    }
    const std::vector<uint8_t> png = EncodeIndexedPng(pixels.data(), c.width, c.height, dac);
    const Decoded d = Decode(png);
    ASSERT_TRUE(d.ok) << c.name << ": " << d.why;
    EXPECT_EQ(d.width, c.width) << c.name;
    EXPECT_EQ(d.height, c.height) << c.name;
    EXPECT_EQ(d.bit_depth, 8) << c.name;
    EXPECT_EQ(d.colour_type, PNG_COLOR_TYPE_PALETTE) << c.name;
    EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE) << c.name;
    EXPECT_TRUE(d.pixels == pixels) << c.name;
    // 256 entries of three bytes; the assertion guards the indexing below.
    ASSERT_EQ(d.palette.size(), 768u) << c.name;
    for (int i = 0; i < 256; ++i) {
      // The file must hold the same 8-bit colours that DacToRgb gives for the six-bit entries.
      const pc::Rgb rgb = pc::DacToRgb(dac[i]);
      ASSERT_EQ(d.palette[i * 3], rgb.r) << c.name << " entry " << i;
      ASSERT_EQ(d.palette[i * 3 + 1], rgb.g) << c.name << " entry " << i;
      ASSERT_EQ(d.palette[i * 3 + 2], rgb.b) << c.name << " entry " << i;
    }
    // The same picture always makes the same bytes.
    EXPECT_TRUE(EncodeIndexedPng(pixels.data(), c.width, c.height, dac) == png) << c.name;
    // Nothing much bigger than the pixels, even for noise.
    EXPECT_LT(png.size(), pixels.size() + pixels.size() / 50 + 1000) << c.name;
  }
}

TEST(PngTest, RepetitiveRowsCompress) {
  uint8_t dac[256][3] = {};
  std::vector<uint8_t> pixels(320 * 200);
  // Each row runs from 1 to 200 and then from 1 to 120. The size limit below also has to cover the
  // palette's 768 bytes.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(1 + (i % 320) % 200);
  // One row repeated: matches one row back make it a few hundred bytes.
  EXPECT_LT(EncodeIndexedPng(pixels.data(), 320, 200, dac).size(), 1600u);
}

}  // namespace
