/*
 * Reaches the CGA memory through far reads and writes, switching to mode 6 at the first access
 * within bounds, a read included.
 */
#include "platform/video_memory.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/video_mode.h"

namespace tarvo {
namespace {

constexpr uint16_t CgaSegment = 0xB800;
constexpr uint8_t CgaTwoColourMode = 6;

// Setting the mode clears the memory; the drawing then writes its square.
void EnterTwoColourMode(const VideoMemory& video) {
  if (video.nModeFound >= 0) return;
  // Asked before the switch, which would replace the answer with 6; once it is 0 or more, later
  // accesses no longer clear the picture.
  video.nModeFound = CurrentVideoMode();
  SetVideoMode(CgaTwoColourMode);
}

}  // namespace

uint8_t ReadVideoByte(const VideoMemory& video, uint16_t offset) {
  if (offset >= VideoMemoryBytes) return 0;
  EnterTwoColourMode(video);
  return ReadFarByte(CgaSegment, offset);
}

void WriteVideoByte(VideoMemory& video, uint16_t offset, uint8_t value) {
  if (offset >= VideoMemoryBytes) return;
  EnterTwoColourMode(video);
  WriteFarByte(CgaSegment, offset, value);
}

VideoMemory& HostVideoMemory() {
  static VideoMemory video;
  return video;
}

void RestoreStartVideoMode() {
  // Only a mode recorded in this object is restored, not one in another VideoMemory.
  const VideoMemory& video = HostVideoMemory();
  if (video.nModeFound >= 0) SetVideoMode(static_cast<uint8_t>(video.nModeFound));
}

}  // namespace tarvo
