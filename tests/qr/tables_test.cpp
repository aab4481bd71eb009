/*
 * Checks the version table, the character count widths and the version groups, mostly by rules
 * that tie their numbers together rather than by a second copy of them. Block sizes must add up to
 * the codeword totals, and those totals must fill the area that CountDataModules finds free in a
 * symbol of that size. A few complete rows are compared value by value, which catches errors that
 * happen to keep the sums right. The largest values found also have to equal the encoder's buffer
 * constants, so table and buffers can only change together.
 */
#include "qr/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qr/encoder_state.h"

namespace tarvo {
namespace {

// Version 1 gives 21 modules a side and version 40 gives 177.
int16_t SideOf(int16_t version) { return static_cast<int16_t>(4 * version + 17); }

TEST(VersionTableTest, RowZeroIsEmptyAndEveryRowKnowsItsVersion) {
  const int16_t* words = &VersionTable[0].nVersion;
  // One version, one total, one alignment count, six coordinates, four data counts and eight
  // groups of three make 37. A change in the record's size stops the build here, before the loop
  // reads a wrong number of words.
  static_assert(sizeof(VersionRecord) == 37 * sizeof(int16_t), "37 words per row");
  for (size_t i = 0; i < 37; ++i) EXPECT_EQ(words[i], 0) << "word " << i;
  for (int16_t v = 1; v <= MaxVersion; ++v) EXPECT_EQ(VersionTable[v].nVersion, v);
}

TEST(VersionTableTest, BlocksAddUpForEveryVersionAndLevel) {
  // The error correction lengths a block may have. A length outside this list has no generator
  // polynomial in the smaller of the two table builds.
  const std::vector<int16_t> eccCountsWithGenerator = {7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30};
  for (int16_t v = 1; v <= MaxVersion; ++v) {
    const VersionRecord& r = VersionTable[v];
    for (int16_t l = 0; l < EccLevelCount; ++l) {
      SCOPED_TRACE(testing::Message() << "version " << v << " level " << l);
      const BlockGroup& s = r.shortBlocks[l];
      const BlockGroup& g = r.longBlocks[l];
      EXPECT_GT(s.nBlockCount, 0);
      // Version 5 at level 2 has two blocks of 33 and two of 34, in all 134 codewords; their data
      // parts are 2 * 15 + 2 * 16 = 62.
      EXPECT_EQ(s.nBlockCount * s.nBlockCodewords + g.nBlockCount * g.nBlockCodewords, r.nTotalCodewords);
      EXPECT_EQ(s.nBlockCount * s.nBlockDataCodewords + g.nBlockCount * g.nBlockDataCodewords, r.nDataCodewords[l]);
      if (g.nBlockCount == 0) {
        EXPECT_EQ(g.nBlockCodewords, 0);
        EXPECT_EQ(g.nBlockDataCodewords, 0);
      } else {
        // A long block has one codeword more, and that one is data. Both groups therefore have the
        // same error correction length, and checking the short group's below covers both.
        EXPECT_EQ(g.nBlockCodewords, s.nBlockCodewords + 1);
        EXPECT_EQ(g.nBlockDataCodewords, s.nBlockDataCodewords + 1);
      }
      const int16_t ecc = static_cast<int16_t>(s.nBlockCodewords - s.nBlockDataCodewords);
      EXPECT_NE(std::find(eccCountsWithGenerator.begin(), eccCountsWithGenerator.end(), ecc),
                eccCountsWithGenerator.end());
      EXPECT_LE(s.nBlockCodewords + (g.nBlockCount ? 1 : 0), EccWorkBytes);
      EXPECT_LE(r.nDataCodewords[l], MaxDataCodewords);
    }
    EXPECT_LE(r.nTotalCodewords, MaxTotalCodewords);
  }
}

// The expected content of one table row. The arrays run by level in the table's order, and align
// leaves out the implied first coordinate 6, just as the table does.
struct CheckRow {
  int16_t version;
  int16_t total;
  int16_t data[4];
  std::vector<int16_t> align;
  BlockGroup shortBlocks[4];
  BlockGroup longBlocks[4];
};

TEST(VersionTableTest, CheckRowsMatchTheStandard) {
  const CheckRow rows[] = {
      {1, 26, {19, 16, 13, 9}, {}, {{1, 26, 19}, {1, 26, 16}, {1, 26, 13}, {1, 26, 9}}, {}},
      {5, 134, {108, 86, 62, 46}, {30},
       {{1, 134, 108}, {2, 67, 43}, {2, 33, 15}, {2, 33, 11}}, {{0, 0, 0}, {0, 0, 0}, {2, 34, 16}, {2, 34, 12}}},
      {7, 196, {156, 124, 88, 66}, {22, 38},
       {{2, 98, 78}, {4, 49, 31}, {2, 32, 14}, {4, 39, 13}}, {{0, 0, 0}, {0, 0, 0}, {4, 33, 15}, {1, 40, 14}}},
      {21, 1156, {932, 714, 512, 406}, {28, 50, 72, 94},
       {{4, 144, 116}, {17, 68, 42}, {17, 50, 22}, {19, 46, 16}}, {{4, 145, 117}, {0, 0, 0}, {6, 51, 23}, {6, 47, 17}}},
      {40, 3706, {2956, 2334, 1666, 1276}, {30, 58, 86, 114, 142, 170},
       {{19, 148, 118}, {18, 75, 47}, {34, 54, 24}, {20, 45, 15}}, {{6, 149, 119}, {31, 76, 48}, {34, 55, 25}, {61, 46, 16}}},
  };
  for (const CheckRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "version " << row.version);
    const VersionRecord& r = VersionTable[row.version];
    EXPECT_EQ(r.nTotalCodewords, row.total);
    // This must stop the test on a mismatch, because the count read from the table decides below
    // how far row.align is indexed. Slots past the count must be zero.
    ASSERT_EQ(r.nAlignCount, static_cast<int16_t>(row.align.size()));
    for (int16_t i = 0; i < 6; ++i) {
      EXPECT_EQ(r.nAlignCoord[i], i < r.nAlignCount ? row.align[static_cast<size_t>(i)] : 0) << "coordinate " << i;
    }
    for (int16_t l = 0; l < EccLevelCount; ++l) {
      EXPECT_EQ(r.nDataCodewords[l], row.data[l]);
      EXPECT_EQ(r.shortBlocks[l].nBlockCount, row.shortBlocks[l].nBlockCount);
      EXPECT_EQ(r.shortBlocks[l].nBlockCodewords, row.shortBlocks[l].nBlockCodewords);
      EXPECT_EQ(r.shortBlocks[l].nBlockDataCodewords, row.shortBlocks[l].nBlockDataCodewords);
      EXPECT_EQ(r.longBlocks[l].nBlockCount, row.longBlocks[l].nBlockCount);
      EXPECT_EQ(r.longBlocks[l].nBlockCodewords, row.longBlocks[l].nBlockCodewords);
      EXPECT_EQ(r.longBlocks[l].nBlockDataCodewords, row.longBlocks[l].nBlockDataCodewords);
    }
  }
}

TEST(VersionTableTest, ExtremesFixTheEncoderCapacities) {
  int16_t mostData = 0, mostTotal = 0, longestBlock = 0, mostBlocks = 0;
  for (int16_t v = 1; v <= MaxVersion; ++v) {
    const VersionRecord& r = VersionTable[v];
    mostTotal = std::max(mostTotal, r.nTotalCodewords);
    for (int16_t l = 0; l < EccLevelCount; ++l) {
      mostData = std::max(mostData, r.nDataCodewords[l]);
      longestBlock = std::max({longestBlock, r.shortBlocks[l].nBlockCodewords, r.longBlocks[l].nBlockCodewords});
      mostBlocks = std::max(mostBlocks, static_cast<int16_t>(r.shortBlocks[l].nBlockCount + r.longBlocks[l].nBlockCount));
    }
  }
  // Equality, not an upper limit: a constant larger than needed fails too. The 81 blocks occur in
  // version 40 at level 3, as 20 short and 61 long ones.
  EXPECT_EQ(mostData, MaxDataCodewords);
  EXPECT_EQ(mostTotal, MaxTotalCodewords);
  EXPECT_EQ(longestBlock, EccWorkBytes);
  EXPECT_EQ(mostBlocks, 81);
  EXPECT_EQ(MaxDataBits, MaxDataCodewords * 8);
}

// Alignment coordinates: count grows by one every seven versions, the last
// lies seven modules from the far edge, all are even and, after the implied
// first coordinate 6, evenly spaced.
TEST(VersionTableTest, AlignmentCoordinatesFollowTheirRule) {
  for (int16_t v = 1; v <= MaxVersion; ++v) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    const VersionRecord& r = VersionTable[v];
    const int16_t expectedCount = static_cast<int16_t>(v == 1 ? 0 : v / 7 + 1);
    ASSERT_EQ(r.nAlignCount, expectedCount);
    // Version 1 has no coordinates, and the next line would index with -1.
    if (expectedCount == 0) continue;
    EXPECT_EQ(r.nAlignCoord[r.nAlignCount - 1], SideOf(v) - 7);
    for (int16_t i = 0; i < r.nAlignCount; ++i) EXPECT_EQ(r.nAlignCoord[i] % 2, 0);
    // Starts at 2 because the gap between the first two stored coordinates is the measure for the
    // others. The gap from 6 may differ: version 40 goes 6, 30, 58, so 24 and then 28.
    for (int16_t i = 2; i < r.nAlignCount; ++i) {
      EXPECT_EQ(r.nAlignCoord[i] - r.nAlignCoord[i - 1], r.nAlignCoord[1] - r.nAlignCoord[0]);
    }
  }
}

