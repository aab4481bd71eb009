#include "qr/masking.h"
#include "qr/masking_internal.h"

#include <cstdlib>
#include <cstring>

#include "qr/matrix_layout.h"

namespace tarvo {

namespace {

constexpr uint32_t FormatInfoGenerator = 0x537;  // x^10+x^8+x^5+x^4+x^2+x+1
constexpr uint16_t FormatInfoMask = 0x5412;
constexpr int32_t RunPenaltyOffset = 2;
constexpr int32_t BlockPenalty = 3;
constexpr int32_t FinderLikePenalty = 40;

bool IsDark(uint8_t cell) { return (cell & DarkMask) != 0; }

// One row or column of the matrix: module t lies at first[t * stride].
struct MatrixLine {
  const uint8_t* first;
  int32_t stride;
};

MatrixLine Column(const QrEncoder& enc, int16_t x) { return {&enc.m_byModuleData[x][0], 1}; }
MatrixLine Row(const QrEncoder& enc, int16_t y) { return {&enc.m_byModuleData[0][y], MatrixSide}; }

// The data bit is inverted where the condition holds; i is the row, j the column.
bool MaskConditionHolds(int16_t pattern, int32_t i, int32_t j) {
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

uint8_t FormatLevelCode(int16_t eccLevel) {
  static const uint8_t codes[4] = {1, 0, 3, 2};  // L M Q H
  return codes[eccLevel];
}

// The window holds the colours of modules s - 4 to s + 10 of a line, module
// s + 10 in bit 0; modules outside the symbol count as light.
constexpr uint32_t FinderCoreMask = 0x0FF8;   // modules s - 1 to s + 7
constexpr uint32_t FinderCoreDark = 0x05D0;   // light, 1 0 1 1 1 0 1, light
constexpr uint32_t LightBeforeMask = 0x7000;  // modules s - 4 to s - 2
constexpr uint32_t LightAfterMask = 0x0007;   // modules s + 8 to s + 10
constexpr int32_t FinderWindowLead = 10;      // t - s for the newest module t

bool IsFinderLike(uint32_t window) {
  return (window & FinderCoreMask) == FinderCoreDark &&
         ((window & LightBeforeMask) == 0 || (window & LightAfterMask) == 0);
}

int32_t RunPenalty(int32_t run) { return run >= 5 ? run - RunPenaltyOffset : 0; }

struct LineScore {
  int32_t runs;
  int32_t finderLike;
};

// Runs and finder-like patterns of one line in a single sweep.
LineScore ScoreLine(MatrixLine line, int16_t n) {
  LineScore score = {0, 0};
  uint32_t window = 0;  // bits past the 15 the masks look at simply shift out
  uint32_t colour = IsDark(line.first[0]) ? 1u : 0u;
  int32_t runStart = 0;
  for (int32_t t = 0; t < n; ++t) {
    const uint32_t dark = IsDark(line.first[t * line.stride]) ? 1u : 0u;
    // Selected with masks rather than branches: module colours follow no
    // pattern a branch predictor could learn. All ones where a run ends.
    const uint32_t runEnds = 0u - (dark ^ colour);
    score.runs += static_cast<int32_t>(static_cast<uint32_t>(RunPenalty(t - runStart)) & runEnds);
    runStart = static_cast<int32_t>((static_cast<uint32_t>(runStart) & ~runEnds) | (static_cast<uint32_t>(t) & runEnds));
    colour = dark;
    window = window * 2 + dark;
    // The pattern starting at s = t - 10 is complete once module t is in;
    // before t = 10 the core is not yet whole and cannot match.
    if (IsFinderLike(window)) score.finderLike += FinderLikePenalty;
  }
  score.runs += RunPenalty(n - runStart);
  // The last starts, n - 10 to n - 7, look past the edge, which is light.
  for (int32_t s = n - FinderWindowLead; s <= n - 7; ++s) {
    window = window * 2;
    if (s >= 0 && IsFinderLike(window)) score.finderLike += FinderLikePenalty;
  }
  return score;
}

LineScore ScoreAllLines(const QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  LineScore total = {0, 0};
  for (int16_t k = 0; k < n; ++k) {
    const LineScore column = ScoreLine(Column(enc, k), n);
    const LineScore row = ScoreLine(Row(enc, k), n);
    total.runs += column.runs + row.runs;
    total.finderLike += column.finderLike + row.finderLike;
  }
  return total;
}

// Every mask condition repeats after 12 rows and 12 columns.
constexpr int16_t MaskPeriod = 12;

}  // namespace

uint16_t FormatInfoBits(int16_t eccLevel, int16_t pattern) {
  const uint32_t data = static_cast<uint32_t>(FormatLevelCode(eccLevel) * 8 + pattern);
  uint32_t remainder = data << 10;
  for (int i = 0; i <= 4; ++i) {
    if (remainder & (1u << (14 - i))) remainder ^= FormatInfoGenerator << (4 - i);
  }
  return static_cast<uint16_t>(((data << 10) | remainder) ^ FormatInfoMask);
}

void ApplyMask(QrEncoder& enc, int16_t pattern) {
  // Condition of the pattern over one period, [column][row].
  uint8_t inverted[MaskPeriod][MaskPeriod];
  for (int16_t j = 0; j < MaskPeriod; ++j) {
    for (int16_t i = 0; i < MaskPeriod; ++i) inverted[j][i] = MaskConditionHolds(pattern, i, j) ? 1 : 0;
  }
  const int16_t n = enc.m_nSideModules;
  for (int16_t x = 0; x < n; ++x) {
    const uint8_t* periodColumn = inverted[x % MaskPeriod];
    uint8_t* column = enc.m_byModuleData[x];
    for (int16_t y = 0; y < n; ++y) {
      uint8_t& cell = column[y];
      if (cell & FlagFunction) continue;
      const uint8_t dataDark = (cell & FlagDataDark) ? 1 : 0;
      cell = static_cast<uint8_t>((cell & ~FlagMaskedDark) | (dataDark ^ periodColumn[y % MaskPeriod]));
    }
  }
}

void PlaceFormatInfo(QrEncoder& enc, int16_t pattern) {
  const int16_t n = enc.m_nSideModules;
  const uint16_t bits = FormatInfoBits(enc.m_nEccLevel, pattern);
  auto put = [&enc, bits](int32_t x, int32_t y, int bit) {
    enc.m_byModuleData[x][y] = ((bits >> bit) & 1) ? FunctionDarkCell : FunctionLightCell;
  };
  // First copy, around the top-left finder, skipping the timing modules (8, 6) and (6, 8).
  for (int k = 0; k <= 5; ++k) put(8, k, k);
  put(8, 7, 6);
  put(8, 8, 7);
  put(7, 8, 8);
  for (int k = 9; k <= 14; ++k) put(14 - k, 8, k);
  // Second copy, split between the top-right and the bottom-left finder.
  for (int k = 0; k <= 7; ++k) put(n - 1 - k, 8, k);
  enc.m_byModuleData[8][n - 8] = FunctionDarkCell;
  for (int k = 8; k <= 14; ++k) put(8, n - 15 + k, k);
}

int32_t ScoreRuns(const QrEncoder& enc) { return ScoreAllLines(enc).runs; }

int32_t ScoreBlocks(const QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  int32_t blocks = 0;
  for (int16_t x = 0; x < n - 1; ++x) {
    const uint8_t* left = enc.m_byModuleData[x];
    const uint8_t* right = enc.m_byModuleData[x + 1];
    // Dark modules of the pair (x, y), (x + 1, y); a block has 0 or 4 in two rows.
    int32_t upper = IsDark(left[0]) + IsDark(right[0]);
    for (int16_t y = 1; y < n; ++y) {
      const int32_t lower = IsDark(left[y]) + IsDark(right[y]);
      const int32_t dark = upper + lower;
      blocks += (dark == 0) | (dark == 4);
      upper = lower;
    }
  }
  return blocks * BlockPenalty;
}

// A pattern needs a light module right next to both ends and four light
// modules on at least one side; the symbol's edge counts as light.
int32_t ScoreFinderLike(const QrEncoder& enc) { return ScoreAllLines(enc).finderLike; }

int32_t CountLightModules(const QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  int32_t dark = 0;
  for (int16_t x = 0; x < n; ++x) {
    for (int16_t y = 0; y < n; ++y) dark += IsDark(enc.m_byModuleData[x][y]);
  }
  return static_cast<int32_t>(n) * n - dark;
}

int32_t ScoreBalance(int32_t lightModules, int16_t sideModules) {
  // Whole steps of 5 away from the floored percentage 50.
  const int32_t percent = 100 * lightModules / (static_cast<int32_t>(sideModules) * sideModules);
  return 10 * (std::abs(50 - percent) / 5);
}

int32_t ScoreMask(const QrEncoder& enc) {
  const LineScore lines = ScoreAllLines(enc);
  return lines.runs + lines.finderLike + ScoreBlocks(enc) + ScoreBalance(CountLightModules(enc), enc.m_nSideModules);
}

void BuildMatrix(QrEncoder& enc) {
  std::memset(enc.m_byModuleData, 0, sizeof enc.m_byModuleData);
  LayoutFunctionPatterns(enc);
  PlaceCodewords(enc);
  if (enc.m_nMaskPattern == -1) {
    // A later pattern must score strictly lower, so ties go to the lowest number.
    enc.m_nMaskPattern = 0;
    ApplyMask(enc, 0);
    PlaceFormatInfo(enc, 0);
    int32_t best = ScoreMask(enc);
    for (int16_t p = 1; p <= 7; ++p) {
      ApplyMask(enc, p);
      PlaceFormatInfo(enc, p);
      const int32_t score = ScoreMask(enc);
      if (score < best) {
        best = score;
        enc.m_nMaskPattern = p;
      }
    }
  }
  ApplyMask(enc, enc.m_nMaskPattern);
  PlaceFormatInfo(enc, enc.m_nMaskPattern);
  const int16_t n = enc.m_nSideModules;
  for (int16_t x = 0; x < n; ++x) {
    for (int16_t y = 0; y < n; ++y) enc.m_byModuleData[x][y] = (enc.m_byModuleData[x][y] & DarkMask) ? 1 : 0;
  }
}

}  // namespace tarvo
