// Masking, format information, the mask penalty and the finished matrix.
#include "qr/masking.h"
#include "qr/masking_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "qr/encode_symbol.h"
#include "qr/encoder_state.h"
#include "qr/matrix_layout.h"
#include "qr/tables.h"
#include "tests/support/random.h"
#include "tests/qr/random_cells.h"

namespace tarvo {
namespace {

using test::NextRandom;

// "01234567" at level M in version 1: data and error-correction codewords.
const uint8_t kExampleCodewords[26] = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
                                       0x11, 0xEC, 0x11, 0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};

// The finished symbol of those codewords with pattern 2, row by row from x = 0.
const char* const kExampleRows[21] = {"111111100101101111111", "100000100111101000001", "101110101000001011101",
                                      "101110101100001011101", "101110101011101011101", "100000101000101000001",
                                      "111111101010101111111", "000000001001100000000", "101111100100101111100",
                                      "000101011010100101100", "001000110101010011111", "000010000100000111100",
                                      "000111111001010010000", "000000001011111001100", "111111100110101100000",
                                      "100000101011111000101", "101110101000100101100", "101110101100100100000",
                                      "101110101011010010100", "100000100000000110110", "111111101111010010100"};

// A module is dark when the byte has bit 0x10, which function modules use, or bit 0x01, which
// masked data modules use. The finished matrix holds plain 0 and 1, so the same test reads a trial
// matrix and a finished one, and Flattened relies on that to compare the two.
bool IsDark(const QrEncoder& enc, int x, int y) { return (enc.m_byModuleData[x][y] & 0x11) != 0; }

// Version 1, level M, the example codewords in m_byInterleaved; matrix untouched.
std::unique_ptr<QrEncoder> ExampleState(int16_t mask) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSymbolVersion = 1;
  enc->m_nSideModules = 21;
  enc->m_nTotalCodewords = 26;
  enc->m_nEccLevel = EccLevel::M;
  // A pattern of 0 to 7 is a request that BuildMatrix applies as given. With -1 it searches and
  // writes its choice back into this field.
  enc->m_nMaskPattern = mask;
  std::memcpy(enc->m_byInterleaved, kExampleCodewords, sizeof kExampleCodewords);
  return enc;
}

// The example laid out and its codewords placed, not yet masked.
std::unique_ptr<QrEncoder> ExamplePlaced() {
  auto enc = ExampleState(-1);
  // The matrix is cleared before the layout so that only the function patterns and codewords
  // placed below are in it. The layout comes first because codewords go only into modules that no
  // function pattern occupies.
  std::memset(enc->m_byModuleData, 0, sizeof enc->m_byModuleData);
  LayoutFunctionPatterns(*enc);
  PlaceCodewords(*enc);
  return enc;
}

// Builds the text of row y for comparison with kExampleRows. The array is indexed column first, so
// x varies within a row. A byte other than 0 or 1 becomes '?', which makes a flag bit left in a
// finished matrix show up as a mismatch.
std::string Row(const QrEncoder& enc, int y) {
  std::string row;
  for (int x = 0; x < enc.m_nSideModules; ++x)
    row += enc.m_byModuleData[x][y] == 1 ? '1' : (enc.m_byModuleData[x][y] == 0 ? '0' : '?');
  return row;
}

// Every module of the N x N corner reduced to 1 (dark) or 0 (light).
std::vector<uint8_t> Flattened(const QrEncoder& enc) {
  // Modules are collected column by column, so the result has N * N entries and two symbols
  // compare equal only if their sides agree too. Reducing to 0 and 1 drops the flag bits, which a
  // matrix masked by hand still carries and a finished one does not.
  std::vector<uint8_t> modules;
  for (int x = 0; x < enc.m_nSideModules; ++x) {
    for (int y = 0; y < enc.m_nSideModules; ++y) modules.push_back(IsDark(enc, x, y) ? 1 : 0);
  }
  return modules;
}

