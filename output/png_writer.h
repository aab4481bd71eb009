// The raster as a PNG file: 1-bit greyscale (0 black, 1 white), its chunks
// (signature, IHDR, pHYs, IDAT, IEND) written here, its image data compressed
// by the deflate stream.
#pragma once

#include <cstdint>

#include "output/deflate_stream.h"
#include "output/file_write_buffer.h"
#include "output/raster.h"
#include "platform/output_file.h"
#include "qr/encoder_state.h"

namespace tarvo {

// What a PNG file is made in, about 500 KB: the caller keeps it in storage of
// its own (the run's record), never on the stack.
struct PngWriterState {
  DeflateStream deflate;
  uint8_t row[MaxPixelRowBytes + 1];  // the filter byte, then the packed pixels
  FileWriteBuffer* buffer;            // where the chunks go
  int16_t failed;                     // 1 once a write failed, which closed the file's handle
};

// Writes the whole image under fileName through file as WriteBmpFile does; 1
// with the file complete and closed, or 0, with the reason in file
// (OutputFileFailureReason). A file of that name is replaced only by the
// complete image: after a failure it is as it was, and no part of the new
// image is left.
int16_t WritePngFile(PngWriterState& state, FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc,
                     int16_t moduleSize, const char* fileName, int16_t sidePixels, int16_t reverse);

}  // namespace tarvo
