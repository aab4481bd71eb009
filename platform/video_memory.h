// The CGA video memory at segment B800h: 16 KB, addressed by offset.
#pragma once

#include <cstdint>

namespace tarvo {

constexpr uint16_t VideoMemoryBytes = 0x4000;

// A plain record, so a test can hold its own screen and read every byte.
struct VideoMemory {
  uint8_t byData[VideoMemoryBytes];
};

// Offsets past the 16 KB read as 0 and are not written.
uint8_t ReadVideoByte(const VideoMemory& video, uint16_t offset);
void WriteVideoByte(VideoMemory& video, uint16_t offset, uint8_t value);

// The screen memory of this machine; all zero at program start.
VideoMemory& HostVideoMemory();

}  // namespace tarvo
