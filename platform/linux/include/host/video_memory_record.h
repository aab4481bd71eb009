// The screen memory as this machine holds it: a 16 KB stand-in for segment
// B800h, a plain record, so a test can hold its own screen and read every byte.
#pragma once

#include <cstdint>

namespace tarvo {

struct VideoMemory {
  uint8_t byData[VideoMemoryBytes];
};

}  // namespace tarvo
