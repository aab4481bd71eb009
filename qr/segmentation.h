// The source split into segments of one mode each, and the values of the
// characters of the modes: what the bit stream writes from.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

// The mode indicator that heads every segment.
constexpr int16_t ModeIndicatorBits = 4;

// Fills the segment table for the group: every byte classified, then the
// alphanumeric and the byte merge passes. 0 when the source opens more
// segments than the table holds even after joining neighbours; such a source
// fits no symbol.
int16_t SegmentSource(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group);

// 0 to 44 for a member of the alphanumeric set.
uint8_t AlphanumericValue(uint8_t c);
// The 13-bit kanji-mode value of lead * 256 + trail.
uint16_t KanjiValue(uint16_t code);

}  // namespace tarvo
