// The raster as an uncompressed 1-bit BMP file with a two-entry palette.
#pragma once

#include <cstdint>

#include "output/file_write_buffer.h"
#include "platform/output_file.h"
#include "qr/encoder_state.h"

namespace tarvo {

constexpr uint32_t BmpHeaderBytes = 62;  // file header, information header, palette

// Writes the whole image under fileName through file; 1 with the file
// complete and closed, or 0, with the reason in file
// (OutputFileFailureReason). A file of that name is replaced only by the
// complete image: after a failure it is as it was, and no part of the new
// image is left (on MS-DOS, where no second copy fits and the old file is
// written over, a failure during the writing deletes it).
int16_t WriteBmpFile(FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc, int16_t moduleSize,
                     const char* fileName, int16_t sidePixels, int16_t reverse);

}  // namespace tarvo
