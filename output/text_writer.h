// The raster as UTF-8 text, as people paste a symbol into a terminal, a mail
// or a chat: half blocks, two module rows a line.
#pragma once

#include <cstdint>

#include "output/file_write_buffer.h"
#include "platform/output_file.h"
#include "qr/encoder_state.h"

namespace tarvo {

// Writes the symbol with its quiet zone under fileName through file as
// lines of text: each character is one module column of two module rows,
// its upper and lower half inked where the module shows dark on a page
// ("▀", "▄", "█", or a space for neither); with reverse 1 the other way
// round, so that light text on a dark background shows the symbol. The
// image has an odd number of rows: below its last row nothing is inked.
// Every line ends with a line feed. The module size does not scale the
// text. 1 with the file complete and closed, or 0, with the reason in file
// (OutputFileFailureReason); a file of that name is replaced only by the
// complete text.
int16_t WriteTextFile(FileWriteBuffer& buffer, OutputFile& file, const QrEncoder& enc, const char* fileName,
                      int16_t reverse);

}  // namespace tarvo
