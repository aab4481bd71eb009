// Console bytes as DOS C runtimes write them in text mode: each line feed
// as carriage return and line feed, every other byte unchanged. Plain C++.
#pragma once

#include <cstddef>

#include "platform/byte_sink.h"

namespace tarvo {

// Hands the bytes to sink in pieces, a line feed as CR LF.
void WriteInTextMode(const char* bytes, size_t count, ByteSink sink, void* context);

}  // namespace tarvo
