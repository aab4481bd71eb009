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
  const BitLine<Words> same = ~(dark ^ ShiftDown<1>(dark)) & pairsInside;
  const BitLine<Words> fourSame = same & ShiftDown<1>(same) & ShiftDown<2>(same) & ShiftDown<3>(same);
  const BitLine<Words> runStarts = fourSame & ~ShiftUp<1>(fourSame);
  return SumOfByteCounts(ByteCounts(fourSame) + RunPenaltyOffset * ByteCounts(runStarts));
}

// Light next to both ends of dark, light, dark, dark, dark, light, dark, and
// four light modules on at least one side. Past either end of the line the
// shifts bring in 0, dark, so light is taken as "not dark": the symbol's edge
// counts as light.
// One step at a time, so that few lines are live at once on a small stack.
template <int Words>
int32_t LineFinderLikePenalty(const BitLine<Words>& dark) {
  BitLine<Words> core = dark & ~ShiftUp<1>(dark);
  core = core & ~ShiftDown<1>(dark);
  core = core & ShiftDown<2>(dark);
  core = core & ShiftDown<3>(dark);
  core = core & ShiftDown<4>(dark);
  core = core & ~ShiftDown<5>(dark);
  core = core & ShiftDown<6>(dark);
  core = core & ~ShiftDown<7>(dark);
  if (IsEmpty(core)) return 0;
  // Any dark module among s - 2 to s - 4, and among s + 8 to s + 10.
  BitLine<Words> threeBack = dark | ShiftUp<1>(dark);  // modules t - 2 to t
  threeBack = threeBack | ShiftUp<2>(dark);
  const BitLine<Words> darkBefore = ShiftUp<2>(threeBack);
  const BitLine<Words> darkAfter = ShiftDown<10>(threeBack);
  return FinderLikePenalty * CountBits(core & ~(darkBefore & darkAfter));
}

