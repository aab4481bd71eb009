#include "qr/masking.h"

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

bool IsDark(const QrEncoder& enc, int16_t x, int16_t y) { return (enc.m_byModuleData[x][y] & DarkMask) != 0; }

// Module t along line `line`: a column when vertical, a row otherwise.
// Positions outside the symbol count as light.
bool IsDarkOnLine(const QrEncoder& enc, bool vertical, int16_t line, int32_t t) {
  if (t < 0 || t >= enc.m_nSideModules) return false;
  const int16_t along = static_cast<int16_t>(t);
  return vertical ? IsDark(enc, line, along) : IsDark(enc, along, line);
}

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

int32_t ScoreRunsAlong(const QrEncoder& enc, bool vertical, int16_t line) {
  const int16_t n = enc.m_nSideModules;
  int32_t score = 0;
  int32_t s = 0;
  while (s < n - 4) {
    const bool colour = IsDarkOnLine(enc, vertical, line, s);
    int32_t k = s + 1;
    while (k < n && IsDarkOnLine(enc, vertical, line, k) == colour) ++k;
    if (k - s >= 5) score += k - s - RunPenaltyOffset;
    s = k;
  }
  return score;
}

// Dark, light, dark, dark, dark, light, dark from offset 0, a light module on
// each side, and four light modules on at least one side.
bool IsFinderLikeAt(const QrEncoder& enc, bool vertical, int16_t line, int32_t s) {
  static const bool core[7] = {true, false, true, true, true, false, true};
  for (int32_t t = 0; t < 7; ++t) {
    if (IsDarkOnLine(enc, vertical, line, s + t) != core[t]) return false;
  }
  if (IsDarkOnLine(enc, vertical, line, s - 1) || IsDarkOnLine(enc, vertical, line, s + 7)) return false;
  const bool lightBefore = !IsDarkOnLine(enc, vertical, line, s - 2) && !IsDarkOnLine(enc, vertical, line, s - 3) &&
                           !IsDarkOnLine(enc, vertical, line, s - 4);
  const bool lightAfter = !IsDarkOnLine(enc, vertical, line, s + 8) && !IsDarkOnLine(enc, vertical, line, s + 9) &&
                          !IsDarkOnLine(enc, vertical, line, s + 10);
  return lightBefore || lightAfter;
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
  for (int16_t y = 0; y < n; ++y) {
    for (int16_t x = 0; x < n; ++x) {
      uint8_t& cell = enc.m_byModuleData[x][y];
      if (cell & FlagFunction) continue;
      const uint8_t dataDark = (cell & FlagDataDark) ? 1 : 0;
      const uint8_t inverted = MaskConditionHolds(pattern, y, x) ? 1 : 0;
      cell = static_cast<uint8_t>((cell & ~FlagMaskedDark) | (dataDark ^ inverted));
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

int32_t ScoreRuns(const QrEncoder& enc) {
  int32_t score = 0;
  for (int16_t x = 0; x < enc.m_nSideModules; ++x) score += ScoreRunsAlong(enc, true, x);
  for (int16_t y = 0; y < enc.m_nSideModules; ++y) score += ScoreRunsAlong(enc, false, y);
  return score;
}

int32_t ScoreBlocks(const QrEncoder& enc) {
  int32_t score = 0;
  for (int16_t x = 0; x < enc.m_nSideModules - 1; ++x) {
    for (int16_t y = 0; y < enc.m_nSideModules - 1; ++y) {
      const bool colour = IsDark(enc, x, y);
      if (IsDark(enc, static_cast<int16_t>(x + 1), y) == colour && IsDark(enc, x, static_cast<int16_t>(y + 1)) == colour &&
          IsDark(enc, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1)) == colour) {
        score += BlockPenalty;
      }
    }
  }
  return score;
}

int32_t ScoreFinderLike(const QrEncoder& enc) {
  const int16_t n = enc.m_nSideModules;
  int32_t score = 0;
  for (int vertical = 1; vertical >= 0; --vertical) {
    for (int16_t line = 0; line < n; ++line) {
      for (int32_t s = 0; s <= n - 7; ++s) {
        if (IsFinderLikeAt(enc, vertical != 0, line, s)) score += FinderLikePenalty;
      }
    }
  }
  return score;
}

int32_t CountLightModules(const QrEncoder& enc) {
  int32_t light = 0;
  for (int16_t x = 0; x < enc.m_nSideModules; ++x) {
    for (int16_t y = 0; y < enc.m_nSideModules; ++y) light += IsDark(enc, x, y) ? 0 : 1;
  }
  return light;
}

int32_t ScoreBalance(int32_t lightModules, int16_t sideModules) {
  const int32_t percent = 100 * lightModules / (static_cast<int32_t>(sideModules) * sideModules);
  return 10 * (std::abs(50 - percent) / 5);
}

int32_t ScoreMask(const QrEncoder& enc) {
  return ScoreRuns(enc) + ScoreBlocks(enc) + ScoreFinderLike(enc) + ScoreBalance(CountLightModules(enc), enc.m_nSideModules);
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
