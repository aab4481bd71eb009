#include "qr/masking.h"
#include "qr/masking_internal.h"

#include <cstring>

#include "qr/matrix_layout.h"

namespace tarvo {

namespace {

constexpr uint32_t FormatInfoGenerator = 0x537;  // x^10+x^8+x^5+x^4+x^2+x+1
constexpr uint16_t FormatInfoMask = 0x5412;
constexpr int16_t PatternCount = 8;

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

// Every mask condition repeats after 12 rows and 12 columns.
constexpr int16_t MaskPeriod = 12;

// One period of every pattern: bit j of row i is set where the condition holds.
struct MaskPeriodTable {
  uint16_t rows[PatternCount][MaskPeriod];
};

constexpr MaskPeriodTable BuildMaskPeriods() {
  MaskPeriodTable table{};
  for (int16_t p = 0; p < PatternCount; ++p) {
    for (int16_t i = 0; i < MaskPeriod; ++i) {
      for (int16_t j = 0; j < MaskPeriod; ++j) {
        if (MaskConditionHolds(p, i, j)) table.rows[p][i] = static_cast<uint16_t>(table.rows[p][i] | (1u << j));
      }
    }
  }
  return table;
}

constexpr MaskPeriodTable MaskPeriods = BuildMaskPeriods();

bool MaskInverts(int16_t pattern, int16_t i, int16_t j) {
  return ((MaskPeriods.rows[pattern][i % MaskPeriod] >> (j % MaskPeriod)) & 1) != 0;
}

uint8_t FormatLevelCode(int16_t eccLevel) {
  static const uint8_t codes[4] = {1, 0, 3, 2};  // L M Q H
  return codes[eccLevel];
}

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

// Module t of line k: bit t of line k of the plane.
void SetLineBit(ModulePlane& plane, int16_t k, int16_t t, bool dark) {
  uint64_t& word = plane.line[k].word[t / 64];
  const uint64_t bit = uint64_t{1} << (t % 64);
  word = dark ? (word | bit) : (word & ~bit);
}

// Rows or columns: which of a module's coordinates picks its line.
enum class LineKind { Columns, Rows };

void SetModuleBit(ModulePlane& plane, LineKind kind, int16_t x, int16_t y, bool dark) {
  if (kind == LineKind::Columns) {
    SetLineBit(plane, x, y, dark);
  } else {
    SetLineBit(plane, y, x, dark);
  }
}

// Where the pattern's condition holds along every line whose index has the
// given residue modulo the period.
ModuleLine PatternLine(int16_t pattern, LineKind kind, int16_t lineResidue) {
  uint64_t period = 0;
  for (int16_t t = 0; t < MaskPeriod; ++t) {
    const bool holds = kind == LineKind::Columns ? MaskInverts(pattern, t, lineResidue)
                                                 : MaskInverts(pattern, lineResidue, t);
    if (holds) period |= uint64_t{1} << t;
  }
  ModuleLine line;
  for (int16_t w = 0; w < LineWords; ++w) {
    // Word w starts (64 w) mod 12 into the period.
    const int phase = (64 * w) % MaskPeriod;
    const uint64_t turned = ((period >> phase) | (period << (MaskPeriod - phase))) & 0xFFF;
    uint64_t word = 0;
    for (int at = 0; at < 64; at += MaskPeriod) word |= turned << at;
    line.word[w] = word;
  }
  return line;
}

// What every trial of the search shares: the laid-out matrix as lines of one kind.
struct LaidOutPlanes {
  ModulePlane functionDark;  // the format modules in it are rewritten by each trial
  ModulePlane dataDark;      // data modules whose codeword bit is 1
  ModulePlane data;          // the modules a mask inverts
};

void ReadLaidOutColumns(const QrEncoder& enc, LaidOutPlanes& columns) {
  ExtractColumns(enc, FlagFunctionDark, columns.functionDark);
  ExtractColumns(enc, FlagDataDark, columns.dataDark);
  ExtractColumns(enc, FlagFunction, columns.data);
  const ModuleLine inside = FirstBits(enc.m_nSideModules);
  for (int16_t x = 0; x < enc.m_nSideModules; ++x) columns.data.line[x] = ~columns.data.line[x] & inside;
}

void TransposeLaidOut(const LaidOutPlanes& columns, int16_t n, LaidOutPlanes& rows) {
  Transpose(columns.functionDark, n, rows.functionDark);
  Transpose(columns.dataDark, n, rows.dataDark);
  Transpose(columns.data, n, rows.data);
}

// The dark modules, as lines of the laid-out planes' kind, of the matrix
// after ApplyMask(pattern) and PlaceFormatInfo(pattern).
void MaskedPlane(const QrEncoder& enc, const LaidOutPlanes& laidOut, LineKind kind, int16_t pattern,
                 ModulePlane& dark) {
  const int16_t n = enc.m_nSideModules;
  ModuleLine inverted[MaskPeriod];
  for (int16_t r = 0; r < MaskPeriod; ++r) inverted[r] = PatternLine(pattern, kind, r);
  for (int16_t k = 0; k < n; ++k) {
    dark.line[k] =
        laidOut.functionDark.line[k] | (laidOut.dataDark.line[k] ^ (inverted[k % MaskPeriod] & laidOut.data.line[k]));
  }
  const uint16_t bits = FormatInfoBits(enc.m_nEccLevel, pattern);
  ForEachFormatModule(n, [&dark, kind, bits](int16_t x, int16_t y, int16_t k) {
    SetModuleBit(dark, kind, x, y, ((bits >> k) & 1) != 0);
  });
  SetModuleBit(dark, kind, 8, static_cast<int16_t>(n - 8), true);
}

// Reduces every module to 1 (dark) or 0 (light).
void FlattenMatrix(QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  for (int16_t x = 0; x < n; ++x) {
    uint8_t* column = enc.m_byModuleData[x];
    for (int16_t y = 0; y < n; ++y) column[y] = static_cast<uint8_t>(((column[y] >> 4) | column[y]) & 1);
  }
}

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
  const int16_t n = enc.m_nSideModules;
  // The condition down the rows of the column, built once per column
  // residue: a table of every residue would take 2 KB of stack.
  uint8_t condition[MatrixSide];
  int16_t conditionResidue = -1;
  for (int16_t x = 0; x < n; ++x) {
    const int16_t j = static_cast<int16_t>(x % MaskPeriod);
    if (j != conditionResidue) {
      for (int16_t i = 0; i < MaskPeriod; ++i) condition[i] = MaskInverts(pattern, i, j) ? 1 : 0;
      for (int16_t i = MaskPeriod; i < n; ++i) condition[i] = condition[i - MaskPeriod];
      conditionResidue = j;
    }
    uint8_t* column = enc.m_byModuleData[x];
    for (int16_t y = 0; y < n; ++y) {
      // A data cell's masked bit becomes its data bit XOR the condition;
      // function cells keep every bit.
      const uint8_t cell = column[y];
      const uint8_t isData = static_cast<uint8_t>(((cell >> 5) & 1) ^ 1);
      column[y] = static_cast<uint8_t>(cell ^ ((cell ^ (cell >> 1) ^ condition[y]) & isData));
    }
  }
}

void PlaceFormatInfo(QrEncoder& enc, int16_t pattern) {
  const int16_t n = enc.m_nSideModules;
  const uint16_t bits = FormatInfoBits(enc.m_nEccLevel, pattern);
  ForEachFormatModule(n, [&enc, bits](int16_t x, int16_t y, int16_t k) {
    enc.m_byModuleData[x][y] = ((bits >> k) & 1) ? FunctionDarkCell : FunctionLightCell;
  });
  enc.m_byModuleData[8][n - 8] = FunctionDarkCell;
}

void ScoreAllMasks(const QrEncoder& enc, int32_t (&scores)[8]) {
  const int16_t n = enc.m_nSideModules;
  LaidOutPlanes laidOutColumns;
  LaidOutPlanes laidOutRows;
  ReadLaidOutColumns(enc, laidOutColumns);
  TransposeLaidOut(laidOutColumns, n, laidOutRows);
  ModulePlane columns;
  ModulePlane rows;
  for (int16_t p = 0; p < PatternCount; ++p) {
    MaskedPlane(enc, laidOutColumns, LineKind::Columns, p, columns);
    MaskedPlane(enc, laidOutRows, LineKind::Rows, p, rows);
    scores[p] = ScoreDarkPlanes(rows, columns, n);
  }
}

void ScoreMasksInPlace(QrEncoder& enc, int32_t (&scores)[8]) {
  for (int16_t p = 0; p < PatternCount; ++p) {
    ApplyMask(enc, p);
    PlaceFormatInfo(enc, p);
    scores[p] = ScoreMaskLineByLine(enc);
  }
}

void BuildMatrix(QrEncoder& enc) {
  std::memset(enc.m_byModuleData, 0, sizeof enc.m_byModuleData);
  LayoutFunctionPatterns(enc);
  PlaceCodewords(enc);
  if (enc.m_nMaskPattern == -1) {
    int32_t scores[PatternCount];
    // Both searches give the same scores; the one in place is for a machine
    // whose stack cannot hold the planes.
#if defined(TARVO_MASK_SEARCH_IN_PLACE)
    ScoreMasksInPlace(enc, scores);
#else
    ScoreAllMasks(enc, scores);
#endif
    // A later pattern must score strictly lower, so ties go to the lowest number.
    enc.m_nMaskPattern = 0;
    for (int16_t p = 1; p < PatternCount; ++p) {
      if (scores[p] < scores[enc.m_nMaskPattern]) enc.m_nMaskPattern = p;
    }
  }
  ApplyMask(enc, enc.m_nMaskPattern);
  PlaceFormatInfo(enc, enc.m_nMaskPattern);
  FlattenMatrix(enc);
}

}  // namespace tarvo
