// The screen memory on MS-DOS is segment B800h itself; the record only keeps
// the video mode the screen had before the run switched it.
#pragma once

#include <cstdint>

namespace tarvo {

struct VideoMemory {
  // The first access to the memory sets BIOS mode 6 (640 by 200, two
  // colours) and keeps here the mode found; -1 before that.
  mutable int16_t nModeFound = -1;
};

}  // namespace tarvo
