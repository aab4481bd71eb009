// The data bit stream: each segment as its mode indicator, count and data.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

// Appends the low count bits of value at position; returns the new position,
// or -1 when position is -1 or the bits would pass MaxDataBits.
int16_t AppendBits(QrEncoder& enc, int16_t position, uint16_t value, int16_t count);

// Segments the source and writes the stream for the group: 1 when it fits
// MaxDataBits, else 0 with m_nBitCount = -1. Called with length 1 or more.
int16_t BuildBitStream(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group);

}  // namespace tarvo
