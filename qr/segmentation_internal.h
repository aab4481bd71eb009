// The byte classes, the segment cost and the segmentation passes one by one,
// for the segmentation and its tests.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

// The class of every byte on its own: Numeric, Alphanumeric or Byte, and
// Kanji for a byte that can lead a kanji pair (Byte unless its pair is one).
extern const uint8_t ByteClassTable[256];

int16_t IsNumericByte(uint8_t c);
int16_t IsAlphanumericByte(uint8_t c);
int16_t IsKanjiPair(uint8_t lead, uint8_t trail);

// Bits one segment takes in the stream of the group, header included. Computed
// in 32 bits: a 16-bit cost wraps once a segment passes about 4000 bytes.
int32_t SegmentBitLength(uint8_t mode, int32_t length, int16_t group);

// The segmentation passes, in the order SegmentSource runs them.
// ClassifySegments returns 0 when the source opens more segments than the
// table holds even after joining neighbours; such a source fits no symbol.
int16_t ClassifySegments(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group);
void MergeAlphanumericSegments(QrEncoder& enc, int16_t group);
void MergeByteSegments(QrEncoder& enc, int16_t group);

}  // namespace tarvo
