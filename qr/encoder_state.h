// The encoder state: every buffer one symbol needs, with fixed capacities.
#pragma once

#include <cstdint>

namespace tarvo {

constexpr int16_t MaxDataCodewords = 2956;   // version 40, level L
constexpr int32_t MaxDataBits = 23648;       // MaxDataCodewords * 8
constexpr int16_t MaxTotalCodewords = 3706;  // version 40
constexpr int16_t MaxSegments = 2956;
constexpr int16_t EccWorkBytes = 153;        // longest block: 123 data + 30 ecc
constexpr int16_t MatrixSide = 170;          // m_byModuleData is MatrixSide x MatrixSide
constexpr int16_t MaxBuiltSideModules = 169; // version 38; larger symbols get no matrix

struct QrEncoder {
  int16_t m_nBitCount;                          // bits in m_byDataStream, or -1 on overflow
  int16_t m_nEccLevel;
  uint8_t m_byEccWork[EccWorkBytes];
  int16_t m_nSymbolVersion;
  int16_t m_nSideModules;
  uint8_t m_bySegmentMode[MaxSegments];
  int16_t m_nMaskPattern;                       // 0-7, or -1 to choose by penalty
  uint8_t m_byModuleData[MatrixSide][MatrixSide];  // [x][y]: x the column, y the row
  int16_t m_nSegmentCount;
  int16_t m_nSegmentLength[MaxSegments];
  int16_t m_nTotalCodewords;
  uint8_t m_byInterleaved[MaxTotalCodewords];
  uint8_t m_byDataStream[MaxDataCodewords];
};

}  // namespace tarvo
