#include "qr/matrix_layout.h"
#include "qr/matrix_layout_internal.h"

#include "qr/tables.h"

namespace tarvo {

// Row i of each pattern, the leftmost module in the highest used bit.
const uint8_t FinderRows[7] = {0x7F, 0x41, 0x5D, 0x5D, 0x5D, 0x41, 0x7F};
const uint8_t AlignmentRows[5] = {0x1F, 0x11, 0x15, 0x11, 0x1F};

namespace {

constexpr uint32_t VersionInfoGenerator = 0x1F25;  // x^12+x^11+x^10+x^9+x^8+x^5+x^2+1

void SetFunctionModule(QrEncoder& enc, int16_t x, int16_t y, bool dark) {
  enc.m_byModuleData[x][y] = dark ? FunctionDarkCell : FunctionLightCell;
}

void PlaceSeparators(QrEncoder& enc, int16_t n) {
  for (int16_t k = 0; k <= 7; ++k) {
    SetFunctionModule(enc, 7, k, false);
    SetFunctionModule(enc, k, 7, false);
    SetFunctionModule(enc, static_cast<int16_t>(n - 8), k, false);
    SetFunctionModule(enc, static_cast<int16_t>(n - 8 + k), 7, false);
    SetFunctionModule(enc, 7, static_cast<int16_t>(n - 8 + k), false);
    SetFunctionModule(enc, k, static_cast<int16_t>(n - 8), false);
  }
}

// Reserved light here; the format information and the dark module come with the mask.
void ReserveFormatModules(QrEncoder& enc, int16_t n) {
  for (int16_t k = 0; k <= 8; ++k) {
    SetFunctionModule(enc, 8, k, false);
    SetFunctionModule(enc, k, 8, false);
  }
  for (int16_t k = 0; k <= 7; ++k) {
    SetFunctionModule(enc, 8, static_cast<int16_t>(n - 8 + k), false);
    SetFunctionModule(enc, static_cast<int16_t>(n - 8 + k), 8, false);
  }
}

void PlaceAlignmentPatterns(QrEncoder& enc) {
  const VersionRecord& record = VersionTable[enc.m_nSymbolVersion];
  for (int16_t i = 0; i < record.nAlignCount; ++i) {
    const int16_t ci = record.nAlignCoord[i];
    PlaceAlignmentPattern(enc, ci, 6);
    PlaceAlignmentPattern(enc, 6, ci);
    for (int16_t j = 0; j < record.nAlignCount; ++j) PlaceAlignmentPattern(enc, ci, record.nAlignCoord[j]);
  }
}

// Laid after the alignment patterns: their centre test would otherwise find the timing lines.
void PlaceTimingPatterns(QrEncoder& enc, int16_t n) {
  for (int16_t k = 8; k <= n - 9; ++k) {
    SetFunctionModule(enc, k, 6, k % 2 == 0);
    SetFunctionModule(enc, 6, k, k % 2 == 0);
  }
}

// The codeword sequence bit by bit, the most significant bit of each codeword first.
struct CodewordBits {
  const uint8_t* next;
  const uint8_t* end;
  uint32_t pending;  // the bits of the codeword not yet placed from bit 8 down, then a 1
};

constexpr uint32_t NoBitPending = 0x100;  // only the closing 1 left

// Gives a data module the next bit, a function module nothing; false once
// the sequence is used up.
bool PlaceNextBit(CodewordBits& sequence, uint8_t& cell) {
  if (cell & FlagFunction) return true;
  if (sequence.pending == NoBitPending) {
    if (sequence.next == sequence.end) return false;
    sequence.pending = (uint32_t{*sequence.next++} << 1) | 1;
  }
  cell = (sequence.pending & 0x100u) ? FlagDataDark : 0;
  sequence.pending = (sequence.pending << 1) & 0x1FFu;
  return true;
}

}  // namespace

void PlaceFinderPattern(QrEncoder& enc, int16_t x0, int16_t y0) {
  for (int16_t i = 0; i < 7; ++i) {
    for (int16_t j = 0; j < 7; ++j) {
      SetFunctionModule(enc, static_cast<int16_t>(x0 + j), static_cast<int16_t>(y0 + i), (FinderRows[i] >> (6 - j)) & 1);
    }
  }
}

void PlaceAlignmentPattern(QrEncoder& enc, int16_t cx, int16_t cy) {
  if (enc.m_byModuleData[cx][cy] & FlagFunction) return;
  for (int16_t i = 0; i < 5; ++i) {
    for (int16_t j = 0; j < 5; ++j) {
      SetFunctionModule(enc, static_cast<int16_t>(cx - 2 + j), static_cast<int16_t>(cy - 2 + i),
                        (AlignmentRows[i] >> (4 - j)) & 1);
    }
  }
}

uint32_t VersionInfoBits(int16_t version) {
  const uint32_t v = static_cast<uint32_t>(version);
  uint32_t remainder = v << 12;
  for (int i = 0; i <= 5; ++i) {
    if (remainder & (1u << (17 - i))) remainder ^= VersionInfoGenerator << (5 - i);
  }
  return (v << 12) | remainder;
}

void PlaceVersionInfo(QrEncoder& enc) {
  if (enc.m_nSymbolVersion <= 6) return;
  const int16_t n = enc.m_nSideModules;
  const uint32_t bits = VersionInfoBits(enc.m_nSymbolVersion);
  for (int16_t b = 0; b < 18; ++b) {
    const int16_t r = static_cast<int16_t>(b / 3);
    const int16_t c = static_cast<int16_t>(n - 11 + b % 3);
    const bool dark = (bits >> b) & 1u;
    SetFunctionModule(enc, c, r, dark);
    SetFunctionModule(enc, r, c, dark);
  }
}

void LayoutFunctionPatterns(QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  PlaceFinderPattern(enc, 0, 0);
  PlaceFinderPattern(enc, static_cast<int16_t>(n - 7), 0);
  PlaceFinderPattern(enc, 0, static_cast<int16_t>(n - 7));
  PlaceSeparators(enc, n);
  ReserveFormatModules(enc, n);
  PlaceVersionInfo(enc);
  PlaceAlignmentPatterns(enc);
  PlaceTimingPatterns(enc, n);
}

void PlaceCodewords(QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  CodewordBits bits{enc.m_byInterleaved, enc.m_byInterleaved + enc.m_nTotalCodewords, NoBitPending};
  bool upwards = true;
  // Column pairs from the right, the vertical timing column jumped over; in
  // each pair the rows go up and down in turn, the right module of a row
  // before the left one.
  for (int16_t right = static_cast<int16_t>(n - 1); right > 0; right = static_cast<int16_t>(right - 2)) {
    if (right == 6) right = 5;
    uint8_t* rightColumn = enc.m_byModuleData[right];
    uint8_t* leftColumn = enc.m_byModuleData[right - 1];
    for (int16_t step = 0; step < n; ++step) {
      const int16_t y = upwards ? static_cast<int16_t>(n - 1 - step) : step;
      if (!PlaceNextBit(bits, rightColumn[y]) || !PlaceNextBit(bits, leftColumn[y])) return;
    }
    upwards = !upwards;
  }
}

}  // namespace tarvo
