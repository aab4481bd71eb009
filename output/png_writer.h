// The raster as a PNG file: 1-bit greyscale (0 black, 1 white), its chunks
// written by libpng, its image data compressed by the deflate stream.
#pragma once

#include <cstdint>

#include "output/file_write_buffer.h"
#include "platform/output_file.h"
#include "qr/encoder_state.h"

namespace tarvo {

// Writes the whole image under fileName through file; 1 with the file
// complete and closed, or 0, with the reason in file (OutputFileFailureReason). A file of that name is replaced only by the complete image: after a
// failure it is as it was, and no part of the new image is left.
int16_t WritePngFile(FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc, int16_t moduleSize,
                     const char* fileName, int16_t sidePixels, int16_t reverse);

}  // namespace tarvo
