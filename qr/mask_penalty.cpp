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
template <int Words>
int32_t LineRunPenalty(const BitLine<Words>& dark, const BitLine<Words>& pairsInside) {
  const BitLine<Words> same = ~(dark ^ ShiftDown(dark, 1)) & pairsInside;
  const BitLine<Words> fourSame = same & ShiftDown(same, 1) & ShiftDown(same, 2) & ShiftDown(same, 3);
  const BitLine<Words> runStarts = fourSame & ~ShiftUp(fourSame, 1);
  return SumOfByteCounts(ByteCounts(fourSame) + RunPenaltyOffset * ByteCounts(runStarts));
}

// Light next to both ends of dark, light, dark, dark, dark, light, dark, and
// four light modules on at least one side. Past either end of the line the
// shifts bring in 0, dark, so light is taken as "not dark": the symbol's edge
// counts as light.
template <int Words>
int32_t LineFinderLikePenalty(const BitLine<Words>& dark) {
  const BitLine<Words> core = dark & ~ShiftDown(dark, 1) & ShiftDown(dark, 2) & ShiftDown(dark, 3) &
                              ShiftDown(dark, 4) & ~ShiftDown(dark, 5) & ShiftDown(dark, 6) & ~ShiftDown(dark, 7) &
                              ~ShiftUp(dark, 1);
  if (IsEmpty(core)) return 0;
  // Any dark module among s - 2 to s - 4, and among s + 8 to s + 10.
  const BitLine<Words> darkBefore = ShiftUp(dark | ShiftUp(dark, 1) | ShiftUp(dark, 2), 2);
  const BitLine<Words> darkAfter = ShiftDown(dark | ShiftDown(dark, 1) | ShiftDown(dark, 2), 8);
  return FinderLikePenalty * CountBits(core & ~(darkBefore & darkAfter));
}

// A 2 x 2 block of one colour at (x, y) to (x + 1, y + 1), blocks overlapping.
template <int Words>
int32_t RowPairBlockPenalty(const BitLine<Words>& upper, const BitLine<Words>& lower,
                            const BitLine<Words>& pairsInside) {
  const BitLine<Words> sameDown = ~(upper ^ lower);
  const BitLine<Words> sameAcross = ~(upper ^ ShiftDown(upper, 1));
  return BlockPenalty * CountBits(sameDown & ShiftDown(sameDown, 1) & sameAcross & pairsInside);
}

template <int Words>
int32_t PlaneRunPenalty(const ModulePlane& lines, int16_t n) {
  const BitLine<Words> pairsInside = FirstBits<Words>(static_cast<int16_t>(n - 1));
  int32_t score = 0;
  for (int16_t k = 0; k < n; ++k) score += LineRunPenalty(LeadingWords<Words>(lines.line[k]), pairsInside);
  return score;
}

template <int Words>
int32_t PlaneFinderLikePenalty(const ModulePlane& lines, int16_t n) {
  int32_t score = 0;
  for (int16_t k = 0; k < n; ++k) score += LineFinderLikePenalty(LeadingWords<Words>(lines.line[k]));
  return score;
}

template <int Words>
int32_t BlockPenaltyOfRows(const ModulePlane& rows, int16_t n) {
  const BitLine<Words> pairsInside = FirstBits<Words>(static_cast<int16_t>(n - 1));
  int32_t score = 0;
  for (int16_t y = 0; y + 1 < n; ++y) {
    score += RowPairBlockPenalty(LeadingWords<Words>(rows.line[y]), LeadingWords<Words>(rows.line[y + 1]),
                                 pairsInside);
  }
  return score;
}

int32_t LightModulesOfLines(const ModulePlane& lines, int16_t n) {
  int32_t dark = 0;
  for (int16_t k = 0; k < n; ++k) dark += CountBits(lines.line[k]);
  return static_cast<int32_t>(n) * n - dark;
}

