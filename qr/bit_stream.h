// Segmentation of the source into modes, and the data bit stream.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

int16_t IsNumericByte(uint8_t c);
int16_t IsAlphanumericByte(uint8_t c);
int16_t IsKanjiPair(uint8_t lead, uint8_t trail);
uint8_t AlphanumericValue(uint8_t c);
uint16_t KanjiValue(uint16_t code);

// Bits one segment takes in the stream of the group, header included. Computed
// in 32 bits: a 16-bit cost wraps once a segment passes about 4000 bytes.
int32_t SegmentBitLength(uint8_t mode, int32_t length, int16_t group);

// Appends the low count bits of value at position; returns the new position,
// or -1 when position is -1 or the bits would pass MaxDataBits.
int16_t AppendBits(QrEncoder& enc, int16_t position, uint16_t value, int16_t count);

// The segmentation passes, in the order BuildBitStream runs them.
// ClassifySegments returns 0 when the source opens more segments than the
// table holds even after joining neighbours; such a source fits no symbol.
int16_t ClassifySegments(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group);
void MergeAlphanumericSegments(QrEncoder& enc, int16_t group);
void MergeByteSegments(QrEncoder& enc, int16_t group);

// Segments the source and writes the stream for the group: 1 when it fits
// MaxDataBits, else 0 with m_nBitCount = -1. Called with length 1 or more.
int16_t BuildBitStream(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group);

}  // namespace tarvo
