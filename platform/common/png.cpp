// The indexed PNG encoder: signature, IHDR, PLTE, one IDAT holding a zlib
// stream (deflate.h), IEND. Every row is filtered with filter 0 (none), as is
// usual for palette pictures. Nothing depends on the machine's word size or
// byte order, so every build makes the same file.
#include "platform/common/png.h"

#include "platform/common/deflate.h"
#include "platform/pc/adapter.h"
#include "platform/pc/monitor.h"

namespace common {

namespace {

// CRC-32 over PNG chunks: the reflected polynomial EDB88320h.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    made = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(out.data() + start, out.size() - start, 0));
}

}  // namespace

std::vector<uint8_t> EncodeIndexedPng(const uint8_t* pixels, int width, int height, const uint8_t (*dac)[3]) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> png(kSignature, kSignature + 8);

  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  // 8 bits, palette colour, deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, 3, 0, 0, 0});
  PutChunk(png, "IHDR", header);

  std::vector<uint8_t> palette;
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb c = pc::DacToRgb(dac[i]);
    palette.insert(palette.end(), {c.r, c.g, c.b});
  }
  PutChunk(png, "PLTE", palette);

  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(width + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // filter: none
    rows.insert(rows.end(), pixels + static_cast<size_t>(y) * width, pixels + static_cast<size_t>(y + 1) * width);
  }
  PutChunk(png, "IDAT", Compress(rows));
  PutChunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> EncodeMonitorPng(int64_t frame) {
  pc::MonitorPicture picture;
  pc::MonitorRender(frame, picture);
  return EncodeIndexedPng(picture.pixels.data(), picture.width, picture.height, pc::g_adapter.dac);
}

}  // namespace common
