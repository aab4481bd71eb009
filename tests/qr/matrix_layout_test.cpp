// Function patterns of the module matrix and the placement of the codewords.
#include "qr/matrix_layout.h"
#include "qr/matrix_layout_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qr/encoder_state.h"
#include "qr/tables.h"

namespace tarvo {
namespace {

using Position = std::pair<int, int>;  // (x, y): column, row

// Each version adds four modules per side: version 1 has 21, version 7 has 45, version 38 has 169.
// The result is odd, so n - 1 is even, which the column pairs and the timing ends rely on.
int SideOf(int version) { return 4 * version + 17; }

// A matrix with the function patterns of the version laid, nothing placed yet.
std::unique_ptr<QrEncoder> LaidOut(int version) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSymbolVersion = static_cast<int16_t>(version);
  enc->m_nSideModules = static_cast<int16_t>(SideOf(version));
  enc->m_nTotalCodewords = VersionTable[version].nTotalCodewords;
  // The layout call gets nothing but the encoder, so version, side and codeword count have to be
  // set before it.
  LayoutFunctionPatterns(*enc);
  return enc;
}

bool IsFunction(const QrEncoder& enc, int x, int y) { return (enc.m_byModuleData[x][y] & FlagFunction) != 0; }
bool IsDark(const QrEncoder& enc, int x, int y) { return (enc.m_byModuleData[x][y] & DarkMask) != 0; }

// Finder and alignment patterns are concentric squares: a dark outer ring, a
// light ring inside it and a dark core. `radius` is 3 for the finder, 2 for
// the alignment pattern; (i, j) counts from the pattern's top-left module.
bool ConcentricDark(int radius, int i, int j) {
  // The larger of the two distances from the centre numbers the square ring a module lies on. Only
  // ring radius - 1 is light: for the finder, (1, 3) gives di = 2, dj = 0, ring 2, so light, while
  // (2, 3) gives ring 1 and belongs to the dark core.
  const int di = i > radius ? i - radius : radius - i;
  const int dj = j > radius ? j - radius : radius - j;
  const int ring = di > dj ? di : dj;
  return ring != radius - 1;
}

// The module of each function pattern as laid: 0x30 dark, 0x20 light.
uint8_t FunctionCell(bool dark) { return dark ? 0x30 : 0x20; }

TEST(PatternRowsTest, FinderRowsAreConcentricSquares) {
  for (int i = 0; i < 7; ++i) {
    uint8_t row = 0;
    // Column 0 goes to the highest of the seven bits, so a row reads left to right as a binary
    // number: row 0 is 0x7F, row 1 is 0x41 and row 2 is 0x5D.
    for (int j = 0; j < 7; ++j) row = static_cast<uint8_t>(row | (ConcentricDark(3, i, j) ? 1u << (6 - j) : 0u));
    EXPECT_EQ(FinderRows[i], row) << "row " << i;
  }
}

TEST(PatternRowsTest, AlignmentRowsAreConcentricSquares) {
  for (int i = 0; i < 5; ++i) {
    uint8_t row = 0;
    // Same bit order with five columns: row 1 is 10001 or 0x11, and row 2, through the centre, is
    // 10101 or 0x15.
    for (int j = 0; j < 5; ++j) row = static_cast<uint8_t>(row | (ConcentricDark(2, i, j) ? 1u << (4 - j) : 0u));
    EXPECT_EQ(AlignmentRows[i], row) << "row " << i;
  }
}

struct LayoutCase {
  int version;
  int totalCodewords;
  std::vector<int> alignCoords;  // all centre coordinates, 6 included
  // With k centre coordinates this is k * k - 3, since three of the pairs fall on finders: 2 give
  // 1, 3 give 6, 4 give 13 and 7 give 46. Without coordinates it is 0.
  int alignmentPatterns;
  // Where the lowest bit of the last codeword lands. The remainder modules follow it in placement
  // order.
  Position lastData;
  std::vector<Position> remainder;  // in placement order
};

// GoogleTest finds this overload through the namespace of LayoutCase and uses it to print the
// parameter of a failing case, so it has to stay beside the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << "version " << c.version; }

class VersionLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(VersionLayoutTest, FindersSeparatorsAndReservedFormatModules) {
  const LayoutCase& c = GetParam();
  const auto enc = LaidOut(c.version);
  const int n = SideOf(c.version);
  const Position corners[3] = {{0, 0}, {n - 7, 0}, {0, n - 7}};
  for (const Position& corner : corners) {
    for (int i = 0; i < 7; ++i) {
      for (int j = 0; j < 7; ++j) {
        // The matrix is indexed column first, so the column offset j goes with x and the row
        // offset i with y. Whole cell values are compared, which checks the function flag together
        // with the colour.
        EXPECT_EQ(enc->m_byModuleData[corner.first + j][corner.second + i], FunctionCell(ConcentricDark(3, i, j)))
            << "finder at (" << corner.first << ", " << corner.second << ") row " << i << " column " << j;
      }
    }
  }
  std::vector<Position> light;
  for (int k = 0; k <= 7; ++k) {
    // Six strips of eight modules separate the three finders from the rest. Corner modules such as
    // (7, 7) are listed twice, which only repeats a check.
    light.insert(light.end(), {{7, k}, {k, 7}, {n - 8, k}, {n - 8 + k, 7}, {7, n - 8 + k}, {k, n - 8}});
    // The layout step only reserves these modules, so they are expected light, even the dark
    // module at (8, n - 8).
    light.insert(light.end(), {{8, n - 8 + k}, {n - 8 + k, 8}});  // the second format copy and the dark module
  }
  for (int k = 0; k <= 8; ++k) {
    if (k != 6) light.insert(light.end(), {{8, k}, {k, 8}});  // (8, 6) and (6, 8) are timing modules
  }
  for (const Position& p : light) {
    EXPECT_EQ(enc->m_byModuleData[p.first][p.second], 0x20) << "(" << p.first << ", " << p.second << ")";
  }
}

TEST_P(VersionLayoutTest, TimingPatternsAlternateFromADarkModule) {
  const LayoutCase& c = GetParam();
  const auto enc = LaidOut(c.version);
  const int n = SideOf(c.version);
  // The timing run lies between the separators at 7 and n - 8. Alignment patterns centred on it
  // fit the alternation: for centre 22 in version 7 the middle row covers 20 to 24 as dark, light,
  // dark, light, dark, again dark at even positions.
  for (int k = 8; k <= n - 9; ++k) {
    EXPECT_EQ(enc->m_byModuleData[k][6], FunctionCell(k % 2 == 0)) << "(" << k << ", 6)";
    EXPECT_EQ(enc->m_byModuleData[6][k], FunctionCell(k % 2 == 0)) << "(6, " << k << ")";
  }
  // n - 9 equals 4 * version + 8 and is even, so both ends of each run are dark. Literal values
  // keep this check apart from the parity formula above.
  EXPECT_EQ(enc->m_byModuleData[8][6], 0x30);
  EXPECT_EQ(enc->m_byModuleData[6][8], 0x30);
  EXPECT_EQ(enc->m_byModuleData[n - 9][6], 0x30);
  EXPECT_EQ(enc->m_byModuleData[6][n - 9], 0x30);
}

TEST_P(VersionLayoutTest, AlignmentPatternsSitOnEveryFreeCentrePair) {
  const LayoutCase& c = GetParam();
  const auto enc = LaidOut(c.version);
  const int n = SideOf(c.version);
  std::set<Position> expected;
  if (!c.alignCoords.empty()) {
    const int last = c.alignCoords.back();
    for (int a : c.alignCoords) {
      for (int b : c.alignCoords) {
        // Three corners of the coordinate grid belong to finders; the fourth, (last, last), does
        // not. Version 2 has {6, 18}, so of four pairs only (18, 18) remains.
        const bool onFinder = (a == 6 && b == 6) || (a == 6 && b == last) || (a == last && b == 6);
        if (!onFinder) expected.insert({a, b});
      }
    }
  }
  // Every 5 x 5 window of function modules that shows the pattern.
  std::set<Position> found;
  // Centres stay two modules from the edge so that the 5 x 5 window lies inside the symbol.
  for (int cx = 2; cx <= n - 3; ++cx) {
    for (int cy = 2; cy <= n - 3; ++cy) {
      bool match = true;
      for (int i = 0; i < 5 && match; ++i) {
        for (int j = 0; j < 5 && match; ++j) {
          match = enc->m_byModuleData[cx - 2 + j][cy - 2 + i] == FunctionCell(ConcentricDark(2, i, j));
        }
      }
      if (match) found.insert({cx, cy});
    }
  }
  // Comparing the sets catches a missing, a shifted and a surplus pattern alike. The count below
  // comes from the case table and so does not depend on the onFinder rule.
  EXPECT_EQ(found, expected);
  EXPECT_EQ(static_cast<int>(found.size()), c.alignmentPatterns);
}

TEST_P(VersionLayoutTest, DataModulesHoldTheCodewordsAndTheRemainder) {
  const LayoutCase& c = GetParam();
  const auto enc = LaidOut(c.version);
  const int n = SideOf(c.version);
  int data = 0;
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) data += IsFunction(*enc, x, y) ? 0 : 1;
  }
  // Counted from the function flags alone, before any placement. Version 2 has to leave 8 * 44 + 7
  // = 359 modules free.
  EXPECT_EQ(data, 8 * c.totalCodewords + static_cast<int>(c.remainder.size()));
  // The placement walk leaves out column 6 entirely, so a free module there would never receive a
  // bit.
  for (int y = 0; y < n; ++y) EXPECT_TRUE(IsFunction(*enc, 6, y)) << "(6, " << y << ") is free for data";
}

