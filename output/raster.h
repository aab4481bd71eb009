// The output raster: the symbol inside a light quiet zone four modules wide,
// each module a square of moduleSize pixels.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

constexpr int16_t QuietZoneModules = 4;

// Bytes of the widest row PackPixelRow is asked for: 32767 pixels in whole 32-bit words.
constexpr int16_t MaxPixelRowBytes = 4096;

// Side of the square image in pixels.
int16_t ImageSidePixels(const QrEncoder& enc, int16_t moduleSize);

// 1 when pixel (x, y), (0, 0) at the top-left corner, lies on a dark module;
// 0 in the quiet zone, on a light module and outside the symbol.
int16_t IsDarkPixel(const QrEncoder& enc, int16_t moduleSize, int16_t x, int16_t y);

// The module row that image row y shows, or -1 where it shows none (quiet
// zone, past the symbol); the rows of one module row are identical.
int16_t ModuleRowOfPixelRow(const QrEncoder& enc, int16_t moduleSize, int16_t y);

// Pixels 0 to 8 * byteCount - 1 of a row showing the module row (-1 for
// none), eight to a byte, the leftmost in bit 7: 1 for light and 0 for dark
// as IsDarkPixel answers, the other way round when reverse is 1. byteCount is
// at most MaxPixelRowBytes.
void PackPixelRow(const QrEncoder& enc, int16_t moduleSize, int16_t moduleRow, int16_t reverse, int16_t byteCount,
                  uint8_t* row);

}  // namespace tarvo