// Expected scores of the example under one pattern. The total is runs + blocks + finderLike +
// balance, while lightModules and percent only lead to the balance. For pattern 2 that is 206 +
// 111 + 720 + 0 = 1037, the lowest of the eight.
struct TrialScores {
  int16_t pattern;
  int32_t runs, blocks, finderLike, lightModules, percent, balance, total;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TrialScores. Without it a failure message would show the parameter as raw bytes.
void PrintTo(const TrialScores& t, std::ostream* os) { *os << "pattern " << t.pattern; }

class ExampleTrialTest : public ::testing::TestWithParam<TrialScores> {};

TEST_P(ExampleTrialTest, ScoresRuleByRule) {
  const TrialScores& t = GetParam();
  const auto enc = ExamplePlaced();
  ApplyMask(*enc, t.pattern);
  // The format modules depend on the pattern and count in the penalty, so they must be written for
  // this pattern before any rule is scored.
  PlaceFormatInfo(*enc, t.pattern);
  EXPECT_EQ(ScoreRuns(*enc), t.runs);
  EXPECT_EQ(ScoreBlocks(*enc), t.blocks);
  EXPECT_EQ(ScoreFinderLike(*enc), t.finderLike);
  const int32_t light = CountLightModules(*enc);
  EXPECT_EQ(light, t.lightModules);
  // The division drops the fraction: 205 light modules give 20500 / 441 = 46, not 46.5.
  EXPECT_EQ(100 * light / 441, t.percent);
  EXPECT_EQ(ScoreBalance(light, 21), t.balance);
  EXPECT_EQ(ScoreMask(*enc), t.total);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ExampleTrialTest,
    ::testing::Values(TrialScores{0, 155, 102, 800, 221, 50, 0, 1057}, TrialScores{1, 180, 153, 720, 229, 51, 0, 1053},
                      TrialScores{2, 206, 111, 720, 225, 51, 0, 1037}, TrialScores{3, 187, 105, 760, 223, 50, 0, 1052},
                      TrialScores{4, 196, 174, 720, 205, 46, 0, 1090}, TrialScores{5, 220, 177, 800, 231, 52, 0, 1197},
                      TrialScores{6, 191, 108, 800, 213, 48, 0, 1099}, TrialScores{7, 176, 150, 720, 219, 49, 0, 1046}),
    [](const ::testing::TestParamInfo<TrialScores>& test_info) { return "Pattern" + std::to_string(test_info.param.pattern); });

TEST(BuildMatrixTest, ExampleChoosesPattern2AndFinishesTheSymbol) {
  auto enc = ExampleState(-1);
  // The whole array, not only the symbol's corner, is filled with a nonzero byte. BuildMatrix must
  // therefore clear what it does not write, and a stale cell shows up either as '?' in a row or in
  // the check outside the corner below.
  std::memset(enc->m_byModuleData, 0xA5, sizeof enc->m_byModuleData);
  BuildMatrix(*enc);
  EXPECT_EQ(enc->m_nMaskPattern, 2);
  EXPECT_EQ(FormatInfoBits(EccLevel::M, 2), 0x5E7C);
  // Row returns a std::string, so this compares the characters with the expected row and not two
  // pointers.
  for (int y = 0; y < 21; ++y) EXPECT_EQ(Row(*enc, y), kExampleRows[y]) << "row " << y;
  for (int x = 0; x < MatrixSide; ++x) {
    for (int y = 0; y < MatrixSide; ++y) {
      if (x >= 21 || y >= 21) {
        ASSERT_EQ(enc->m_byModuleData[x][y], 0) << "(" << x << ", " << y << ")";
      }
    }
  }
}

// Starts from the text instead of kExampleCodewords, so it also fails when the codewords come out
// wrong. If the previous test passes and this one does not, the fault lies before BuildMatrix. The
// final 8 is the length of the text without its terminating null.
TEST(BuildMatrixTest, EncodeSymbolOfTheExampleTextBuildsTheSameSymbol) {
  auto enc = std::make_unique<QrEncoder>();
  const char* text = "01234567";
  ASSERT_EQ(EncodeSymbol(*enc, EccLevel::M, 0, 0, -1, reinterpret_cast<const uint8_t*>(text), 8), 1);
  EXPECT_EQ(enc->m_nMaskPattern, 2);
  for (int y = 0; y < 21; ++y) EXPECT_EQ(Row(*enc, y), kExampleRows[y]) << "row " << y;
}

// Pattern 0 is a real request and must not be taken for "none given". The search would choose
// pattern 2 for these codewords, whose row 9 is "000101011010100101100", so the row checked here
// tells the two outcomes apart.
TEST(BuildMatrixTest, RequestedPattern0IsAppliedWithoutSearch) {
  auto enc = ExampleState(0);
  BuildMatrix(*enc);
  EXPECT_EQ(enc->m_nMaskPattern, 0);
  EXPECT_EQ(Row(*enc, 9), "110100001011010100010");
}

TEST(BuildMatrixTest, RequestedPatternIsTheOnlyMaskingDone) {
  for (int16_t pattern = 0; pattern <= 7; ++pattern) {
    SCOPED_TRACE("pattern " + std::to_string(pattern));
    auto enc = ExampleState(pattern);
    BuildMatrix(*enc);
    EXPECT_EQ(enc->m_nMaskPattern, pattern);
    const auto direct = ExamplePlaced();
    ApplyMask(*direct, pattern);
    PlaceFormatInfo(*direct, pattern);
    // The directly masked matrix still holds flag bits, while BuildMatrix leaves 0 and 1, so only
    // the colours can be compared.
    EXPECT_EQ(Flattened(*enc), Flattened(*direct));
  }
}

TEST(BuildMatrixTest, SearchTakesTheLowestScoreAndTheLowerPatternOnATie) {
  // Random codewords in version 1: every trial's eight scores are computed
  // here, and the search must agree with the first lowest of them.
  uint32_t seed = 12345;
  int ties = 0;
  // Ends after five ties, or after 400 symbols if ties are rare. The seed is fixed, so every run
  // sees the same symbols.
  for (int trial = 0; trial < 400 && ties < 5; ++trial) {
    auto placed = ExamplePlaced();
    for (int k = 0; k < 26; ++k) {
      NextRandom(seed);
      placed->m_byInterleaved[k] = static_cast<uint8_t>(seed >> 16);
    }
    // Writes the random codewords over the example's. The function patterns laid out by
    // ExamplePlaced stay in place and need no second layout.
    PlaceCodewords(*placed);
    int32_t scores[8];
    int16_t best = 0;
    for (int16_t p = 0; p <= 7; ++p) {
      // The eight trials share one matrix. That works because ApplyMask derives the masked colour
      // from the stored data bit each time and does not build on the previous trial.
      ApplyMask(*placed, p);
      PlaceFormatInfo(*placed, p);
      scores[p] = ScoreMask(*placed);
      // The strict comparison keeps the earlier pattern when scores are equal, which is the tie
      // rule the search must follow.
      if (scores[p] < scores[best]) best = p;
    }
    bool tie = false;
    // Only later patterns need checking: an earlier one with the same score would itself have
    // become best.
    for (int16_t p = static_cast<int16_t>(best + 1); p <= 7; ++p) tie = tie || scores[p] == scores[best];
    ties += tie ? 1 : 0;

    auto enc = ExampleState(-1);
    std::memcpy(enc->m_byInterleaved, placed->m_byInterleaved, 26);
    BuildMatrix(*enc);
    ASSERT_EQ(enc->m_nMaskPattern, best) << "trial " << trial << (tie ? " (tie)" : "");
  }
  // Without a single tie the loop would pass and say nothing about the tie rule, so their absence
  // counts as a failure.
  EXPECT_GT(ties, 0) << "no tie among the trials";
}

TEST(BuildMatrixTest, FinishedMatrixHoldsOnlyZeroAndOne) {
  auto enc = ExampleState(5);
  BuildMatrix(*enc);
  for (int x = 0; x < 21; ++x) {
    // The cells are unsigned, so at most 1 means 0 or 1. Any flag bit still set, such as 0x20 on a
    // light function module, would fail here.
    for (int y = 0; y < 21; ++y) ASSERT_LE(enc->m_byModuleData[x][y], 1) << "(" << x << ", " << y << ")";
  }
  EXPECT_EQ(enc->m_byModuleData[8][13], 1);  // the dark module (8, N - 8)
  // This module and the next belong to the two timing patterns, in row 6 and column 6, which are
  // dark at even coordinates. They are function modules, so they must have been turned from their
  // flag form into a plain 1.
  EXPECT_EQ(enc->m_byModuleData[8][6], 1);
  EXPECT_EQ(enc->m_byModuleData[6][8], 1);
}

struct MaskModule {
  int16_t pattern;
  int x, y;  // x the column j, y the row i
  bool inverted;
};

TEST(ApplyMaskTest, PatternConditionsUseRowAndColumn) {
  // Each pattern has one module that it inverts and one that it does not. Several pairs swap the
  // coordinates, so exchanging row and column would fail. For pattern 4, (2, 0) gives 0 / 2 + 2 /
  // 3 = 0, which is even and inverts, while (0, 2) gives 2 / 2 + 0 / 3 = 1, which does not.
  const MaskModule cases[] = {
      {0, 0, 0, true}, {0, 1, 0, false}, {1, 1, 0, true}, {1, 0, 1, false}, {2, 3, 1, true}, {2, 1, 3, false},
      {3, 1, 2, true}, {3, 1, 1, false}, {4, 2, 0, true}, {4, 0, 2, false}, {5, 2, 3, true}, {5, 2, 2, false},
      {6, 1, 1, true}, {6, 2, 2, false}, {7, 3, 1, true}, {7, 2, 1, false},
  };
  for (const MaskModule& c : cases) {
    for (uint8_t dataBit = 0; dataBit <= 1; ++dataBit) {
      auto enc = std::make_unique<QrEncoder>();
      enc->m_nSideModules = 21;
      enc->m_byModuleData[c.x][c.y] = dataBit ? FlagDataDark : 0;
      ApplyMask(*enc, c.pattern);
      // The data bit must survive masking, since a later trial starts from it. The masked bit is
      // the data bit, flipped where the pattern inverts: a dark data bit at an inverted module
      // leaves FlagDataDark alone, and a light one leaves 1.
      const uint8_t expected =
          static_cast<uint8_t>((dataBit ? FlagDataDark : 0) | ((dataBit != 0) != c.inverted ? 1 : 0));
      EXPECT_EQ(enc->m_byModuleData[c.x][c.y], expected)
          << "pattern " << c.pattern << " at (" << c.x << ", " << c.y << "), data bit " << int{dataBit};
    }
  }
}

// The conditions as the standard writes them, i the row and j the column.
bool StandardMaskInverts(int pattern, int i, int j) {
  switch (pattern) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    // Both divisions drop the remainder, so the pattern works in blocks two rows high and three
    // columns wide. For i = 3, j = 4 the sum is 1 + 1 = 2, and the module is inverted.
    case 4: return (i / 2 + j / 3) % 2 == 0;
    // Both remainders must be zero, so this holds exactly where i * j is a multiple of 6, as in
    // row 2, column 3.
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
  }
}