// Places codewords that are all zero but for one bit and returns where it landed.
Position WhereBitLands(QrEncoder& enc, int codeword, uint8_t bit) {
  // Callers pass the same encoder several times, so the bit of the previous call has to be wiped
  // first.
  std::memset(enc.m_byInterleaved, 0, sizeof enc.m_byInterleaved);
  enc.m_byInterleaved[codeword] = bit;
  PlaceCodewords(enc);
  std::vector<Position> dark;
  // The scan covers the whole array and not just the symbol, so a bit written outside the symbol
  // is counted too.
  for (int x = 0; x < MatrixSide; ++x) {
    for (int y = 0; y < MatrixSide; ++y) {
      if (enc.m_byModuleData[x][y] == FlagDataDark) dark.push_back({x, y});
    }
  }
  // One dark module also means that PlaceCodewords turned the module of the previous call light
  // again. EXPECT is needed here because ASSERT macros do not compile in a function that returns a
  // value.
  EXPECT_EQ(dark.size(), 1u);
  // (-1, -1) is no module, so the caller's comparison fails as well, and front() is not called on
  // an empty vector.
  return dark.empty() ? Position{-1, -1} : dark.front();
}

TEST_P(VersionLayoutTest, FirstAndLastDataModules) {
  const LayoutCase& c = GetParam();
  const auto enc = LaidOut(c.version);
  const int n = SideOf(c.version);
  // The top bit of codeword 0 goes to the bottom right corner, the next one to its left, the third
  // one row up on the right again. That fixes the bit order, the side order and the first
  // direction.
  EXPECT_EQ(WhereBitLands(*enc, 0, 0x80), Position(n - 1, n - 1));
  EXPECT_EQ(WhereBitLands(*enc, 0, 0x40), Position(n - 2, n - 1));
  EXPECT_EQ(WhereBitLands(*enc, 0, 0x20), Position(n - 1, n - 2));
  EXPECT_EQ(WhereBitLands(*enc, c.totalCodewords - 1, 0x01), c.lastData);
}

