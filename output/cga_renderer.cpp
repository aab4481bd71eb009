#include "output/cga_renderer.h"
#include "output/cga_renderer_internal.h"

#include "output/raster.h"

namespace tarvo {
namespace {

// One packed row of the image onto screen row y, pixels 0 to pixels - 1; in
// a byte the square covers only in part, the other bits keep their value.
void DrawScreenRow(VideoMemory& video, uint16_t y, const uint8_t* row, int16_t pixels) {
  for (int16_t x = 0; x < pixels; x = static_cast<int16_t>(x + 8)) {
    const uint16_t offset = VideoByteOffset(static_cast<uint16_t>(x), y);
    const uint8_t bits = row[x / 8];
    if (pixels - x >= 8) {
      WriteVideoByte(video, offset, bits);
    } else {
      const uint8_t covered = static_cast<uint8_t>(0xFF00u >> (pixels - x));
      const uint8_t old = ReadVideoByte(video, offset);
      WriteVideoByte(video, offset, static_cast<uint8_t>((old & ~covered) | (bits & covered)));
    }
  }
}

}  // namespace

void SetCgaPixel(VideoMemory& video, int16_t x, int16_t y, int16_t value) {
  const uint16_t ux = static_cast<uint16_t>(x);
  const uint16_t uy = static_cast<uint16_t>(y);
  if (ux >= CgaWidth || uy >= CgaHeight) return;
  const uint16_t offset = VideoByteOffset(ux, uy);
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (ux % 8));
  const uint8_t old = ReadVideoByte(video, offset);
  WriteVideoByte(video, offset, value == 1 ? static_cast<uint8_t>(old | mask) : static_cast<uint8_t>(old & ~mask));
}

// A light pixel's bit is set and a dark one's cleared, as in a BMP row, so
// whole packed bytes go to the screen; the part of the square past the
// screen's right or bottom edge is not drawn.
void DrawOnCga(VideoMemory& video, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels,
               int16_t reverse) {
  const int16_t rows = sidePixels < CgaHeight ? sidePixels : CgaHeight;
  const int16_t pixels = sidePixels < CgaWidth ? sidePixels : CgaWidth;
  const int16_t rowBytes = static_cast<int16_t>((pixels + 7) / 8);
  uint8_t row[CgaWidth / 8];
  int16_t packedRow = -2;  // no module row is -2
  for (int16_t y = static_cast<int16_t>(rows - 1); y >= 0; --y) {
    const int16_t moduleRow = ModuleRowOfPixelRow(enc, moduleSize, y);
    if (moduleRow != packedRow) {
      PackPixelRow(enc, moduleSize, moduleRow, reverse, rowBytes, row);
      packedRow = moduleRow;
    }
    DrawScreenRow(video, static_cast<uint16_t>(y), row, pixels);
  }
}

int CgaSquare::IsSet(int16_t x, int16_t y) const {
  const int light = IsDarkPixel(enc_, moduleSize_, x, y) == 0 ? 1 : 0;
  return reverse_ == 1 ? 1 - light : light;
}

}  // namespace tarvo