// Counts the data modules of a symbol from its function-pattern geometry alone.
int32_t CountDataModules(int16_t version) {
  const int16_t n = SideOf(version);
  // Patterns are marked in a grid instead of summing their areas, since they overlap and a shared
  // module must count once. Version 1 has 441 modules, 225 in the corners and 8 more for timing,
  // which leaves 208 = 26 * 8.
  std::vector<std::vector<bool>> function(static_cast<size_t>(n), std::vector<bool>(static_cast<size_t>(n), false));
  // Nothing is clipped here, so each rectangle must lie inside the grid.
  auto mark = [&](int x0, int y0, int w, int h) {
    for (int x = x0; x < x0 + w; ++x)
      for (int y = y0; y < y0 + h; ++y) function[static_cast<size_t>(x)][static_cast<size_t>(y)] = true;
  };
  mark(0, 0, 9, 9);          // finder, separator and format modules
  mark(n - 8, 0, 8, 9);
  mark(0, n - 8, 9, 8);
  mark(6, 0, 1, n);          // timing
  mark(0, 6, n, 1);
  // From version 7 on, two blocks of 18 modules hold the version information.
  if (version >= 7) {
    mark(n - 11, 0, 3, 6);
    mark(0, n - 11, 6, 3);
  }
  const VersionRecord& r = VersionTable[version];
  if (r.nAlignCount > 0) {
    std::vector<int> centres = {6};
    for (int16_t i = 0; i < r.nAlignCount; ++i) centres.push_back(r.nAlignCoord[i]);
    for (int cx : centres) {
      for (int cy : centres) {
        // Centres that fall into one of the three finder corners get no pattern. Version 7 has the
        // centres 6, 22 and 38, so 9 pairs less 3 leave 6 patterns.
        const bool inFinder = (cx < 9 && cy < 9) || (cx > n - 9 && cy < 9) || (cx < 9 && cy > n - 9);
        if (!inFinder) mark(cx - 2, cy - 2, 5, 5);
      }
    }
  }
  int32_t data = 0;
  for (const auto& column : function)
    for (bool f : column) data += f ? 0 : 1;
  return data;
}

