#include "qr/masking.h"
#include "qr/masking_internal.h"

#include <cstring>

#include "qr/matrix_layout.h"

namespace tarvo {

namespace {

constexpr uint32_t FormatInfoGenerator = 0x537;  // x^10+x^8+x^5+x^4+x^2+x+1
constexpr uint16_t FormatInfoMask = 0x5412;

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

constexpr MaskPeriodTable MaskPeriods = BuildMaskPeriods();

uint8_t FormatLevelCode(int16_t eccLevel) {
  static const uint8_t codes[4] = {1, 0, 3, 2};  // L M Q H
  return codes[eccLevel];
}

// Reduces every module to 1 (dark) or 0 (light), four cells at a time.
void FlattenMatrix(QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  for (int16_t x = 0; x < n; ++x) {
    uint8_t* column = enc.m_byModuleData[x];
    int16_t y = 0;
    for (; y + 4 <= n; y = static_cast<int16_t>(y + 4)) {
      const uint32_t cells = LoadFourBytes(column + y);
      StoreFourBytes(column + y, ((cells >> 4) | cells) & 0x01010101u);
    }
    for (; y < n; ++y) column[y] = static_cast<uint8_t>(((column[y] >> 4) | column[y]) & 1);
  }
}

}  // namespace

bool MaskInverts(int16_t pattern, int16_t i, int16_t j) {
  return ((MaskPeriods.rows[pattern][i % MaskPeriod] >> (j % MaskPeriod)) & 1) != 0;
}

MaskConditionColumns MaskConditionsOf(int16_t pattern) {
  MaskConditionColumns mask = {};
  for (int16_t j = 0; j < MaskPeriod; ++j) {
    for (int16_t i = 0; i < MaskPeriod; ++i) {
      if (MaskInverts(pattern, i, j)) mask.residue[j] = static_cast<uint16_t>(mask.residue[j] | (1u << i));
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
  const MaskConditionColumns mask = MaskConditionsOf(pattern);
  for (int16_t x = 0; x < n; ++x) {
    uint32_t conditions[MaskPeriod / 4];
    ConditionWordsOfColumn(mask, x, conditions);
    uint8_t* column = enc.m_byModuleData[x];
    // Four cells at a time, then the last up to three; rows from n on stay as they are.
    int16_t y = 0;
    uint16_t phase = 0;
    for (; y + 4 <= n; y = static_cast<int16_t>(y + 4)) {
      StoreFourBytes(column + y, MaskFourCells(LoadFourBytes(column + y), conditions[phase]));
      phase = static_cast<uint16_t>((phase + 1) % (MaskPeriod / 4));
    }
    for (int16_t k = 0; y + k < n; ++k) {
      column[y + k] = static_cast<uint8_t>(MaskFourCells(column[y + k], conditions[phase] >> (8 * k)) & 0xFF);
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
