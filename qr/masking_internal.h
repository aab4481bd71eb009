// The format information and the penalty rules one by one, for the masking
// code and its tests.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"
#include "qr/module_planes_internal.h"

namespace tarvo {

// The 15-bit format information for a level and pattern.
uint16_t FormatInfoBits(int16_t eccLevel, int16_t pattern);

// The penalty of the matrix as it stands: what the mask search minimises.
int32_t ScoreMask(const QrEncoder& enc);

// ScoreMask's rules one by one.
int32_t ScoreRuns(const QrEncoder& enc);
int32_t ScoreBlocks(const QrEncoder& enc);
int32_t ScoreFinderLike(const QrEncoder& enc);
int32_t CountLightModules(const QrEncoder& enc);
int32_t ScoreBalance(int32_t lightModules, int16_t sideModules);

// ScoreMask of the matrix whose dark modules are these rows and columns.
int32_t ScoreDarkPlanes(const ModulePlane& rows, const ModulePlane& columns, int16_t n);

// ScoreMask over lines read from the matrix one at a time, in a few hundred
// bytes of stack.
int32_t ScoreMaskLineByLine(const QrEncoder& enc);

// What ScoreMask gives after ApplyMask(p) and PlaceFormatInfo(p), for every
// pattern p, from the laid-out matrix, which stays as it is.
// The search on bit planes of the whole matrix: fast, and about 32 KB of stack.
void ScoreAllMasks(const QrEncoder& enc, int32_t (&scores)[8]);
// The same scores from eight trials in place, ApplyMask(p), PlaceFormatInfo(p)
// and ScoreMaskLineByLine one after the other: no plane is held, so it fits a
// small stack. The matrix keeps the last trial's mask and format information.
void ScoreMasksInPlace(QrEncoder& enc, int32_t (&scores)[8]);

}  // namespace tarvo
