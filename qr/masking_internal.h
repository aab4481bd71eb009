// The format information and the penalty rules one by one, for the masking
// code and its tests.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"
#include "qr/module_planes_internal.h"

namespace tarvo {

// The 15-bit format information for a level and pattern.
uint16_t FormatInfoBits(int16_t eccLevel, int16_t pattern);

// ScoreMask's rules one by one.
int32_t ScoreRuns(const QrEncoder& enc);
int32_t ScoreBlocks(const QrEncoder& enc);
int32_t ScoreFinderLike(const QrEncoder& enc);
int32_t CountLightModules(const QrEncoder& enc);
int32_t ScoreBalance(int32_t lightModules, int16_t sideModules);

// ScoreMask of the matrix whose dark modules are these rows and columns.
int32_t ScoreDarkPlanes(const ModulePlane& rows, const ModulePlane& columns, int16_t n);

// What ScoreMask gives after ApplyMask(p) and PlaceFormatInfo(p), for every
// pattern p, from the laid-out matrix, which stays as it is.
void ScoreAllMasks(const QrEncoder& enc, int32_t (&scores)[8]);

}  // namespace tarvo
