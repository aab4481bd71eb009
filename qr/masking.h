// Masking, format information, the mask penalty and the finished matrix.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

// Lays out, masks (choosing the pattern when m_nMaskPattern is -1) and
// flattens the matrix to 1 (dark) and 0 (light). Only for sides up to 169.
void BuildMatrix(QrEncoder& enc);
void ApplyMask(QrEncoder& enc, int16_t pattern);
void PlaceFormatInfo(QrEncoder& enc, int16_t pattern);

}  // namespace tarvo
