#include "output/cga_renderer.h"

#include "output/raster.h"

namespace tarvo {
namespace {

constexpr uint16_t OddRowBank = 0x2000;  // odd rows lie in the second bank
constexpr uint16_t BytesPerRow = 80;

}  // namespace

void SetCgaPixel(VideoMemory& video, int16_t x, int16_t y, int16_t value) {
  const uint16_t ux = static_cast<uint16_t>(x);
  const uint16_t uy = static_cast<uint16_t>(y);
  if (ux >= CgaWidth || uy >= CgaHeight) return;
  const uint16_t offset = static_cast<uint16_t>((uy / 2) * BytesPerRow + (uy % 2) * OddRowBank + ux / 8);
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (ux % 8));
  const uint8_t old = ReadVideoByte(video, offset);
  WriteVideoByte(video, offset, value == 1 ? static_cast<uint8_t>(old | mask) : static_cast<uint8_t>(old & ~mask));
}

void DrawOnCga(VideoMemory& video, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels,
               int16_t reverse) {
  for (int32_t y = sidePixels - 1; y >= 0; --y) {
    for (int32_t x = 0; x < sidePixels; ++x) {
      int16_t value = IsDarkPixel(enc, moduleSize, static_cast<int16_t>(x), static_cast<int16_t>(y)) ? 0 : 1;
      if (reverse == 1) value = static_cast<int16_t>(1 - value);
      SetCgaPixel(video, static_cast<int16_t>(x), static_cast<int16_t>(y), value);
    }
  }
}

}  // namespace tarvo
