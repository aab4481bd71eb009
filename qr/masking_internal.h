// The format information and the penalty rules one by one, for the masking
// code and its tests.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"
#include "qr/module_planes_internal.h"

namespace tarvo {

constexpr int16_t MaskPatternCount = 8;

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

// ScoreMask over the columns read from the matrix one at a time, the rows'
// rules on a window of the last fifteen: under a kilobyte of stack.
int32_t ScoreMaskLineByLine(const QrEncoder& enc);
// The same for the matrix as ApplyMask with these conditions would leave it;
// the matrix itself is only read.
int32_t ScoreMaskedLineByLine(const QrEncoder& enc, const MaskConditionColumns& mask);

// The data bit is inverted where the condition holds; i is the row, j the column.
constexpr bool MaskConditionHolds(int16_t pattern, int32_t i, int32_t j) {
  switch (pattern) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
  }
}

// One period of every pattern: bit j of row i is set where the condition holds.
struct MaskPeriodTable {
  uint16_t rows[MaskPatternCount][MaskPeriod];
};

constexpr MaskPeriodTable BuildMaskPeriods() {
  MaskPeriodTable table{};
  for (int16_t p = 0; p < MaskPatternCount; ++p) {
    for (int16_t i = 0; i < MaskPeriod; ++i) {
      for (int16_t j = 0; j < MaskPeriod; ++j) {
        if (MaskConditionHolds(p, i, j)) table.rows[p][i] = static_cast<uint16_t>(table.rows[p][i] | (1u << j));
      }
    }
  }
  return table;
}

inline constexpr MaskPeriodTable MaskPeriods = BuildMaskPeriods();

// Whether the pattern inverts the data bit of row i, column j.
inline bool MaskInverts(int16_t pattern, int16_t i, int16_t j) {
  return ((MaskPeriods.rows[pattern][i % MaskPeriod] >> (j % MaskPeriod)) & 1) != 0;
}

// The conditions of the pattern down the columns, for ExtractMaskedColumn.
MaskConditionColumns MaskConditionsOf(int16_t pattern);

// place(x, y, k) for bit k of both copies of the format information; the
// timing modules (8, 6) and (6, 8) carry none. The dark module is not among them.
template <typename Place>
void ForEachFormatModule(int16_t n, Place place) {
  // First copy, around the top-left finder.
  for (int16_t k = 0; k <= 5; ++k) place(8, k, k);
  place(8, 7, 6);
  place(8, 8, 7);
  place(7, 8, 8);
  for (int16_t k = 9; k <= 14; ++k) place(static_cast<int16_t>(14 - k), 8, k);
  // Second copy, split between the top-right and the bottom-left finder.
  for (int16_t k = 0; k <= 7; ++k) place(static_cast<int16_t>(n - 1 - k), 8, k);
  for (int16_t k = 8; k <= 14; ++k) place(8, static_cast<int16_t>(n - 15 + k), k);
}

// What ScoreMask gives after ApplyMask(p) and PlaceFormatInfo(p), for every
// pattern p, from the laid-out matrix.
// The search on bit planes of the whole matrix: fast, and about 32 KB of
// stack; the matrix stays as it is.
void ScoreAllMasks(const QrEncoder& enc, int32_t (&scores)[8]);
// The same scores from eight trials on the matrix itself, PlaceFormatInfo(p)
// and ScoreMaskedLineByLine with p's conditions one after the other: no plane
// is held, so it fits a small stack. The matrix keeps the last trial's format
// information; its data cells stay as they are.
void ScoreMasksInPlace(QrEncoder& enc, int32_t (&scores)[8]);
// The search this build makes (the build chooses its source file): one of the two above.
void ScoreEveryMask(QrEncoder& enc, int32_t (&scores)[8]);

}  // namespace tarvo
