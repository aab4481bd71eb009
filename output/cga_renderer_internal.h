// The single pixel of the screen, for the renderer's tests.
#pragma once

#include <cstdint>

#include "platform/video_memory.h"

namespace tarvo {

// Sets the pixel's bit for value 1 and clears it for any other value; pixels
// off the screen, negative coordinates included, are ignored.
void SetCgaPixel(VideoMemory& video, int16_t x, int16_t y, int16_t value);

}  // namespace tarvo
