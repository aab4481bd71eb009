/*
 * Keeps the screen in one buffer shared by all callers and checks byte offsets against
 * VideoMemoryBytes.
 */
#include "platform/video_memory.h"

namespace tarvo {
namespace {

constexpr uint16_t OddRowBank = 0x2000;
constexpr uint16_t BytesPerRow = 80;

}  // namespace

uint16_t VideoByteOffset(uint16_t x, uint16_t y) {
  // The last pixel, (639, 199), gives 99 * 80 + 0x2000 + 79 = 16191, still inside the 16384 bytes.
  return static_cast<uint16_t>((y / 2) * BytesPerRow + (y % 2) * OddRowBank + x / 8);
}

uint8_t ReadVideoByte(const VideoMemory& video, uint16_t offset) {
  return offset < VideoMemoryBytes ? video.byData[offset] : 0;
}

void WriteVideoByte(VideoMemory& video, uint16_t offset, uint8_t value) {
  if (offset < VideoMemoryBytes) video.byData[offset] = value;
}

VideoMemory& HostVideoMemory() {
  static VideoMemory video;
  return video;
}

}  // namespace tarvo
