// Function patterns of the module matrix and the placement of the codewords.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

// Cell flags while the matrix is built; a module is dark when (cell & DarkMask) != 0.
constexpr uint8_t FlagFunction = 0x20;
constexpr uint8_t FlagFunctionDark = 0x10;
constexpr uint8_t FlagDataDark = 0x02;
constexpr uint8_t FlagMaskedDark = 0x01;
constexpr uint8_t DarkMask = FlagFunctionDark | FlagMaskedDark;
constexpr uint8_t FunctionDarkCell = FlagFunction | FlagFunctionDark;  // '0'
constexpr uint8_t FunctionLightCell = FlagFunction;                     // ' '

extern const uint8_t FinderRows[7];
extern const uint8_t AlignmentRows[5];

void LayoutFunctionPatterns(QrEncoder& enc);
void PlaceVersionInfo(QrEncoder& enc);
void PlaceCodewords(QrEncoder& enc);

}  // namespace tarvo