// The 2 x 2 blocks of one colour between two neighbouring lines (rows or
// columns alike), blocks overlapping: modules t and t + 1 of both lines.
template <int Words>
int32_t LinePairBlockPenalty(const BitLine<Words>& first, const BitLine<Words>& next,
                             const BitLine<Words>& pairsInside) {
  const BitLine<Words> sameAcross = ~(first ^ next);
  const BitLine<Words> sameAlong = ~(first ^ ShiftDown<1>(first));
  return BlockPenalty * CountBits(sameAcross & ShiftDown<1>(sameAcross) & sameAlong & pairsInside);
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
    score += LinePairBlockPenalty(LeadingWords<Words>(rows.line[y]), LeadingWords<Words>(rows.line[y + 1]),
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

// The sweep over the columns: every rule in 32-bit words, a machine of
// 32-bit registers doing each step on a word, and only on the words the
// side needs (one copy of the code serves every side). The rules along a
// column come from each word and its neighbours; those along the rows from a
// window of the last columns read, bit y of each column being row y, so no
// module moves between words.

// Module t + K of a column, for the module t of a word: from the word and
// the next. Module t - K: from the word and the one before.
template <int K>
[[gnu::always_inline]] inline uint32_t ModuleAfter(uint32_t word, uint32_t next) {
  return (word >> K) | (next << (32 - K));
}
template <int K>
[[gnu::always_inline]] inline uint32_t ModuleBefore(uint32_t word, uint32_t previous) {
  return (word << K) | (previous >> (32 - K));
}

// The side's lines: how many words they take and where the rules may start.
struct SweepBounds {
  int16_t words;
  NarrowLine lines;  // modules 0 to n - 1
  NarrowLine pairs;  // module t and t + 1 both in the line
  NarrowLine fives;  // modules t to t + 4 all in the line
};

SweepBounds BoundsOfSide(int16_t n) {
  return {NarrowWordsOfSide(n), FirstNarrowBits(n), FirstNarrowBits(static_cast<int16_t>(n - 1)),
          FirstNarrowBits(static_cast<int16_t>(n - 4))};
}

// The runs and finder-like patterns down one column, the rules of
// LineRunPenalty and LineFinderLikePenalty: modules t to t + 4 of one
// colour, the start of such a stretch, and the finder-like core at t.
int32_t ColumnPenalty(const NarrowLine& column, const SweepBounds& bounds) {
  uint32_t fourSame = 0;
  uint32_t runStarts = 0;
  uint32_t finderLike = 0;
  uint32_t fiveBefore = 0;  // whether modules -1 to 3 of this word are of one colour
  for (int16_t i = 0; i < bounds.words; ++i) {
    const uint32_t d = column.word[i];
    const uint32_t next = i + 1 < bounds.words ? column.word[i + 1] : 0;
    const uint32_t previous = i > 0 ? column.word[i - 1] : 0;
    const uint32_t d1 = ModuleAfter<1>(d, next);
    const uint32_t d2 = ModuleAfter<2>(d, next);
    const uint32_t d3 = ModuleAfter<3>(d, next);
    const uint32_t d4 = ModuleAfter<4>(d, next);
    const uint32_t five = ((d & d1 & d2 & d3 & d4) | ~(d | d1 | d2 | d3 | d4)) & bounds.fives.word[i];
    fourSame += WordByteCounts(five);
    runStarts += WordByteCounts(five & ~((five << 1) | fiveBefore));
    fiveBefore = five >> 31;
    const uint32_t core = d & ~ModuleBefore<1>(d, previous) & ~d1 & d2 & d3 & d4 & ~ModuleAfter<5>(d, next) &
                          ModuleAfter<6>(d, next) & ~ModuleAfter<7>(d, next);
    if (core != 0) {
      const uint32_t darkBefore =
          ModuleBefore<2>(d, previous) | ModuleBefore<3>(d, previous) | ModuleBefore<4>(d, previous);
      const uint32_t darkAfter = ModuleAfter<8>(d, next) | ModuleAfter<9>(d, next) | ModuleAfter<10>(d, next);
      finderLike += WordByteCounts(core & ~(darkBefore & darkAfter));
    }
  }
  return SumOfByteCounts(fourSame) + RunPenaltyOffset * SumOfByteCounts(runStarts) +
         FinderLikePenalty * SumOfByteCounts(finderLike);
}

// The 2 x 2 blocks of one colour in two neighbouring columns.
int32_t ColumnPairBlockPenalty(const NarrowLine& first, const NarrowLine& next, const SweepBounds& bounds) {
  uint32_t blocks = 0;
  for (int16_t i = 0; i < bounds.words; ++i) {
    const bool last = i + 1 == bounds.words;
    const uint32_t a = first.word[i];
    const uint32_t a1 = ModuleAfter<1>(a, last ? 0 : first.word[i + 1]);
    const uint32_t b = next.word[i];
    const uint32_t b1 = ModuleAfter<1>(b, last ? 0 : next.word[i + 1]);
    blocks += WordByteCounts(((a & a1 & b & b1) | ~(a | a1 | b | b1)) & bounds.pairs.word[i]);
  }
  return BlockPenalty * SumOfByteCounts(blocks);
}

int32_t DarkModules(const NarrowLine& column, const SweepBounds& bounds) {
  uint32_t dark = 0;
  for (int16_t i = 0; i < bounds.words; ++i) dark += WordByteCounts(column.word[i]);
  return SumOfByteCounts(dark);
}

// The rules along the rows, from the columns fed one at a time: bit y of the
// window's columns s - 4 to s + 10 are modules s - 4 to s + 10 of row y.
// Columns before 0 and from n on are light.
constexpr int16_t WindowBefore = 4;   // light modules before a finder-like pattern
constexpr int16_t WindowAfter = 10;   // the pattern, its light module and three more
constexpr int16_t WindowColumns = 16;
static_assert(WindowBefore + 1 + WindowAfter <= WindowColumns, "the window holds columns s - 4 to s + 10");

struct RowWindow {
  NarrowLine column[WindowColumns];  // column k in column[k % WindowColumns]
  NarrowLine fourSameBefore;         // rows whose modules s - 1 to s + 3 are of one colour
};

const NarrowLine& WindowColumn(const RowWindow& window, int16_t k) {
  return window.column[(k + WindowColumns) % WindowColumns];
}

// Runs along the rows at column s, once columns s to s + 4 are in: a row
// whose modules s to s + 4 share a colour adds 1, and 2 more where module
// s - 1 is not part of it.
int32_t RowRunPenaltyAt(RowWindow& window, int16_t s, const SweepBounds& bounds) {
  const NarrowLine* line[5];  // columns s to s + 4
  for (int16_t t = 0; t < 5; ++t) line[t] = &WindowColumn(window, static_cast<int16_t>(s + t));
  // A row may count in both: their byte counts stay apart, each below 256.
  uint32_t fourSame = 0;
  uint32_t runStarts = 0;
  for (int16_t i = 0; i < bounds.words; ++i) {
    uint32_t allDark = line[0]->word[i];
    uint32_t anyDark = allDark;
    for (int16_t t = 1; t < 5; ++t) {
      allDark &= line[t]->word[i];
      anyDark |= line[t]->word[i];
    }
    const uint32_t five = (allDark | ~anyDark) & bounds.lines.word[i];
    fourSame += WordByteCounts(five);
    runStarts += WordByteCounts(five & ~window.fourSameBefore.word[i]);
    window.fourSameBefore.word[i] = five;
  }
  return SumOfByteCounts(fourSame) + RunPenaltyOffset * SumOfByteCounts(runStarts);
}

// Finder-like patterns along the rows starting at column s, once columns
// s - 4 to s + 10 are in.
int32_t RowFinderLikePenaltyAt(const RowWindow& window, int16_t s, const SweepBounds& bounds) {
  // Column s + t at line[t + WindowBefore].
  const NarrowLine* line[WindowBefore + 1 + WindowAfter];
  for (int16_t t = -WindowBefore; t <= WindowAfter; ++t) {
    line[t + WindowBefore] = &WindowColumn(window, static_cast<int16_t>(s + t));
  }
  const auto at = [&line](int t, int16_t i) { return line[t + WindowBefore]->word[i]; };
  uint32_t counted = 0;
  for (int16_t i = 0; i < bounds.words; ++i) {
    const uint32_t core = at(0, i) & ~at(1, i) & at(2, i) & at(3, i) & at(4, i) & ~at(5, i) & at(6, i) & ~at(7, i) &
                          ~at(-1, i);
    if (core != 0) {
      counted += WordByteCounts(core & ~((at(-2, i) | at(-3, i) | at(-4, i)) & (at(8, i) | at(9, i) | at(10, i))));
    }
  }
  return FinderLikePenalty * SumOfByteCounts(counted);
}

// Every rule in one sweep over the columns, each read once by
// readColumn(x): the column rules on each column, the block rule on each
// pair of neighbouring columns, the row rules on the window of the last
// columns read.
template <typename ReadColumn>
int32_t ScoreColumnSweep(int16_t n, ReadColumn readColumn) {
  const SweepBounds bounds = BoundsOfSide(n);
  RowWindow window = {};
  int32_t score = 0;
  int32_t dark = 0;
  for (int16_t x = 0; x < n + WindowAfter; ++x) {
    NarrowLine& column = window.column[x % WindowColumns];
    if (x < n) {
      column = readColumn(x);
      score += ColumnPenalty(column, bounds);
      if (x > 0) score += ColumnPairBlockPenalty(WindowColumn(window, static_cast<int16_t>(x - 1)), column, bounds);
      dark += DarkModules(column, bounds);
      if (x >= 4) score += RowRunPenaltyAt(window, static_cast<int16_t>(x - 4), bounds);
    } else {
      column = NarrowLine{};
    }
    if (x >= WindowAfter) score += RowFinderLikePenaltyAt(window, static_cast<int16_t>(x - WindowAfter), bounds);
  }
  return score + ScoreBalance(static_cast<int32_t>(n) * n - dark, n);
}

// A line of 64-bit words as one of 32-bit words, the low half first.
NarrowLine Narrowed(const ModuleLine& line) {
  NarrowLine narrow;
  for (int k = 0; k < NarrowLineWords; ++k) narrow.word[k] = static_cast<uint32_t>(line.word[k / 2] >> (32 * (k % 2)));
  return narrow;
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
  return ScoreColumnSweep(enc.m_nSideModules, [&enc](int16_t x) { return Narrowed(ExtractColumn(enc, DarkMask, x)); });
}

int32_t ScoreMaskedLineByLine(const QrEncoder& enc, const MaskConditionColumns& mask) {
  return ScoreColumnSweep(enc.m_nSideModules, [&enc, &mask](int16_t x) { return ExtractMaskedColumn(enc, mask, x); });
}

}  // namespace tarvo
