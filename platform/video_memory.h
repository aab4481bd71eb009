// The CGA video memory at segment B800h: 16 KB, addressed by offset.
#pragma once

#include <cstdint>

namespace tarvo {

constexpr uint16_t VideoMemoryBytes = 0x4000;

}  // namespace tarvo

// The record VideoMemory, as this machine holds the screen memory.
#include "host/video_memory_record.h"

namespace tarvo {

// The screen it holds: 640 by 200 pixels, one bit each, the leftmost pixel of
// a byte in its most significant bit.
constexpr int16_t VideoScreenWidth = 640;
constexpr int16_t VideoScreenHeight = 200;

// The offset of the byte that holds pixel (x, y) of the screen: even rows lie
// in the first bank, odd rows in the second at 2000h, 80 bytes a row.
uint16_t VideoByteOffset(uint16_t x, uint16_t y);

// Offsets past the 16 KB read as 0 and are not written.
uint8_t ReadVideoByte(const VideoMemory& video, uint16_t offset);
void WriteVideoByte(VideoMemory& video, uint16_t offset, uint8_t value);

// The screen memory of this machine; all zero at program start.
VideoMemory& HostVideoMemory();

}  // namespace tarvo