TEST_P(VersionLayoutTest, RemainderModulesStayClear) {
  const LayoutCase& c = GetParam();
  const auto enc = LaidOut(c.version);
  const int n = SideOf(c.version);
  // The whole buffer is filled, past the version's own codewords too, so a placement that ran
  // beyond the count would darken remainder modules and fail the test.
  std::memset(enc->m_byInterleaved, 0xFF, sizeof enc->m_byInterleaved);
  PlaceCodewords(*enc);
  std::vector<Position> clear;
  int placed = 0;
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      const uint8_t cell = enc->m_byModuleData[x][y];
      // Function modules carry their flag and are not 0, so a zero cell is a data module that got
      // no dark bit.
      if (cell == 0) clear.push_back({x, y});
      placed += cell == FlagDataDark ? 1 : 0;
    }
  }
  EXPECT_EQ(placed, 8 * c.totalCodewords);
  // Compared as sets because the scan runs column by column while the table lists the remainder in
  // placement order.
  EXPECT_EQ(std::set<Position>(clear.begin(), clear.end()), std::set<Position>(c.remainder.begin(), c.remainder.end()));
}

// Version 1 has no alignment pattern, 2 and 14 have 7 and 3 remainder modules, 7 adds version
// information, and 38 is the largest version that the walk test covers.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionLayoutTest,
    ::testing::Values(LayoutCase{1, 26, {}, 0, {0, 12}, {}},
                      LayoutCase{
                          2, 44, {6, 18}, 1, {1, 13}, {{0, 13}, {1, 14}, {0, 14}, {1, 15}, {0, 15}, {1, 16}, {0, 16}}},
                      LayoutCase{7, 196, {6, 22, 38}, 6, {0, 33}, {}},
                      LayoutCase{14, 581, {6, 26, 46, 66}, 13, {1, 60}, {{0, 60}, {1, 61}, {0, 61}}},
                      LayoutCase{38, 3362, {6, 32, 58, 84, 110, 136, 162}, 46, {0, 157}, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& test_info) { return "V" + std::to_string(test_info.param.version); });

