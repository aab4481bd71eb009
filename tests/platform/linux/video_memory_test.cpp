/*
 * Writes and reads single bytes at both ends of the 16 KiB video memory and just past it, where
 * writes are dropped and reads give 0.
 */
#include "platform/video_memory.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvo {
namespace {

TEST(VideoMemory, ReadsBackWhatWasWrittenAndIgnoresOffsetsPastItsEnd) {
  auto video = std::make_unique<VideoMemory>();
  WriteVideoByte(*video, 0x0000, 0x81);
  WriteVideoByte(*video, 0x3FFF, 0x7E);
  // An offset that wrapped round would put FFh over the 81h at 0000h.
  WriteVideoByte(*video, 0x4000, 0xFF);
  EXPECT_EQ(ReadVideoByte(*video, 0x0000), 0x81);
  EXPECT_EQ(ReadVideoByte(*video, 0x3FFF), 0x7E);
  EXPECT_EQ(ReadVideoByte(*video, 0x4000), 0);
}

}  // namespace
}  // namespace tarvo
