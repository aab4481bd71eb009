// The single patterns of the layout, for the layout code and its tests.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

void PlaceFinderPattern(QrEncoder& enc, int16_t x0, int16_t y0);
void PlaceAlignmentPattern(QrEncoder& enc, int16_t cx, int16_t cy);

// The 18-bit version information of a version 7 to 40.
uint32_t VersionInfoBits(int16_t version);

}  // namespace tarvo
