// The output file in the format its name asks for.
#pragma once

#include <cstdint>

#include "host/image_file_state.h"
#include "output/file_write_buffer.h"
#include "platform/output_file.h"
#include "qr/encoder_state.h"

namespace tarvo {

// Writes the image of enc under fileName through file as WriteBmpFile does, in the format
// the machine chooses for that name, working in state; 1 with the file complete, or 0.
int16_t WriteImageFile(ImageFileState& state, FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc,
                       int16_t moduleSize, const char* fileName, int16_t sidePixels, int16_t reverse);

// Whether the file the name gets holds binary image data (BMP, PNG), which
// is no text for a terminal; SVG is text.
bool ImageFileIsBinary(const char* fileName);

// Whether the name has an extension (a '.' in its last part, not first
// there) that names none of the formats .bmp, .png, .svg and .txt, in any
// case: such a file is written as a BMP file. A name without an extension
// gets a BMP file as it asks nothing else.
bool ImageNameFallsBackToBmp(const char* fileName);

}  // namespace tarvo
