// The emulated monitor's picture.
#include "platform/pc/monitor.h"

#include <string.h>

#include "platform/pc/adapter.h"
#include "platform/pc/text_screen.h"

namespace pc {

// Picks the source by adapter mode: 03h is drawn from the text cells, while any other mode copies
// the frame buffer's first `kPictureBytes` unchanged, so `frame` matters only to text.
void MonitorRender(int64_t frame, MonitorPicture& picture) {
  if (g_adapter.mode == 0x03) {
    picture.width = kTextPictureWidth;
    picture.height = kTextPictureHeight;
    picture.pixels.resize(static_cast<size_t>(kTextPictureWidth) * kTextPictureHeight);
    RenderTextScreen(g_adapter.text, frame, picture.pixels.data());
    return;
  }
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  picture.pixels.resize(kPictureBytes);
  memcpy(picture.pixels.data(), g_adapter.vram, kPictureBytes);
}

// Graphics mode leaves the blink phase at 0, so an untouched frame buffer keeps equal stamps.
MonitorStamp MonitorStampOf(int64_t frame) {
  const bool text = g_adapter.mode == 0x03;
  return {g_adapter.mode, text ? g_adapter.text.generation : g_adapter.vram_generation, g_adapter.dac_generation,
          g_adapter.pel_mask, text ? TextBlinkPhase(frame) : 0};
}

}  // namespace pc
