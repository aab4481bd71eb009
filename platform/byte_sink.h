// Where a routine that produces bytes hands them, in pieces.
#pragma once

#include <cstddef>

namespace tarvo {

using ByteSink = void (*)(void* context, const char* bytes, size_t count);

}  // namespace tarvo
