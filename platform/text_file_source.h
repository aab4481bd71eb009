// The byte source under the text-mode rules (text_file_pieces.cpp): what each
// machine's reader gives them.
#pragma once

#include "platform/text_file.h"

namespace tarvo {

constexpr int TextFileEndOfInput = -1;
constexpr int TextFileReadFailed = -2;

// The next byte of the open file without consuming it, reading a new block
// into pbyBlock when the last one is used up; TextFileEndOfInput or
// TextFileReadFailed when there is none. Each machine has its own.
int PeekTextFileByte(TextFile& file);

}  // namespace tarvo
