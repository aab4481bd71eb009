#include "qr/masking.h"
#include "qr/masking_internal.h"

#include <cstring>

#include "qr/matrix_layout.h"

namespace tarvo {

namespace {

constexpr uint32_t FormatInfoGenerator = 0x537;  // x^10+x^8+x^5+x^4+x^2+x+1
constexpr uint16_t FormatInfoMask = 0x5412;

uint8_t FormatLevelCode(int16_t eccLevel) {
  static const uint8_t codes[4] = {1, 0, 3, 2};  // L M Q H
  return codes[eccLevel];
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

MaskConditionColumns MaskConditionsOf(int16_t pattern) {
  // The period table transposed: bit j of row i becomes bit i of column j.
  MaskConditionColumns mask = {};
  for (int16_t i = 0; i < MaskPeriod; ++i) {
    const uint16_t row = MaskPeriods.rows[pattern][i];
    for (int16_t j = 0; j < MaskPeriod; ++j) {
      if ((row >> j) & 1) mask.residue[j] = static_cast<uint16_t>(mask.residue[j] | (1u << i));
    }
  }
  return mask;
}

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

void BuildMatrix(QrEncoder& enc) {
  std::memset(enc.m_byModuleData, 0, sizeof enc.m_byModuleData);
  LayoutFunctionPatterns(enc);
  PlaceCodewords(enc);
  if (enc.m_nMaskPattern == -1) {
    int32_t scores[MaskPatternCount];
    ScoreEveryMask(enc, scores);
    // A later pattern must score strictly lower, so ties go to the lowest number.
    enc.m_nMaskPattern = 0;
    for (int16_t p = 1; p < MaskPatternCount; ++p) {
      if (scores[p] < scores[enc.m_nMaskPattern]) enc.m_nMaskPattern = p;
    }
  }
  ApplyMask(enc, enc.m_nMaskPattern);
  PlaceFormatInfo(enc, enc.m_nMaskPattern);
  FlattenMatrix(enc);
}

}  // namespace tarvo
