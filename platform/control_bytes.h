// Bytes that came from the user, made safe to show on a terminal.
#pragma once

#include <cstddef>

#include "platform/linux/text_encoding.h"

namespace tarvo {

// Hands the bytes to sink with every terminal control shown as text: each
// byte below 20h except the line feed, the byte 7Fh, and both bytes of a C1
// control in its UTF-8 form (C2h followed by 80h to 9Fh) become a backslash,
// 'x' and two lower-case hex digits ("\x1b"). Every other byte goes out as it
// is. Uses nothing but the sink, so any console can call it.
void WriteEscapingControls(const char* bytes, size_t count, ByteSink sink, void* context);

}  // namespace tarvo
