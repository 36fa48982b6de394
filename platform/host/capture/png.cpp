// Indexed PNG through libpng, written to a temporary file and renamed into
// place so that no half-written picture is ever left under the real name.
#include "platform/host/capture/png.h"

#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/pc/adapter.h"
#include "platform/pc/monitor.h"
#include "platform/pc/text.h"

namespace host {

namespace {

bool Encode(FILE* file, const uint8_t* pixels, int width, int height, const uint8_t (*dac)[3]) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so a failure in any later png_ call frees both
  // structures and returns false. The file stays open for the caller to close.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  // All 256 entries are filled, so every possible pixel byte has a colour. PNG palettes hold 8
  // bits a channel, hence the DAC values go through ExpandIntensity.
  for (int i = 0; i < 256; ++i) {
    palette[i].red = pc::ExpandIntensity(dac[i][0]);
    palette[i].green = pc::ExpandIntensity(dac[i][1]);
    palette[i].blue = pc::ExpandIntensity(dac[i][2]);
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Rows are packed at `width` bytes with no padding: at width 320, row 2 starts at byte 640.
    // The cast only meets libpng's parameter type.
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t (*dac)[3],
                     std::string& error) {
  // Being in the same folder keeps both names on one file system, which rename needs.
  const std::string temporary = path + ".part";
  FILE* file = fopen(temporary.c_str(), "wb");
  if (!file) {
    error = "cannot write " + pc::Printable(path) + ": " + strerror(errno);
    return false;
  }
  const bool encoded = Encode(file, pixels, width, height, dac);
  // Saved before fflush and fclose can replace the encoder's reason.
  const int saved_errno = errno;
  const bool flushed = fflush(file) == 0;
  const bool closed = fclose(file) == 0;
  // The rename comes last and runs only if the rest succeeded: buffered bytes may fail to reach
  // the disk as late as the flush or close.
  if (!encoded || !flushed || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + pc::Printable(path) + ": " + strerror(encoded ? errno : saved_errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool WriteAdapterPng(const std::string& path, int64_t frame, std::string& error) {
  pc::MonitorPicture picture;
  pc::MonitorRender(frame, picture);
  // The pixels are DAC indexes, so the colours are those the DAC holds at this call, whichever
  // frame is rendered.
  return WriteIndexedPng(path, picture.pixels.data(), picture.width, picture.height, pc::g_adapter.dac, error);
}

}  // namespace host
