// The raster as an SVG file: a light square and one path of the dark modules.
#pragma once

#include <cstdint>

#include "output/file_write_buffer.h"
#include "qr/encoder_state.h"

namespace tarvo {

// Writes the whole image under fileName, sidePixels wide and high, the
// modules moduleSize pixels each; 1 with the file complete and closed, or 0.
// A file of that name is replaced only by the complete image: after a
// failure it is as it was, and no part of the new image is left.
int16_t WriteSvgFile(FileWriteBuffer& buffer, const QrEncoder& enc, const char* fileName, int16_t sidePixels,
                     int16_t reverse);

}  // namespace tarvo
