#include "qr/masking.h"
#include "qr/masking_internal.h"

#include <cstdlib>

#include "qr/matrix_layout.h"

namespace tarvo {
namespace {

constexpr int32_t RunPenaltyOffset = 2;
constexpr int32_t BlockPenalty = 3;
constexpr int32_t FinderLikePenalty = 40;

// A maximal run of L >= 5 modules of one colour adds L - 2. Bit t of "same"
// says modules t and t + 1 match; a run of L gives L - 1 such bits in a row,
// L - 4 places where four of them start, and one start of those places.
int32_t LineRunPenalty(const ModuleLine& dark, const ModuleLine& pairsInside) {
  const ModuleLine same = ~(dark ^ ShiftDown(dark, 1)) & pairsInside;
  const ModuleLine fourSame = same & ShiftDown(same, 1) & ShiftDown(same, 2) & ShiftDown(same, 3);
  const ModuleLine runStarts = fourSame & ~ShiftUp(fourSame, 1);
  return CountBits(fourSame) + RunPenaltyOffset * CountBits(runStarts);
}

// Light next to both ends of dark, light, dark, dark, dark, light, dark, and
// four light modules on at least one side; past either end of the line the
// shifts bring in 0, so the symbol's edge counts as light.
int32_t LineFinderLikePenalty(const ModuleLine& dark) {
  const ModuleLine light = ~dark;
  const ModuleLine core = dark & ShiftDown(light, 1) & ShiftDown(dark, 2) & ShiftDown(dark, 3) & ShiftDown(dark, 4) &
                          ShiftDown(light, 5) & ShiftDown(dark, 6) & ShiftDown(light, 7) & ~ShiftUp(dark, 1);
  if (IsEmpty(core)) return 0;
  // Any dark module among s - 2 to s - 4, and among s + 8 to s + 10.
  const ModuleLine darkBefore = ShiftUp(dark | ShiftUp(dark, 1) | ShiftUp(dark, 2), 2);
  const ModuleLine darkAfter = ShiftDown(dark | ShiftDown(dark, 1) | ShiftDown(dark, 2), 8);
  return FinderLikePenalty * CountBits(core & ~(darkBefore & darkAfter));
}

// A 2 x 2 block of one colour at (x, y) to (x + 1, y + 1), blocks overlapping.
int32_t RowPairBlockPenalty(const ModuleLine& upper, const ModuleLine& lower, const ModuleLine& pairsInside) {
  const ModuleLine sameDown = ~(upper ^ lower);
  const ModuleLine sameAcross = ~(upper ^ ShiftDown(upper, 1));
  return BlockPenalty * CountBits(sameDown & ShiftDown(sameDown, 1) & sameAcross & pairsInside);
}

struct DarkPlanes {
  ModulePlane columns;
  ModulePlane rows;
};

void ReadDarkPlanes(const QrEncoder& enc, DarkPlanes& planes) {
  ExtractColumns(enc, DarkMask, planes.columns);
  Transpose(planes.columns, enc.m_nSideModules, planes.rows);
}

int32_t PlaneRunPenalty(const ModulePlane& lines, int16_t n) {
  const ModuleLine pairsInside = FirstBits(static_cast<int16_t>(n - 1));
  int32_t score = 0;
  for (int16_t k = 0; k < n; ++k) score += LineRunPenalty(lines.line[k], pairsInside);
  return score;
}

int32_t PlaneFinderLikePenalty(const ModulePlane& lines, int16_t n) {
  int32_t score = 0;
  for (int16_t k = 0; k < n; ++k) score += LineFinderLikePenalty(lines.line[k]);
  return score;
}

int32_t BlockPenaltyOfRows(const ModulePlane& rows, int16_t n) {
  const ModuleLine pairsInside = FirstBits(static_cast<int16_t>(n - 1));
  int32_t score = 0;
  for (int16_t y = 0; y + 1 < n; ++y) score += RowPairBlockPenalty(rows.line[y], rows.line[y + 1], pairsInside);
  return score;
}

int32_t LightModulesOfLines(const ModulePlane& lines, int16_t n) {
  int32_t dark = 0;
  for (int16_t k = 0; k < n; ++k) dark += CountBits(lines.line[k]);
  return static_cast<int32_t>(n) * n - dark;
}

}  // namespace

int32_t ScoreDarkPlanes(const ModulePlane& rows, const ModulePlane& columns, int16_t n) {
  return PlaneRunPenalty(columns, n) + PlaneRunPenalty(rows, n) + BlockPenaltyOfRows(rows, n) +
         PlaneFinderLikePenalty(columns, n) + PlaneFinderLikePenalty(rows, n) +
         ScoreBalance(LightModulesOfLines(rows, n), n);
}

int32_t ScoreRuns(const QrEncoder& enc) {
  DarkPlanes planes;
  ReadDarkPlanes(enc, planes);
  return PlaneRunPenalty(planes.columns, enc.m_nSideModules) + PlaneRunPenalty(planes.rows, enc.m_nSideModules);
}

int32_t ScoreBlocks(const QrEncoder& enc) {
  DarkPlanes planes;
  ReadDarkPlanes(enc, planes);
  return BlockPenaltyOfRows(planes.rows, enc.m_nSideModules);
}

int32_t ScoreFinderLike(const QrEncoder& enc) {
  DarkPlanes planes;
  ReadDarkPlanes(enc, planes);
  return PlaneFinderLikePenalty(planes.columns, enc.m_nSideModules) +
         PlaneFinderLikePenalty(planes.rows, enc.m_nSideModules);
}

int32_t CountLightModules(const QrEncoder& enc) {
  ModulePlane columns;
  ExtractColumns(enc, DarkMask, columns);
  return LightModulesOfLines(columns, enc.m_nSideModules);
}

int32_t ScoreBalance(int32_t lightModules, int16_t sideModules) {
  // Whole steps of 5 away from the floored percentage 50.
  const int32_t percent = 100 * lightModules / (static_cast<int32_t>(sideModules) * sideModules);
  return 10 * (std::abs(50 - percent) / 5);
}

int32_t ScoreMask(const QrEncoder& enc) {
  DarkPlanes planes;
  ReadDarkPlanes(enc, planes);
  return ScoreDarkPlanes(planes.rows, planes.columns, enc.m_nSideModules);
}

}  // namespace tarvo
