// The encoder's entry point: version choice and codeword assembly.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

// The smallest version, from the first of requestedVersion's group up, that
// holds the stream at m_nEccLevel, or 0 when none does.
int16_t SelectVersion(QrEncoder& enc, int16_t requestedVersion, const uint8_t* text, int16_t length);

// Builds the symbol: 1 when one was assembled, else 0. version 0 chooses the
// smallest; mask -1 chooses by penalty; length 0 or less means NUL-terminated.
// Versions 39 and 40 are assembled without a matrix (m_nSideModules > 169).
// The text is read for the last time before the matrix is built, so it may
// lie in enc.m_byModuleData itself.
int16_t EncodeSymbol(QrEncoder& enc, int16_t level, int16_t version, int16_t autoExtend,
                     int16_t mask, const uint8_t* text, int16_t length);

}  // namespace tarvo
