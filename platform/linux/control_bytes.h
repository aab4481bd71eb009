// Bytes that came from the user, made safe to show on a terminal.
#pragma once

#include <cstddef>

#include "platform/byte_sink.h"

namespace tarvo {

// Hands the bytes to sink with every terminal control shown as text: each
// byte below 20h except the line feed, the byte 7Fh, and both bytes of a C1
// control in its UTF-8 form (C2h followed by 80h to 9Fh) become a backslash,
// 'x' and two lower-case hex digits ("\x1b"). Every other byte goes out as it
// is.
void WriteEscapingControls(const char* bytes, size_t count, ByteSink sink, void* context);

}  // namespace tarvo
