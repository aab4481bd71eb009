// Console bytes as DOS C runtimes write them in text mode: each line feed
// as carriage return and line feed, every other byte unchanged. Plain C++.
#pragma once

#include <cstddef>

namespace tarvo {

using OutputSink = void (*)(void* context, const char* bytes, size_t count);

// Hands the bytes to sink in pieces, a line feed as CR LF.
void WriteInTextMode(const char* bytes, size_t count, OutputSink sink, void* context);

}  // namespace tarvo