// Every cell of the corner, for sides that end on each place within a group
// of four rows; the cells past the side keep whatever they hold.
TEST(ApplyMaskTest, MasksEveryDataCellOfTheCornerAndNothingElse) {
  uint32_t seed = 606;
  // Sides 21 to 24 leave remainders 1, 2, 3 and 0 when divided by four. Side 169 is that of
  // version 38 and leaves just one row and one column of the array outside the symbol.
  for (int16_t side : {int16_t{21}, int16_t{22}, int16_t{23}, int16_t{24}, int16_t{169}}) {
    for (int16_t pattern = 0; pattern <= 7; ++pattern) {
      SCOPED_TRACE("side " + std::to_string(side) + ", pattern " + std::to_string(pattern));
      auto enc = test::RandomCellMatrix(side, seed);
      // ApplyMask works in place, so a full copy is needed to tell which cells changed, including
      // those outside the symbol.
      const auto before = std::make_unique<QrEncoder>(*enc);
      ApplyMask(*enc, pattern);
      for (int x = 0; x < MatrixSide; ++x) {
        for (int y = 0; y < MatrixSide; ++y) {
          const uint8_t cell = before->m_byModuleData[x][y];
          uint8_t expected = cell;
          if (x < side && y < side && !(cell & FlagFunction)) {
            // The row i is y and the column j is x, hence the order of the last two arguments.
            const bool dark = ((cell & FlagDataDark) != 0) != StandardMaskInverts(pattern, y, x);
            // Only the masked bit may change. The other bits of the random cell are carried over,
            // and a masked bit left from before is cleared when the module turns light.
            expected = static_cast<uint8_t>((cell & ~FlagMaskedDark) | (dark ? FlagMaskedDark : 0));
          }
          ASSERT_EQ(enc->m_byModuleData[x][y], expected) << "at (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST(ApplyMaskTest, EachTrialReplacesThePreviousOne) {
  const auto direct = ExamplePlaced();
  ApplyMask(*direct, 5);
  const auto layered = ExamplePlaced();
  // Holds the byte of each function module and 0 for each data module, column by column, so the
  // cell (x, y) is found at x * 21 + y below.
  std::vector<uint8_t> functionBefore;
  for (int x = 0; x < 21; ++x) {
    for (int y = 0; y < 21; ++y)
      functionBefore.push_back(layered->m_byModuleData[x][y] & FlagFunction ? layered->m_byModuleData[x][y] : 0);
  }
  ApplyMask(*layered, 3);
  ApplyMask(*layered, 5);
  // Compares the raw bytes of the whole array, so the flags must match as well as the colours. If
  // ApplyMask flipped the current colour instead of deriving it from the data bit, pattern 3 would
  // still be mixed into the result.
  EXPECT_EQ(std::memcmp(layered->m_byModuleData, direct->m_byModuleData, sizeof direct->m_byModuleData), 0);
  for (int x = 0; x < 21; ++x) {
    for (int y = 0; y < 21; ++y) {
      const uint8_t cell = layered->m_byModuleData[x][y];
      if (cell & FlagFunction) {
        ASSERT_EQ(cell, functionBefore[static_cast<size_t>(x * 21 + y)]);
      }
    }
  }
}

// The 15-bit format information: level code and pattern, the remainder of
// their division by x^10+x^8+x^5+x^4+x^2+x+1 over GF(2), XOR 101010000010010.
uint16_t BchFormatInfo(int level, int pattern) {
  // Indexed by the level numbers that the tests pass as 0 to 3. The codes do not follow that
  // order: L is binary 01 and M is 00.
  const uint32_t levelCode[4] = {1, 0, 3, 2};  // L, M, Q, H
  const uint32_t data = levelCode[level] << 3 | static_cast<uint32_t>(pattern);
  uint32_t remainder = data << 10;
  // Polynomial long division from the highest data bit down. Each step shifts 0x537 so that its
  // top bit cancels the current one, and after bit 10 only the ten remainder bits are left. For
  // level M and pattern 2, data is 2, the remainder starts as 0x800, bit 11 turns it into 0x26E,
  // and the result is 0xA6E ^ 0x5412 = 0x5E7C.
  for (int bit = 14; bit >= 10; --bit) {
    if (remainder & (1u << bit)) remainder ^= 0x537u << (bit - 10);
  }
  return static_cast<uint16_t>(((data << 10) | remainder) ^ 0x5412u);
}

TEST(FormatInfoTest, ValuesOfTheFormatTable) {
  EXPECT_EQ(FormatInfoBits(EccLevel::L, 0), 0x77C4);
  // Level M with pattern 0 has data 0 and remainder 0, so what is left is the XOR constant itself.
  EXPECT_EQ(FormatInfoBits(EccLevel::M, 0), 0x5412);
  EXPECT_EQ(FormatInfoBits(EccLevel::M, 2), 0x5E7C);
  EXPECT_EQ(FormatInfoBits(EccLevel::Q, 0), 0x355F);
  EXPECT_EQ(FormatInfoBits(EccLevel::H, 0), 0x1689);
}

// Both copies of the format information read back from the matrix, and the
// dark module; PlaceFormatInfo writes these 31 modules and no others.
TEST(FormatInfoTest, AllValuesMatchTheBchCodeInBothCopies) {
  // The first copy sits at fixed coordinates and the second is measured from the far edges, so two
  // different sides are needed to check that the second one moves.
  for (int16_t side : {int16_t{21}, int16_t{45}}) {
    for (int16_t level = 0; level <= 3; ++level) {
      for (int16_t pattern = 0; pattern <= 7; ++pattern) {
        const uint16_t expected = BchFormatInfo(level, pattern);
        EXPECT_EQ(FormatInfoBits(level, pattern), expected) << "level " << level << " pattern " << pattern;
        auto enc = std::make_unique<QrEncoder>();
        enc->m_nSideModules = side;
        enc->m_nEccLevel = level;
        PlaceFormatInfo(*enc, pattern);
        const int n = side;
        std::vector<std::pair<int, int>> first, second;
        // Position k in each list is the module of bit k, with bit 0 the lowest. The first copy
        // goes down column 8 and then left along row 8, stepping over (8, 6) and (6, 8), which
        // belong to the timing patterns.
        for (int k = 0; k <= 5; ++k) first.push_back({8, k});
        first.insert(first.end(), {{8, 7}, {8, 8}, {7, 8}});
        for (int k = 9; k <= 14; ++k) first.push_back({14 - k, 8});
        for (int k = 0; k <= 7; ++k) second.push_back({n - 1 - k, 8});
        // For side 21 bits 8 to 14 lie at (8, 14) to (8, 20). The module just above them, (8, 13),
        // is the dark module, which carries no format bit and is checked separately.
        for (int k = 8; k <= 14; ++k) second.push_back({8, n - 15 + k});
        uint16_t firstValue = 0, secondValue = 0;
        for (size_t k = 0; k < 15; ++k) {
          const uint8_t a = enc->m_byModuleData[first[k].first][first[k].second];
          const uint8_t b = enc->m_byModuleData[second[k].first][second[k].second];
          // Format modules are function modules, 0x30 when dark and 0x20 when light. Neither value
          // is 0, so the count below also sees the light ones.
          ASSERT_TRUE(a == 0x30 || a == 0x20) << "bit " << k;
          ASSERT_TRUE(b == 0x30 || b == 0x20) << "bit " << k;
          firstValue = static_cast<uint16_t>(firstValue | (a == 0x30 ? 1u << k : 0u));
          secondValue = static_cast<uint16_t>(secondValue | (b == 0x30 ? 1u << k : 0u));
        }
        EXPECT_EQ(firstValue, expected) << "first copy, level " << level << " pattern " << pattern << " side " << n;
        EXPECT_EQ(secondValue, expected) << "second copy, level " << level << " pattern " << pattern << " side " << n;
        EXPECT_EQ(enc->m_byModuleData[8][n - 8], 0x30);
        int written = 0;
        const uint8_t* bytes = &enc->m_byModuleData[0][0];
        // Counts over the whole array, which has to start out all zero. The expected 31 is 15
        // modules for each copy plus the dark module, so a stray write anywhere raises the count.
        for (int i = 0; i < MatrixSide * MatrixSide; ++i) written += bytes[i] != 0 ? 1 : 0;
        EXPECT_EQ(written, 31);
      }
    }
  }
}

// A hand-built matrix for the penalty rules: every module a masked data
// module, 0x01 dark and 0x00 light.
class PenaltyTest : public ::testing::Test {
 protected:
  static constexpr int kSide = 21;
  void SetUp() override { enc_->m_nSideModules = kSide; }
  // No two adjacent modules share a colour, so neither runs nor blocks score. It sets every module
  // of the corner, so calling it again also discards whatever an earlier case left.
  void Checkerboard() {
    for (int x = 0; x < kSide; ++x) {
      for (int y = 0; y < kSide; ++y) Set(x, y, (x + y) % 2 == 0);
    }
  }
  void Set(int x, int y, bool dark) { enc_->m_byModuleData[x][y] = dark ? 0x01 : 0x00; }
  // line: '1' dark, '0' light, along row y or down column x.
  void SetRow(int y, const std::string& line) {
    // The line must hold at least kSide characters, since it is read by index without a length
    // check.
    for (int x = 0; x < kSide; ++x) Set(x, y, line[static_cast<size_t>(x)] == '1');
  }
  void SetColumn(int x, const std::string& line) {
    for (int y = 0; y < kSide; ++y) Set(x, y, line[static_cast<size_t>(y)] == '1');
  }
  std::unique_ptr<QrEncoder> enc_ = std::make_unique<QrEncoder>();
};

struct RunCase {
  const char* name;
  const char* row;  // 21 modules
  int32_t score;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.row; }

class RunPenaltyTest : public PenaltyTest, public ::testing::WithParamInterface<RunCase> {};

// Row 10 of a checkerboard replaced; the columns then hold runs of 3 at most.
TEST_P(RunPenaltyTest, RunInARow) {
  Checkerboard();
  // Confirms that the background scores nothing, so the score after the replacement comes from the
  // new row alone.
  ASSERT_EQ(ScoreRuns(*enc_), 0);
  SetRow(10, GetParam().row);
  EXPECT_EQ(ScoreRuns(*enc_), GetParam().score);
}

// A run of n >= 5 scores n - 2: five modules give 3, six give 4 and the whole row of 21 gives 19.
// Separate runs in one line add up, so five and then six give 3 + 4 = 7.
INSTANTIATE_TEST_SUITE_P(Runs, RunPenaltyTest,
                         ::testing::Values(RunCase{"Four", "101011110101010101010", 0},
                                           RunCase{"Five", "101011111010101010101", 3},
                                           RunCase{"Six", "101011111101010101010", 4},
                                           RunCase{"FiveLight", "101000001010101010101", 3},
                                           RunCase{"FiveThenSix", "111110101111110101010", 7},
                                           RunCase{"FiveAtTheEnd", "101010101010101011111", 3},
                                           RunCase{"FiveAtTheStart", "000001010101010101010", 3},
                                           RunCase{"WholeRow", "111111111111111111111", 19}),
                         [](const ::testing::TestParamInfo<RunCase>& test_info) { return test_info.param.name; });

TEST_F(PenaltyTest, WholeColumnOfOneColourAddsSideMinusTwo) {
  Checkerboard();
  SetColumn(4, std::string(kSide, '1'));
  EXPECT_EQ(ScoreRuns(*enc_), kSide - 2);
}

TEST_F(PenaltyTest, RowAndColumnRunsThroughOneModuleBothCount) {
  Checkerboard();
  for (int k = 8; k <= 12; ++k) {
    Set(k, 10, true);
    Set(10, k, true);
  }
  // The two runs cross at (10, 10). Rows and columns are scored separately, so the shared module
  // counts in both.
  EXPECT_EQ(ScoreRuns(*enc_), 3 + 3);
}

// Dark is (cell AND 0x11): function cells and masked cells alike; the placed
// data bit 0x02 alone is light.
TEST_F(PenaltyTest, RunsJudgeColourByTheDarkBitsOnly) {
  struct {
    uint8_t even, odd;
    int32_t score;
  } cases[] = {
      {0x30, 0x01, kSide - 2},  // all dark
      {0x20, 0x02, kSide - 2},  // all light
      {0x03, 0x11, kSide - 2},  // all dark
      {0x30, 0x20, 0},          // alternating
      {0x01, 0x02, 0},          // alternating
  };
  for (const auto& c : cases) {
    Checkerboard();
    // Column 4 alternates between the two bytes. When both have the same colour the column is one
    // run of 21 and scores 19, even though the bytes differ. When they differ in colour the column
    // matches the checkerboard and scores 0.
    for (int y = 0; y < kSide; ++y) enc_->m_byModuleData[4][y] = y % 2 == 0 ? c.even : c.odd;
    EXPECT_EQ(ScoreRuns(*enc_), c.score) << std::hex << int{c.even} << " and " << int{c.odd};
  }
}

// Each 2 x 2 window of one colour scores 3, also where windows overlap, so an area of w x h scores
// 3 * (w - 1) * (h - 1). The 3 x 3 area holds four windows and gives 12, and the light corner adds
// 3 more.
TEST_F(PenaltyTest, BlocksOverlap) {
  Checkerboard();
  EXPECT_EQ(ScoreBlocks(*enc_), 0);
  Set(3, 4, true);
  Set(4, 4, true);
  Set(3, 5, true);
  Set(4, 5, true);  // 2 x 2
  EXPECT_EQ(ScoreBlocks(*enc_), 3);
  Set(5, 4, true);
  Set(5, 5, true);  // 3 x 2
  EXPECT_EQ(ScoreBlocks(*enc_), 6);
  Set(3, 6, true);
  Set(4, 6, true);
  Set(5, 6, true);  // 3 x 3
  EXPECT_EQ(ScoreBlocks(*enc_), 12);
  Set(kSide - 2, kSide - 2, false);
  Set(kSide - 1, kSide - 2, false);
  Set(kSide - 2, kSide - 1, false);
  Set(kSide - 1, kSide - 1, false);  // light, in the bottom-right corner
  EXPECT_EQ(ScoreBlocks(*enc_), 15);
}

TEST_F(PenaltyTest, BlocksOfAWholeMatrix) {  // all light
  EXPECT_EQ(ScoreBlocks(*enc_), 3 * (kSide - 1) * (kSide - 1));
}

struct FinderCase {
  const char* name;
  const char* line;  // 21 modules, the rest of the matrix light
  int32_t score;
};

void PrintTo(const FinderCase& c, std::ostream* os) { *os << c.line; }

class FinderLikePenaltyTest : public PenaltyTest, public ::testing::WithParamInterface<FinderCase> {};

// Only row 10 has dark modules, so a column crosses at most one and cannot contain the dark-light
// pattern. The whole score comes from this row, and the next test turns the same lines by 90
// degrees.
TEST_P(FinderLikePenaltyTest, InARow) {
  SetRow(10, GetParam().line);
  EXPECT_EQ(ScoreFinderLike(*enc_), GetParam().score);
}

TEST_P(FinderLikePenaltyTest, InAColumn) {
  SetColumn(10, GetParam().line);
  EXPECT_EQ(ScoreFinderLike(*enc_), GetParam().score);
}

// The sequence 1011101 scores 40 when at least four light modules lie directly before or after it,
// and modules beyond the edge count as light. Light on both sides still gives 40 once, as in the
// first case. In "TwoPatterns" the same four light modules serve both sequences, hence 80.
INSTANTIATE_TEST_SUITE_P(FinderLike, FinderLikePenaltyTest,
                         ::testing::Values(FinderCase{"EdgeSuppliesTheLightBefore", "101110100000000000000", 40},
                                           FinderCase{"DarkAfterAtTheEdge", "101110110000000000000", 0},
                                           FinderCase{"NoFourLightOnEitherSide", "000101011101010000000", 0},
                                           FinderCase{"FourLightBefore", "100001011101010000000", 40},
                                           FinderCase{"FourLightBeforeDarkBeyondAfter", "100001011101011100000", 40},
                                           FinderCase{"FourLightAfter", "000101011101000010000", 40},
                                           FinderCase{"DarkNextBefore", "000011011101000000000", 0},
                                           FinderCase{"DarkNextAfter", "000001011101100000000", 0},
                                           FinderCase{"EdgeSuppliesTheLightAfter", "000000000001001011101", 40},
                                           FinderCase{"LastStartWithDarkBefore", "000000000000011011101", 0},
                                           FinderCase{"TwoPatterns", "101110100001011101000", 80}),
                         [](const ::testing::TestParamInfo<FinderCase>& test_info) { return test_info.param.name; });

// The light share is cut to a whole percentage, and each full 5 of its distance from 50 scores 10.
// 242 of 441 is 54 percent and scores 0, while 243 is 55 and scores 10. Cutting also applies below
// half: 198 gives 44, a distance of 6, which is still one step.
TEST(BalanceTest, StepsOfFiveAroundHalfLight) {
  struct {
    int32_t light;
    int16_t side;
    int32_t score;
  } cases[] = {
      {221, 21, 0},   {243, 21, 10}, {242, 21, 0},          {198, 21, 10},   {199, 21, 10}, {203, 21, 0},
      {177, 21, 20},  {176, 21, 20}, {158, 21, 30},         {264, 21, 10},   {265, 21, 20}, {0, 21, 100},
      {441, 21, 100}, {431, 29, 0},  {169 * 169, 169, 100}, {14281, 169, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScoreBalance(c.light, c.side), c.score) << c.light << " light of side " << c.side;
  }
}

TEST_F(PenaltyTest, LightModulesAreThoseWithoutDarkBits) {
  enc_->m_byModuleData[0][0] = 0x30;
  enc_->m_byModuleData[1][0] = 0x01;
  enc_->m_byModuleData[2][0] = 0x03;
  enc_->m_byModuleData[3][0] = 0x20;      // light
  enc_->m_byModuleData[4][0] = 0x02;      // light
  enc_->m_byModuleData[kSide][0] = 0x01;  // outside the symbol
  // Three modules inside the symbol are dark. The dark one at (kSide, 0) lies outside and must not
  // lower the count.
  EXPECT_EQ(CountLightModules(*enc_), kSide * kSide - 3);
}

// The four rules written out module by module, as a second opinion on the
// scoring of matrices too large to score by hand.
class PlainScore {
 public:
  // Keeps a reference and no copy, so the encoder must outlive this object. Later changes to its
  // matrix are seen, but the side is fixed here.
  explicit PlainScore(const QrEncoder& enc) : enc_(enc), n_(enc.m_nSideModules) {}

  int32_t Runs() const {
    int32_t score = 0;
    for (int vertical = 1; vertical >= 0; --vertical) {
      for (int line = 0; line < n_; ++line) {
        int s = 0;
        // A run that starts at n - 4 or later has at most four modules and cannot score, so the
        // scan may stop there. Each pass jumps from the start of one run to the start of the next,
        // so no run is counted twice.
        while (s < n_ - 4) {
          int k = s + 1;
          while (k < n_ && At(vertical, line, k) == At(vertical, line, s)) ++k;
          if (k - s >= 5) score += k - s - 2;
          s = k;
        }
      }
    }
    return score;
  }

  int32_t Blocks() const {
    int32_t score = 0;
    for (int x = 0; x + 1 < n_; ++x) {
      for (int y = 0; y + 1 < n_; ++y) {
        const bool c = Dark(x, y);
        if (Dark(x + 1, y) == c && Dark(x, y + 1) == c && Dark(x + 1, y + 1) == c) score += 3;
      }
    }
    return score;
  }

  int32_t FinderLike() const {
    static const bool core[7] = {true, false, true, true, true, false, true};
    int32_t score = 0;
    for (int vertical = 1; vertical >= 0; --vertical) {
      for (int line = 0; line < n_; ++line) {
        for (int s = 0; s <= n_ - 7; ++s) {
          // At returns false outside the symbol, so positions before 0 or past the end count as
          // light. A sequence starting at s = 0 therefore has its light modules before it supplied
          // by the edge.
          bool match = !At(vertical, line, s - 1) && !At(vertical, line, s + 7);
          for (int t = 0; t < 7; ++t) match = match && At(vertical, line, s + t) == core[t];
          // Together with s - 1, which match already requires to be light, this makes four light
          // modules before the sequence. The next line does the same after it with s + 7.
          const bool before = !At(vertical, line, s - 2) && !At(vertical, line, s - 3) && !At(vertical, line, s - 4);
          const bool after = !At(vertical, line, s + 8) && !At(vertical, line, s + 9) && !At(vertical, line, s + 10);
          if (match && (before || after)) score += 40;
        }
      }
    }
    return score;
  }

  int32_t Light() const {
    int32_t light = 0;
    for (int x = 0; x < n_; ++x) {
      for (int y = 0; y < n_; ++y) light += Dark(x, y) ? 0 : 1;
    }
    return light;
  }

 private:
  bool Dark(int x, int y) const {
    // The range check comes first, so the array is never read with a negative index and cells past
    // the side are treated as light.
    return x >= 0 && y >= 0 && x < n_ && y < n_ && (enc_.m_byModuleData[x][y] & 0x11) != 0;
  }
  // For a vertical line the line number is x and t runs over y, and for a horizontal one the roles
  // are exchanged. This lets the same loops score both directions.
  bool At(int vertical, int line, int t) const { return vertical ? Dark(line, t) : Dark(t, line); }

  const QrEncoder& enc_;
  int n_;
};

void ExpectScoresAgree(const QrEncoder& enc) {
  const PlainScore plain(enc);
  EXPECT_EQ(ScoreRuns(enc), plain.Runs());
  EXPECT_EQ(ScoreBlocks(enc), plain.Blocks());
  EXPECT_EQ(ScoreFinderLike(enc), plain.FinderLike());
  EXPECT_EQ(CountLightModules(enc), plain.Light());
  // The balance step uses ScoreBalance itself, so it is not checked independently here;
  // BalanceTest covers it with fixed numbers.
  const int32_t total =
      plain.Runs() + plain.Blocks() + plain.FinderLike() + ScoreBalance(plain.Light(), enc.m_nSideModules);
  EXPECT_EQ(ScoreMask(enc), total);
  // ScoreMask and ScoreMaskLineByLine are two ways to the same total, and both must agree with the
  // plain rules.
  EXPECT_EQ(ScoreMaskLineByLine(enc), total);
}

// Random cells of every kind the matrix holds; sparse dark modules make long
// light runs and edge-side patterns, dense ones the reverse.
TEST(ScoreMaskTest, AgreesWithThePlainRulesOnRandomMatrices) {
  const uint8_t darkCells[] = {0x01, 0x03, 0x30, 0x11};
  const uint8_t lightCells[] = {0x00, 0x02, 0x20};
  uint32_t seed = 777;
  // Not all of these are sides of real symbols, which are 4 * version + 17. The scoring must
  // depend on m_nSideModules alone. The sides around 64 and 128 would expose errors at the end of
  // a line if it is handled in pieces of 64 modules.
  for (int16_t side : {int16_t{21}, int16_t{22}, int16_t{45}, int16_t{63}, int16_t{64}, int16_t{65}, int16_t{101},
                       int16_t{128}, int16_t{129}, int16_t{169}}) {
    for (int percentDark : {15, 50, 85}) {
      SCOPED_TRACE("side " + std::to_string(side) + ", " + std::to_string(percentDark) + "% dark");
      auto enc = std::make_unique<QrEncoder>();
      enc->m_nSideModules = side;
      for (int x = 0; x < side; ++x) {
        for (int y = 0; y < side; ++y) {
          NextRandom(seed);
          // The last two decimal digits of r decide the colour and the digits above them the kind
          // of cell, so the two choices use different parts of the number. With r = 1234 and 50
          // percent, 34 gives dark and 12 % 4 = 0 selects 0x01.
          const uint32_t r = seed >> 8;
          enc->m_byModuleData[x][y] =
              static_cast<int>(r % 100) < percentDark ? darkCells[(r / 100) % 4] : lightCells[(r / 100) % 3];
        }
      }
      ExpectScoresAgree(*enc);
    }
  }
}

// The laid-out matrix of the version with random codewords.
std::unique_ptr<QrEncoder> LaidOutWithRandomCodewords(int16_t version, int16_t level, uint32_t& seed) {
  auto enc = std::make_unique<QrEncoder>();
  enc->m_nSymbolVersion = version;
  // Version 1 has side 21 and version 38 has 169, the largest of these that fits the 170 x 170
  // array.
  enc->m_nSideModules = static_cast<int16_t>(4 * version + 17);
  enc->m_nTotalCodewords = VersionTable[version].nTotalCodewords;
  enc->m_nEccLevel = level;
  for (int k = 0; k < enc->m_nTotalCodewords; ++k) {
    NextRandom(seed);
    enc->m_byInterleaved[k] = static_cast<uint8_t>(seed >> 16);
  }
  LayoutFunctionPatterns(*enc);
  PlaceCodewords(*enc);
  return enc;
}

TEST(ScoreMaskTest, AgreesWithThePlainRulesOnAVersion38Symbol) {
  uint32_t seed = 99;
  const auto enc = LaidOutWithRandomCodewords(38, EccLevel::Q, seed);
  for (int16_t pattern = 0; pattern <= 7; ++pattern) {
    SCOPED_TRACE("pattern " + std::to_string(pattern));
    ApplyMask(*enc, pattern);
    PlaceFormatInfo(*enc, pattern);
    ExpectScoresAgree(*enc);
    // Each of the three finder patterns has the sequence 1011101 in its three middle rows and
    // three middle columns, with light supplied by the edge of the symbol. That makes 3 * 6 * 40 =
    // 720 under every mask, before the data adds any.
    EXPECT_GE(ScoreFinderLike(*enc), 720);
  }
}

// Cells past the side, in the 170 x 170 array, are no part of the symbol.
TEST(ScoreMaskTest, CellsPastTheSideDoNotCount) {
  uint32_t seed = 4242;
  for (int16_t side : {int16_t{21}, int16_t{57}, int16_t{64}, int16_t{129}, int16_t{169}}) {
    SCOPED_TRACE("side " + std::to_string(side));
    auto enc = std::make_unique<QrEncoder>();
    enc->m_nSideModules = side;
    for (int x = 0; x < MatrixSide; ++x) {
      for (int y = 0; y < MatrixSide; ++y) {
        NextRandom(seed);
        // Fills the whole array, so a scorer that reads past the side meets random dark modules.
        // PlainScore stops at the side, and the scores would then differ.
        enc->m_byModuleData[x][y] = (seed >> 20) % 2 ? 0x01 : 0x00;
      }
    }
    ExpectScoresAgree(*enc);
  }
}


// The search scores every pattern from one reading of the laid-out matrix;
// each score must be what masking the matrix in place and scoring it gives,
// also when an earlier trial has left its mask and format information behind.
TEST(ScoreAllMasksTest, AgreesWithMaskingInPlaceInEveryVersion) {
  uint32_t seed = 31337;
  for (int16_t version = 1; version <= 38; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    // Spreads the four levels over the versions, so that the format information takes different
    // values without running every combination.
    const int16_t level = static_cast<int16_t>(version % 4);
    auto enc = LaidOutWithRandomCodewords(version, level, seed);
    int32_t fast[8];
    ScoreAllMasks(*enc, fast);
    // Leaves the mask and format information of pattern 6 in the matrix. The second call must
    // ignore both and give the scores it gave for the untouched layout.
    ApplyMask(*enc, 6);
    PlaceFormatInfo(*enc, 6);
    int32_t afterTrial[8];
    ScoreAllMasks(*enc, afterTrial);
    for (int16_t p = 0; p <= 7; ++p) {
      ApplyMask(*enc, p);
      PlaceFormatInfo(*enc, p);
      const int32_t inPlace = ScoreMask(*enc);
      EXPECT_EQ(fast[p], inPlace) << "pattern " << p;
      EXPECT_EQ(afterTrial[p], inPlace) << "pattern " << p << " after a trial of pattern 6";
    }
  }
}

// The two forms of the search, on planes and in place, give the same eight
// scores for many symbols of every version and level.
TEST(ScoreMasksInPlaceTest, AgreesWithTheSearchOnPlanes) {
  uint32_t seed = 8086;
  for (int16_t version = 1; version <= 38; ++version) {
    for (int16_t level = 0; level <= 3; ++level) {
      for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("version " + std::to_string(version) + ", level " + std::to_string(level));
        auto enc = LaidOutWithRandomCodewords(version, level, seed);
        int32_t onPlanes[8];
        // The search on planes goes first because it leaves the matrix as it was, so the in-place
        // search then starts from the same laid-out matrix.
        ScoreAllMasks(*enc, onPlanes);
        int32_t inPlace[8];
        ScoreMasksInPlace(*enc, inPlace);
        for (int16_t p = 0; p <= 7; ++p) EXPECT_EQ(inPlace[p], onPlanes[p]) << "pattern " << p;
      }
    }
  }
}

TEST(ScoreAllMasksTest, LeavesTheMatrixAsItWas) {
  uint32_t seed = 5;
  auto enc = LaidOutWithRandomCodewords(7, EccLevel::H, seed);
  // Copies the whole array, including cells past the side, so that a write anywhere in it is
  // noticed.
  std::vector<uint8_t> before(&enc->m_byModuleData[0][0], &enc->m_byModuleData[0][0] + MatrixSide * MatrixSide);
  int32_t scores[8];
  ScoreAllMasks(*enc, scores);
  EXPECT_EQ(std::memcmp(before.data(), enc->m_byModuleData, before.size()), 0);
}

// The search's choice in every version is the first lowest of the scores
// that masking in place gives, and the finished matrix is that pattern's.
TEST(BuildMatrixTest, ChoosesTheFirstLowestInPlaceScoreInEveryVersion) {
  uint32_t seed = 2024;
  for (int16_t version = 1; version <= 38; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    auto placed = LaidOutWithRandomCodewords(version, EccLevel::L, seed);
    int16_t best = 0;
    int32_t bestScore = 0;
    for (int16_t p = 0; p <= 7; ++p) {
      ApplyMask(*placed, p);
      PlaceFormatInfo(*placed, p);
      const int32_t score = ScoreMask(*placed);
      // Pattern 0 has to set bestScore, since its initial 0 is no real score and would never be
      // beaten. After that the strict comparison keeps the lower pattern on a tie.
      if (p == 0 || score < bestScore) {
        best = p;
        bestScore = score;
      }
    }
    // The loop ends with pattern 7 in the matrix, so the best one must be applied again before the
    // comparison with the finished symbol.
    ApplyMask(*placed, best);
    PlaceFormatInfo(*placed, best);
    auto enc = std::make_unique<QrEncoder>();
    enc->m_nSymbolVersion = version;
    enc->m_nSideModules = placed->m_nSideModules;
    enc->m_nTotalCodewords = placed->m_nTotalCodewords;
    enc->m_nEccLevel = EccLevel::L;
    enc->m_nMaskPattern = -1;
    // BuildMatrix gets a separate encoder that holds only the parameters and codewords. It has to
    // do the layout, the placement and the choice itself, without help from the matrix prepared
    // above.
    std::memcpy(enc->m_byInterleaved, placed->m_byInterleaved, sizeof enc->m_byInterleaved);
    BuildMatrix(*enc);
    ASSERT_EQ(enc->m_nMaskPattern, best);
    EXPECT_EQ(Flattened(*enc), Flattened(*placed));
  }
}

}  // namespace
}  // namespace tarvo