// The data modules in placement order: column pairs from the right, skipping
// the timing column, walked upwards and downwards in turn, the right module of
// a row before the left one, function modules passed over.
std::vector<Position> ColumnPairWalk(const QrEncoder& enc, int n) {
  std::vector<Position> order;
  bool upwards = true;
  for (int right = n - 1; right >= 1; right -= 2) {
    // The right column runs n - 1, ..., 10, 8 and then reaches 6 exactly. Moving it to 5 makes the
    // last pairs (5, 4), (3, 2) and (1, 0).
    if (right == 6) right = 5;
    for (int step = 0; step < n; ++step) {
      const int y = upwards ? n - 1 - step : step;
      for (int x = right; x >= right - 1; --x) {
        if (!IsFunction(enc, x, y)) order.push_back({x, y});
      }
    }
    // There are 2 * version + 8 pairs, an even number, so the last one is walked downwards. This
    // is why the remainder of version 2 runs from row 13 to row 16.
    upwards = !upwards;
  }
  return order;
}

TEST(PlaceCodewordsTest, FollowsTheColumnPairWalkInEveryVersion) {
  for (int version = 1; version <= 38; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const auto enc = LaidOut(version);
    const int n = SideOf(version);
    const int bits = 8 * enc->m_nTotalCodewords;
    const std::vector<Position> walk = ColumnPairWalk(*enc, n);
    ASSERT_GE(static_cast<int>(walk.size()), bits);

    // Bit i of the sequence (codeword i / 8, most significant first) is
    // identified by placing, in pass r, bit r of i; one pass of all ones marks
    // the modules the sequence reaches.
    std::vector<int> index(static_cast<size_t>(MatrixSide) * MatrixSide, 0);
    // Needed because index 0 alone is ambiguous: it is right for the module of bit 0 but also what
    // an untouched module keeps.
    std::vector<bool> reached(index.size(), false);
    // Counts the binary digits needed to number all bits: 208 bits in version 1 take 8 passes,
    // 26896 in version 38 take 15. Placing one bit at a time would take a placement per bit.
    int passes = 0;
    while ((1 << passes) < bits) ++passes;
    for (int pass = -1; pass < passes; ++pass) {
      for (int k = 0; k < enc->m_nTotalCodewords; ++k) {
        uint8_t value = 0;
        for (int b = 0; b < 8; ++b) {
          const int i = 8 * k + b;
          // Testing pass < 0 first also avoids a shift by -1, which is undefined. Bit i = 13 is b
          // = 5 of codeword 1, mask 0x04; as 13 is 1101 in binary, it is set in passes 0, 2 and 3.
          if (pass < 0 || ((i >> pass) & 1)) value = static_cast<uint8_t>(value | (0x80 >> b));
        }
        enc->m_byInterleaved[k] = value;
      }
      PlaceCodewords(*enc);
      for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
          // A light data module means digit 0 in this pass, so its index keeps that bit clear.
          if (IsFunction(*enc, x, y) || enc->m_byModuleData[x][y] == 0) continue;
          ASSERT_EQ(enc->m_byModuleData[x][y], FlagDataDark);
          const size_t cell = static_cast<size_t>(x) * MatrixSide + static_cast<size_t>(y);
          if (pass < 0) {
            reached[cell] = true;
          } else {
            index[cell] |= 1 << pass;
          }
        }
      }
    }
    for (size_t w = 0; w < walk.size(); ++w) {
      const size_t cell = static_cast<size_t>(walk[w].first) * MatrixSide + static_cast<size_t>(walk[w].second);
      // Modules of the walk past the last codeword bit are the remainder and must not have been
      // reached.
      const bool shouldReach = static_cast<int>(w) < bits;
      ASSERT_EQ(reached[cell], shouldReach) << "module (" << walk[w].first << ", " << walk[w].second << ")";
      if (shouldReach) {
        ASSERT_EQ(index[cell], static_cast<int>(w)) << "module (" << walk[w].first << ", " << walk[w].second << ")";
      }
    }
  }
}

