// The row layout of the BMP file, for the writer and its tests.
#pragma once

#include <cstdint>

namespace tarvo {

// Bytes in one stored row of an image sidePixels wide: whole 32-bit words.
uint32_t BmpRowStride(int16_t sidePixels);

}  // namespace tarvo