template <int Words>
int32_t ScoreDarkPlanesOf(const ModulePlane& rows, const ModulePlane& columns, int16_t n) {
  return PlaneRunPenalty<Words>(columns, n) + PlaneRunPenalty<Words>(rows, n) + BlockPenaltyOfRows<Words>(rows, n) +
         PlaneFinderLikePenalty<Words>(columns, n) + PlaneFinderLikePenalty<Words>(rows, n) +
         ScoreBalance(LightModulesOfLines(rows, n), n);
}

template <int Words>
struct WordCount {
  static constexpr int value = Words;
};

// score(WordCount<W>()) with W the fewest words that hold a line of n modules.
template <typename Score>
int32_t WithLineWords(int16_t n, Score score) {
  switch (WordsOfSide(n)) {
    case 1: return score(WordCount<1>());
    case 2: return score(WordCount<2>());
    default: return score(WordCount<LineWords>());
  }
}

struct DarkPlanes {
  ModulePlane columns;
  ModulePlane rows;
};

void ReadDarkPlanes(const QrEncoder& enc, DarkPlanes& planes) {
  ExtractColumns(enc, DarkMask, planes.columns);
  Transpose(planes.columns, enc.m_nSideModules, planes.rows);
}

// rule(words, lines, n) of the columns plus that of the rows of the matrix.
template <typename PlaneRule>
int32_t SumOverColumnsAndRows(const QrEncoder& enc, PlaneRule rule) {
  DarkPlanes planes;
  ReadDarkPlanes(enc, planes);
  const int16_t n = enc.m_nSideModules;
  return WithLineWords(n, [&](auto words) { return rule(words, planes.columns, n) + rule(words, planes.rows, n); });
}

// Every rule over lines read one at a time from the matrix: each column, then
// each row with the row above it for the blocks.
template <int Words>
int32_t ScoreLineByLineOf(const QrEncoder& enc, int16_t n) {
  const BitLine<Words> pairsInside = FirstBits<Words>(static_cast<int16_t>(n - 1));
  int32_t score = 0;
  for (int16_t x = 0; x < n; ++x) {
    const BitLine<Words> column = LeadingWords<Words>(ExtractColumn(enc, DarkMask, x));
    score += LineRunPenalty(column, pairsInside) + LineFinderLikePenalty(column);
  }
  int32_t dark = 0;
  BitLine<Words> upper = {};
  for (int16_t y = 0; y < n; ++y) {
    const BitLine<Words> row = LeadingWords<Words>(ExtractRow(enc, DarkMask, y));
    score += LineRunPenalty(row, pairsInside) + LineFinderLikePenalty(row);
    if (y > 0) score += RowPairBlockPenalty(upper, row, pairsInside);
    dark += CountBits(row);
    upper = row;
  }
  return score + ScoreBalance(static_cast<int32_t>(n) * n - dark, n);
}

}  // namespace

int32_t ScoreDarkPlanes(const ModulePlane& rows, const ModulePlane& columns, int16_t n) {
  return WithLineWords(n, [&](auto words) { return ScoreDarkPlanesOf<decltype(words)::value>(rows, columns, n); });
}

int32_t ScoreRuns(const QrEncoder& enc) {
  return SumOverColumnsAndRows(enc, [](auto words, const ModulePlane& lines, int16_t n) {
    return PlaneRunPenalty<decltype(words)::value>(lines, n);
  });
}

int32_t ScoreBlocks(const QrEncoder& enc) {
  DarkPlanes planes;
  ReadDarkPlanes(enc, planes);
  const int16_t n = enc.m_nSideModules;
  return WithLineWords(n, [&](auto words) { return BlockPenaltyOfRows<decltype(words)::value>(planes.rows, n); });
}

int32_t ScoreFinderLike(const QrEncoder& enc) {
  return SumOverColumnsAndRows(enc, [](auto words, const ModulePlane& lines, int16_t n) {
    return PlaneFinderLikePenalty<decltype(words)::value>(lines, n);
  });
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

int32_t ScoreMaskLineByLine(const QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  return WithLineWords(n, [&](auto words) { return ScoreLineByLineOf<decltype(words)::value>(enc, n); });
}

}  // namespace tarvo