TEST(PlaceAlignmentPatternTest, SkipsACentreThatIsAlreadyAFunctionModule) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = 25;
  // A light function module is enough to block the pattern; what counts is the function flag, not
  // the colour.
  enc->m_byModuleData[10][10] = 0x20;
  PlaceAlignmentPattern(*enc, 10, 10);
  for (int x = 0; x < MatrixSide; ++x) {
    for (int y = 0; y < MatrixSide; ++y) {
      if (x != 10 || y != 10) {
        ASSERT_EQ(enc->m_byModuleData[x][y], 0) << "(" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_EQ(enc->m_byModuleData[10][10], 0x20);
}

// Counterpart of the test above: only the centre decides. Function modules elsewhere in the 5 x 5
// area neither stop the pattern nor survive it.
TEST(PlaceAlignmentPatternTest, OverwritesFunctionModulesAroundAFreeCentre) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSideModules = 25;
  enc->m_byModuleData[9][9] = 0x30;    // becomes the light ring
  enc->m_byModuleData[12][10] = 0x20;  // becomes the dark ring
  PlaceAlignmentPattern(*enc, 10, 10);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      EXPECT_EQ(enc->m_byModuleData[8 + j][8 + i], FunctionCell(ConcentricDark(2, i, j)))
          << "row " << i << " column " << j;
    }
  }
}

// The 18-bit version information: the version, then the remainder of its
// division by x^12+x^11+x^10+x^9+x^8+x^5+x^2+1 over GF(2).
uint32_t BchVersionInfo(uint32_t version) {
  const uint32_t generator = 0x1F25;
  uint32_t remainder = version << 12;
  // Each step cancels the highest bit left, until the rest is below 2^12. Version 7 starts as
  // 0x7000; bit 14 is set, so 0x1F25 << 2 = 0x7C94 is added, leaving 0xC94, and the result is
  // 0x07C94.
  for (int bit = 17; bit >= 12; --bit) {
    if (remainder & (1u << bit)) remainder ^= generator << (bit - 12);
  }
  return (version << 12) | remainder;
}

