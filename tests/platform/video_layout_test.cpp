/*
 * Checks VideoByteOffset at row, byte and bank edges: (639, 199) is 99 * 80 + 79 + 2000h = 3F3Fh.
 */
#include "platform/video_memory.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(VideoMemory, PixelOffsetsFollowTheTwoBankLayout) {
  const struct { uint16_t x, y, offset; } cases[] = {
      {0, 0, 0x0000}, {7, 0, 0x0000}, {8, 0, 0x0001}, {9, 1, 0x2001},
      {0, 2, 0x0050}, {639, 198, 0x1F3F}, {639, 199, 0x3F3F},
  };
  for (const auto& c : cases) EXPECT_EQ(VideoByteOffset(c.x, c.y), c.offset) << c.x << "," << c.y;
}

}  // namespace
}  // namespace tarvo
