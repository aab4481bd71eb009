/*
 * Holds one video memory for the whole run; past its end, reads give 0 and writes are dropped.
 */
#include "platform/video_memory.h"

namespace tarvo {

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
