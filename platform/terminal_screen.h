// Shows what was drawn into the video memory where the user can see it.
#pragma once

#include <cstdint>

#include "platform/video_memory.h"

namespace tarvo {

class ScreenView {
 public:
  virtual ~ScreenView() = default;
  // Shows the square of sidePixels pixels at the top-left corner of the
  // 640 by 200 screen memory (cut where the screen ends), then the notice, a
  // code-page-932 text, when it is not null. Only reads the memory.
  virtual void Show(const VideoMemory& video, int16_t sidePixels, const char* notice) = 0;
};

// The controlling terminal (/dev/tty), never standard output: each character
// cell shows two pixel rows as an upper half block, a set bit white and a
// clear bit black, cut to the terminal's width. With no controlling terminal
// nothing is shown.
ScreenView& HostTerminalScreen();

}  // namespace tarvo
