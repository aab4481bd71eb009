// The input file on Linux, known by the device and inode of the descriptor it
// was read through.
#pragma once

#include <cstdint>

namespace tarvo {

struct InputFileIdentity {
  uint64_t nDevice = 0;
  uint64_t nInode = 0;
  int16_t bNoted = 0;  // 1 once a file was noted
};

}  // namespace tarvo
