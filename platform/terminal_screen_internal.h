// The drawing of the terminal screen onto any file descriptor, for its tests.
#pragma once

#include <cstdint>

#include "platform/video_memory.h"

namespace tarvo {

// Writes the square of sidePixels pixels, cut to the screen and to columns
// (0: the width is not known), as half-block cells to fd, starting on a new
// line and with the colours reset after every row; then the notice, as UTF-8
// when utf8 is 1 and as it is otherwise.
void WriteScreenToTerminal(int fd, const VideoMemory& video, int16_t sidePixels, int columns, int utf8,
                           const char* notice);

}  // namespace tarvo
