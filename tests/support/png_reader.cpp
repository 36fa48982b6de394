// PNG reading for the tests: libpng's simplified reader for RGB, its full
// one for indexed files, so that the stored format itself can be checked.
#include "tests/support/png_reader.h"

#include <png.h>
#include <stdio.h>
#include <string.h>

namespace test_support {

// Libpng's simplified reader works in two steps: begin reads the header into `image`, finish
// decodes into our buffer. The size goes into `picture` in between, so a file that fails while
// decoding returns false with `picture` already changed.
bool ReadPng(const std::string& path, RgbPicture& picture) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set after begin, which fills in the file's own format, and before PNG_IMAGE_SIZE, which
  // computes from it: 4 x 2 pixels in RGB take 24 bytes.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool ReadIndexedPng(const std::string& path, IndexedPicture& picture) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Set after setjmp, read after a longjmp: volatile.
  volatile bool ok = false;
  // With no error handlers given, libpng reports an error by jumping back here; the block is then
  // skipped and the cleanup below still runs.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    // A file stored any other way leaves `picture` untouched.
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
        png_get_PLTE(png, info, &colours, &count) == PNG_INFO_PLTE) {
      picture.width = static_cast<int>(png_get_image_width(png, info));
      picture.height = static_cast<int>(png_get_image_height(png, info));
      picture.palette.clear();
      for (int i = 0; i < count; ++i) {
        picture.palette.insert(picture.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
      }
      picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
      for (int y = 0; y < picture.height; ++y) {
        png_read_row(png, &picture.pixels[static_cast<size_t>(y) * picture.width], nullptr);
      }
      // Reads the chunks after the pixels, so an error there still gives false.
      png_read_end(png, nullptr);
      ok = true;
    }
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  fclose(file);
  return ok;
}

}  // namespace test_support
