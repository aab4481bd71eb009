#include "qr/masking.h"
#include "qr/masking_internal.h"

#include "qr/matrix_layout.h"

// The mask search on bit planes: the laid-out matrix read once into planes of
// rows and columns, each pattern's dark modules an XOR of pattern lines over them.
namespace tarvo {
namespace {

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

}  // namespace

void ScoreAllMasks(const QrEncoder& enc, int32_t (&scores)[8]) {
  const int16_t n = enc.m_nSideModules;
  LaidOutPlanes laidOutColumns;
  LaidOutPlanes laidOutRows;
  ReadLaidOutColumns(enc, laidOutColumns);
  TransposeLaidOut(laidOutColumns, n, laidOutRows);
  ModulePlane columns;
  ModulePlane rows;
  for (int16_t p = 0; p < MaskPatternCount; ++p) {
    MaskedPlane(enc, laidOutColumns, LineKind::Columns, p, columns);
    MaskedPlane(enc, laidOutRows, LineKind::Rows, p, rows);
    scores[p] = ScoreDarkPlanes(rows, columns, n);
  }
}

}  // namespace tarvo