TEST(VersionTableTest, TotalCodewordsAndRemainderBitsFillTheDataRegion) {
  for (int16_t v = 1; v <= MaxVersion; ++v) {
    // Modules left over when the free area is no multiple of eight. Version 2 has 359 free
    // modules, which is 44 codewords and 7 bits; versions not listed below come out even.
    int32_t remainder = 0;
    if (v >= 2 && v <= 6) remainder = 7;
    if ((v >= 14 && v <= 20) || (v >= 28 && v <= 34)) remainder = 3;
    if (v >= 21 && v <= 27) remainder = 4;
    EXPECT_EQ(VersionTable[v].nTotalCodewords * 8 + remainder, CountDataModules(v)) << "version " << v;
  }
}

TEST(CharCountBitsTest, WidthsPerModeAndGroup) {
  // The rows are numeric, alphanumeric, byte and kanji. A byte segment of 7 in group 2 thus costs
  // 4 + 16 + 56 = 76 bits, as the segmentation tests expect.
  const int16_t expected[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
  for (int m = 0; m < 4; ++m)
    for (int g = 0; g < 3; ++g) EXPECT_EQ(CharCountBits[m][g], expected[m][g]) << "mode " << m << " group " << g;
}

TEST(VersionGroupTest, GroupBoundaries) {
  // Both sides of each boundary are tried, and version 0, which is no real symbol, must fall into
  // group 0.
  const struct { int16_t version, group; } cases[] = {{0, 0}, {1, 0}, {9, 0}, {10, 1}, {26, 1}, {27, 2}, {40, 2}};
  for (const auto& c : cases) EXPECT_EQ(VersionGroup(c.version), c.group) << "version " << c.version;
  for (int16_t g = 0; g < VersionGroupCount; ++g) {
    EXPECT_EQ(VersionGroup(FirstVersionOfGroup(g)), g);
    EXPECT_EQ(VersionGroup(LastVersionOfGroup(g)), g);
    if (g > 0) {
      // Groups must follow each other without gap or overlap: the first ends at 9, so the second
      // starts at 10.
      EXPECT_EQ(FirstVersionOfGroup(g), LastVersionOfGroup(static_cast<int16_t>(g - 1)) + 1);
    }
  }
  EXPECT_EQ(FirstVersionOfGroup(0), 1);
  EXPECT_EQ(LastVersionOfGroup(2), MaxVersion);
}

TEST(EncoderStateTest, MatrixHoldsVersion38ButNot39) {
  // Version 38 has 169 modules a side and version 39 has 173. The table goes on to version 40, but
  // the matrix does not, so a version from the table is not enough to show that its symbol can be
  // built.
  EXPECT_LE(SideOf(38), MaxBuiltSideModules);
  EXPECT_LT(MaxBuiltSideModules, MatrixSide);
  EXPECT_GT(SideOf(39), MatrixSide);
}

}  // namespace
}  // namespace tarvo
