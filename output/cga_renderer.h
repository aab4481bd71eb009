// The raster drawn into CGA video memory, 640 by 200 pixels in two colours,
// its top-left corner at the screen's.
#pragma once

#include <cstdint>

#include "platform/terminal_screen.h"
#include "platform/video_memory.h"
#include "qr/encoder_state.h"

namespace tarvo {

constexpr int16_t CgaWidth = VideoScreenWidth;
constexpr int16_t CgaHeight = VideoScreenHeight;

// Writes every pixel of the square image: a light pixel sets its bit, a dark
// one clears it, the other way round when reversed.
void DrawOnCga(VideoMemory& video, const QrEncoder& enc, int16_t moduleSize, int16_t sidePixels,
               int16_t reverse);

// The square DrawOnCga draws, whole, past the screen's edges too.
class CgaSquare final : public DrawnSquare {
 public:
  CgaSquare(const QrEncoder& enc, int16_t moduleSize, int16_t reverse)
      : enc_(enc), moduleSize_(moduleSize), reverse_(reverse) {}
  int IsSet(int16_t x, int16_t y) const override;

 private:
  const QrEncoder& enc_;
  int16_t moduleSize_;
  int16_t reverse_;
};

}  // namespace tarvo
