// The raster as an SVG file: a light square and one path of the dark modules.
#pragma once

#include <cstdint>

#include "output/file_write_buffer.h"
#include "platform/output_file.h"
#include "qr/encoder_state.h"

namespace tarvo {

// Writes the whole image under fileName through file, sidePixels wide and
// high; 1 with the file complete and closed, or 0, with the reason in file
// (OutputFileFailureReason). A file of that name is replaced only by the
// complete image: after a failure it is as it was, and no part of the new
// image is left.
int16_t WriteSvgFile(FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc, const char* fileName,
                     int16_t sidePixels, int16_t reverse);

}  // namespace tarvo
