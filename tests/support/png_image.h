// PNG files read back through libpng's reader, as tests see them.
#pragma once

#include <optional>
#include <string>

#include "tests/support/qr_decoders.h"

namespace tarvo::test {

struct PngReading {
  int bitDepth = 0;
  int colorType = 0;        // PNG_COLOR_TYPE_*
  int interlace = 0;
  unsigned pixelsPerMetreX = 0;  // pHYs, 0 when the file has none
  unsigned pixelsPerMetreY = 0;
  GrayImage image;          // every pixel as 8-bit grey, 0 black and 255 white
};

// The whole file decoded, every chunk checksum and the zlib checksum
// verified; nothing when libpng refuses the file (error says why).
std::optional<PngReading> ReadPngFile(const std::string& path, std::string* error = nullptr);

}  // namespace tarvo::test
