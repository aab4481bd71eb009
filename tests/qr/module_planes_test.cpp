// The module matrix as bit planes: reading the columns and turning them into rows.
#include "qr/module_planes_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "qr/masking.h"
#include "qr/masking_internal.h"
#include "qr/matrix_layout.h"
#include "tests/support/random.h"
#include "tests/qr/random_cells.h"

namespace tarvo {
namespace {

using test::NextRandom;

// Bits count from the lowest of word 0, so t = 65 is bit 1 of word 1.
bool BitOf(const ModuleLine& line, int t) { return ((line.word[t / 64] >> (t % 64)) & 1) != 0; }

TEST(ExtractColumnsTest, SetsABitWhereTheCellHasAnyOfTheBits) {
  uint32_t seed = 11;
  // Sides 63, 64 and 65 end just before, at and just after a word boundary.
  for (int16_t side : {int16_t{1}, int16_t{21}, int16_t{63}, int16_t{64}, int16_t{65}, int16_t{150}, int16_t{169}}) {
    SCOPED_TRACE("side " + std::to_string(side));
    auto enc = std::make_unique<QrEncoder>();
    enc->m_nSideModules = side;
    // Cells outside the symbol are filled as well, so a read past the side would show up as stray
    // bits.
    for (int x = 0; x < MatrixSide; ++x) {
      for (int y = 0; y < MatrixSide; ++y) {
        NextRandom(seed);
        enc->m_byModuleData[x][y] = static_cast<uint8_t>(seed >> 24);
      }
    }
    // 0x11 has two bits, and a cell with either one must set the column bit.
    for (uint8_t cellBits : {uint8_t{0x11}, uint8_t{0x20}, uint8_t{0x02}, uint8_t{0x80}}) {
      auto columns = std::make_unique<ModulePlane>();
      ExtractColumns(*enc, cellBits, *columns);
      for (int x = 0; x < MatrixSide; ++x) {
        for (int t = 0; t < 64 * LineWords; ++t) {
          // The side checks come first, so no cell is read for a t past the side; those bits are
          // expected to be clear.
          const bool expected = x < side && t < side && (enc->m_byModuleData[x][t] & cellBits) != 0;
          ASSERT_EQ(BitOf(columns->line[x], t), expected) << "cells " << int{cellBits} << " x " << x << " t " << t;
        }
      }
    }
  }
}

// A column read masked is the column ApplyMask would leave, read plainly,
// whatever masked bits an earlier trial left behind.
TEST(ExtractMaskedColumnTest, ReadsTheColumnApplyMaskWouldLeave) {
  uint32_t seed = 2718;
  for (int16_t side : {int16_t{21}, int16_t{22}, int16_t{63}, int16_t{64}, int16_t{137}, int16_t{168}, int16_t{169}}) {
    for (int16_t pattern = 0; pattern <= 7; ++pattern) {
      SCOPED_TRACE("side " + std::to_string(side) + ", pattern " + std::to_string(pattern));
      auto enc = test::RandomCellMatrix(side, seed);
      const MaskConditionColumns mask = MaskConditionsOf(pattern);
      // ApplyMask changes the matrix it is given, so it works on a copy, and ExtractMaskedColumn
      // reads the original.
      auto masked = std::make_unique<QrEncoder>(*enc);
      ApplyMask(*masked, pattern);
      // Columns -1 and side lie just outside the symbol; both functions have to accept them and
      // agree there too.
      for (int16_t x = -1; x <= side; ++x) {
        const NarrowLine got = ExtractMaskedColumn(*enc, mask, x);
        const ModuleLine expected = ExtractColumn(*masked, DarkMask, x);
        for (int t = 0; t < 32 * NarrowLineWords; ++t) {
          // A NarrowLine is read in 32-bit words and a ModuleLine in 64-bit words, so the two are
          // compared bit by bit.
          ASSERT_EQ(((got.word[t / 32] >> (t % 32)) & 1) != 0, BitOf(expected, t)) << "column " << x << " row " << t;
        }
      }
    }
  }
}

TEST(TransposeTest, RowsHoldTheColumnsBits) {
  uint32_t seed = 99;
  for (int16_t side : {int16_t{1}, int16_t{21}, int16_t{64}, int16_t{65}, int16_t{128}, int16_t{129}, int16_t{169}}) {
    SCOPED_TRACE("side " + std::to_string(side));
    auto columns = std::make_unique<ModulePlane>();
    const ModuleLine inside = FirstBits(side);
    for (int x = 0; x < side; ++x) {
      for (uint64_t& word : columns->line[x].word) {
        NextRandom(seed);
        // The 32-bit state fills the upper half of the word, and its product, which wraps at 32
        // bits, fills the lower half.
        word = (uint64_t{seed} << 32) ^ (seed * 2654435761u);
      }
      // Clears the bits from side upwards, so the input has the form ExtractColumns produces.
      columns->line[x] = columns->line[x] & inside;
    }
    auto rows = std::make_unique<ModulePlane>();
    Transpose(*columns, side, *rows);
    for (int y = 0; y < side; ++y) {
      // Runs over the full line width, so bits left beyond the side in a row fail the test.
      for (int x = 0; x < 64 * LineWords; ++x) {
        ASSERT_EQ(BitOf(rows->line[y], x), x < side && BitOf(columns->line[x], y)) << "row " << y << " bit " << x;
      }
    }
  }
}

TEST(ModuleLineTest, ShiftsCarryAcrossWordsAndBringInZeros) {
  ModuleLine line = {{0x8000000000000001u, 0x1u, 0x8000000000000000u}};
  const ModuleLine down = ShiftDown<1>(line);
  // Bits 0, 63, 64 and 191 set: down by one they are 62, 63 and 190.
  EXPECT_EQ(down.word[0], 0xC000000000000000u);
  EXPECT_EQ(down.word[1], 0x0u);
  EXPECT_EQ(down.word[2], 0x4000000000000000u);
  // Upwards, bit 63 crosses into word 1 and becomes bit 64, bit 64 becomes 65, and bit 191 drops
  // out at the top.
  const ModuleLine up = ShiftUp<1>(line);
  EXPECT_EQ(up.word[0], 0x2u);
  EXPECT_EQ(up.word[1], 0x3u);
  EXPECT_EQ(up.word[2], 0x0u);
  EXPECT_EQ(CountBits(line), 4);
  // 169 bits fill two words and 41 bits of the third; a length of 0 must give an empty line.
  EXPECT_EQ(CountBits(FirstBits(169)), 169);
  EXPECT_EQ(CountBits(FirstBits(0)), 0);
  EXPECT_TRUE(IsEmpty(FirstBits(0)));
  EXPECT_FALSE(IsEmpty(FirstBits(129)));
}

}  // namespace
}  // namespace tarvo