// Fixed values, so that an error shared by the table and the division in BchVersionInfo would
// still show.
TEST(VersionInfoTest, ValuesOfTheVersionTable) {
  EXPECT_EQ(VersionInfoBits(7), 0x07C94u);
  EXPECT_EQ(VersionInfoBits(8), 0x085BCu);
  EXPECT_EQ(VersionInfoBits(38), 0x26A64u);
}

// Bit b of both blocks: top-right (N - 11 + b mod 3, b div 3), bottom-left transposed.
uint32_t ReadVersionBlock(const QrEncoder& enc, int n, bool topRight) {
  uint32_t value = 0;
  for (int b = 0; b < 18; ++b) {
    const int along = n - 11 + b % 3;
    const int across = b / 3;
    const int x = topRight ? along : across;
    const int y = topRight ? across : along;
    // A light module and one that was never laid both read as bit 0; only the function flag tells
    // them apart.
    EXPECT_TRUE(IsFunction(enc, x, y)) << "(" << x << ", " << y << ")";
    if (IsDark(enc, x, y)) value |= 1u << b;
  }
  return value;
}

TEST(VersionInfoTest, AllVersionsMatchTheBchCode) {
  for (int version = 7; version <= 40; ++version) {
    const uint32_t expected = BchVersionInfo(static_cast<uint32_t>(version));
    EXPECT_EQ(VersionInfoBits(static_cast<int16_t>(version)), expected) << "version " << version;
    // The bit values are checked up to version 40, the laid blocks only where the side is within
    // MaxBuiltSideModules.
    if (SideOf(version) > MaxBuiltSideModules) continue;
    const auto enc = LaidOut(version);
    EXPECT_EQ(ReadVersionBlock(*enc, SideOf(version), true), expected) << "top right, version " << version;
    EXPECT_EQ(ReadVersionBlock(*enc, SideOf(version), false), expected) << "bottom left, version " << version;
  }
}

TEST(VersionInfoTest, Version7Blocks) {
  const auto enc = LaidOut(7);
  // Each row holds three bits, lowest first: 0x07C94 ends in 100, so row 0 reads 001. The bottom
  // left block is the transpose, and its first row takes bits 0, 3, 6, 9, 12 and 15.
  const char* const topRight[6] = {"001", "010", "010", "011", "111", "000"};  // rows 0-5, columns 34-36
  for (int y = 0; y < 6; ++y) {
    std::string row;
    for (int x = 34; x <= 36; ++x) row += IsDark(*enc, x, y) ? '1' : '0';
    EXPECT_EQ(row, topRight[y]) << "row " << y;
  }
  const char* const bottomLeft[3] = {"000010", "011110", "100110"};  // rows 34-36, columns 0-5
  for (int y = 34; y <= 36; ++y) {
    std::string row;
    for (int x = 0; x <= 5; ++x) row += IsDark(*enc, x, y) ? '1' : '0';
    EXPECT_EQ(row, bottomLeft[y - 34]) << "row " << y;
  }
}

TEST(VersionInfoTest, VersionsBelow7LeaveTheAreasToData) {
  for (int version = 1; version <= 6; ++version) {
    const auto enc = LaidOut(version);
    const int n = SideOf(version);
    for (int along = n - 11; along <= n - 9; ++along) {
      for (int across = 0; across <= 5; ++across) {
        EXPECT_FALSE(IsFunction(*enc, along, across))
            << "version " << version << " (" << along << ", " << across << ")";
        EXPECT_FALSE(IsFunction(*enc, across, along))
            << "version " << version << " (" << across << ", " << along << ")";
      }
    }
  }
  // Calls the placement directly for version 6, to show that it leaves the whole matrix untouched
  // by itself, whatever LayoutFunctionPatterns does around it.
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSymbolVersion = 6;
  enc->m_nSideModules = 41;
  PlaceVersionInfo(*enc);
  const auto* bytes = &enc->m_byModuleData[0][0];
  for (int i = 0; i < MatrixSide * MatrixSide; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

}  // namespace
}  // namespace tarvo
