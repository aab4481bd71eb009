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

}  // namespace tarvo
