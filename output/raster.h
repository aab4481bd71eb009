// The output raster: the symbol inside a light quiet zone four modules wide,
// each module a square of moduleSize pixels.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

constexpr int16_t QuietZoneModules = 4;

// Side of the square image in pixels.
int16_t ImageSidePixels(const QrEncoder& enc, int16_t moduleSize);

// 1 when pixel (x, y), (0, 0) at the top-left corner, lies on a dark module;
// 0 in the quiet zone, on a light module and outside the symbol.
int16_t IsDarkPixel(const QrEncoder& enc, int16_t moduleSize, int16_t x, int16_t y);

}  // namespace tarvo
