// What every machine's text file reader gives the shared text-mode rules.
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
