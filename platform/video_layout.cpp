/*
 * Maps a pixel to its byte in the two-bank screen layout: (9, 3) gives 80 + 0x2000 + 1 = 0x2051.
 */
#include "platform/video_memory.h"

namespace tarvo {
namespace {

constexpr uint16_t OddRowBank = 0x2000;
constexpr uint16_t BytesPerRow = 80;

}  // namespace

uint16_t VideoByteOffset(uint16_t x, uint16_t y) {
  return static_cast<uint16_t>((y / 2) * BytesPerRow + (y % 2) * OddRowBank + x / 8);
}

}  // namespace tarvo
