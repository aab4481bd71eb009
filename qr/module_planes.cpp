#include "qr/module_planes_internal.h"

#include <cstddef>

#include "qr/matrix_layout.h"

namespace tarvo {
namespace {

constexpr uint64_t LowBitOfEachByte = 0x0101010101010101u;
constexpr uint64_t HighBitOfEachByte = 0x8080808080808080u;
// Multiplying the low bits of eight bytes by this gathers byte k's bit into
// bit 56 + k without carries.
constexpr uint64_t GatherLowBits = 0x0102040810204080u;

// count bytes (at most 8) as one number, the first byte lowest.
uint64_t LoadBytes(const uint8_t* bytes, int16_t count) {
  uint64_t value = 0;
  for (int16_t i = static_cast<int16_t>(count - 1); i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

uint64_t LoadEightBytes(const uint8_t* b) {
  return uint64_t{b[0]} | uint64_t{b[1]} << 8 | uint64_t{b[2]} << 16 | uint64_t{b[3]} << 24 |
         uint64_t{b[4]} << 32 | uint64_t{b[5]} << 40 | uint64_t{b[6]} << 48 | uint64_t{b[7]} << 56;
}

// Bit k is set where (byte k AND cellBits) is not zero.
uint64_t PackCellBits(uint64_t eightCells, uint8_t cellBits) {
  uint64_t lowBits = 0;
  if ((cellBits & (cellBits - 1)) == 0) {
    // One flag: its bit moved to the bottom of each byte.
    lowBits = (eightCells >> __builtin_ctz(cellBits)) & LowBitOfEachByte;
  } else {
    // The top bit of each byte tells whether any other bit of it is set.
    const uint64_t selected = eightCells & (cellBits * LowBitOfEachByte);
    lowBits = ((((selected & ~HighBitOfEachByte) + ~HighBitOfEachByte) | selected) & HighBitOfEachByte) >> 7;
  }
  return (lowBits * GatherLowBits) >> 56;
}

// One step of the transposition: in every square of 2 J words by 2 J bits,
// the upper J bits of the first J words trade places with the lower J bits
// of the next J words. lowBits holds the lower J bits of every 2 J.
template <int J>
void SwapQuarters(uint64_t (&block)[64], uint64_t lowBits) {
  for (int k = 0; k < 64; k += 2 * J) {
    for (int m = k; m < k + J; ++m) {
      const uint64_t swapped = ((block[m] >> J) ^ block[m + J]) & lowBits;
      block[m] ^= swapped << J;
      block[m + J] ^= swapped;
    }
  }
}

// In place: bit k of word m becomes bit m of word k.
void Transpose64(uint64_t (&block)[64]) {
  SwapQuarters<32>(block, 0x00000000FFFFFFFFu);
  SwapQuarters<16>(block, 0x0000FFFF0000FFFFu);
  SwapQuarters<8>(block, 0x00FF00FF00FF00FFu);
  SwapQuarters<4>(block, 0x0F0F0F0F0F0F0F0Fu);
  SwapQuarters<2>(block, 0x3333333333333333u);
  SwapQuarters<1>(block, 0x5555555555555555u);
}

[[gnu::always_inline]] inline uint32_t LoadFourBytes(const uint8_t* b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Bits 0 to 3 to the low bits of bytes 0 to 3.
uint32_t SpreadNibble(uint32_t nibble) {
  uint32_t bytes = nibble;
  bytes |= bytes << 7;
  bytes |= bytes << 14;
  return bytes & 0x01010101u;
}

// The conditions of eight rows, bit k for row k, laid out as
// MaskedDarkOfEight reads them: row k < 4 in bit 0 of byte k, row k + 4 in
// bit 2 of byte k.
uint32_t ConditionsOfEight(uint32_t rows) {
  return SpreadNibble(rows & 0xF) | SpreadNibble(rows >> 4) << 2;
}

// Eight cells of a column as ApplyMask with these conditions would leave
// them, reduced to their dark bits: cell k in bit k.
[[gnu::always_inline]] inline uint32_t MaskedDarkOfEight(const uint8_t* cells, uint32_t conditions) {
  static_assert(FlagFunction == 0x20 && FlagFunctionDark == 0x10 && FlagDataDark == 0x02,
                "the shifts below follow the flag bits");
  // Cells 4 to 7 two bits above cells 0 to 3: a byte holds the flags of two
  // cells apart, cell k's function, function-dark and data bits at 5, 4 and
  // 1, cell k + 4's at 7, 6 and 3.
  const uint32_t both = LoadFourBytes(cells) | LoadFourBytes(cells + 4) << 2;
  // A function cell is dark where it is; a data cell where its data bit
  // differs from the condition.
  const uint32_t dark = ((both >> 4) | ((both >> 1) ^ (conditions & ~(both >> 5)))) & 0x05050505u;
  // Cell k at bit 8k and cell k + 4 at bit 8k + 4: the product moves bit
  // 8k + 4h to bit 24 + 4h + k, and no two of its terms meet in bits 24 to 31.
  const uint32_t spaced = (dark & 0x01010101u) | (dark & 0x04040404u) << 2;
  return (spaced * 0x01020408u) >> 24;
}

// The conditions of column x for rows 8g to 8g + 7, g from 0: the eight rows
// start 0, 8 or 4 rows into the period.
void ConditionsOfColumn(const MaskConditionColumns& mask, int16_t x, uint32_t (&byPhase)[3]) {
  const uint32_t period = mask.residue[x % MaskPeriod];
  for (int16_t phase = 0; phase < 3; ++phase) {
    const int16_t start = static_cast<int16_t>(8 * phase % MaskPeriod);
    byPhase[phase] = ConditionsOfEight(((period >> start) | (period << (MaskPeriod - start))) & 0xFF);
  }
}

}  // namespace

NarrowLine ExtractMaskedColumn(const QrEncoder& enc, const MaskConditionColumns& mask, int16_t x) {
  const int16_t n = enc.m_nSideModules;
  NarrowLine line = {};
  if (x < 0 || x >= n) return line;
  uint32_t conditions[3];
  ConditionsOfColumn(mask, x, conditions);
  const uint8_t* column = enc.m_byModuleData[x];
  // Eight rows to a byte, as far as the eight lie in the column's MatrixSide
  // bytes; past them, light cells.
  uint8_t packed[4 * NarrowLineWords] = {};
  const uint16_t groups = static_cast<uint16_t>((n + 7) / 8);
  const uint16_t whole = groups < MatrixSide / 8 ? groups : static_cast<uint16_t>(MatrixSide / 8);
  const uint8_t* cells = column;
  uint16_t phase = 0;
  for (uint16_t g = 0; g < whole; ++g, cells += 8) {
    packed[g] = static_cast<uint8_t>(MaskedDarkOfEight(cells, conditions[phase]));
    phase = static_cast<uint16_t>(phase == 2 ? 0 : phase + 1);
  }
  if (whole < groups) {
    uint8_t tail[8] = {};
    for (uint16_t i = 0; cells + i < column + MatrixSide; ++i) tail[i] = cells[i];
    packed[whole] = static_cast<uint8_t>(MaskedDarkOfEight(tail, conditions[phase]));
  }
  // The bits from n on cleared.
  const NarrowLine inside = FirstNarrowBits(n);
  const uint8_t* four = packed;
  for (uint16_t w = 0; w < NarrowLineWords; ++w, four += 4) line.word[w] = LoadFourBytes(four) & inside.word[w];
  return line;
}

ModuleLine ExtractColumn(const QrEncoder& enc, uint8_t cellBits, int16_t x) {
  const int16_t n = enc.m_nSideModules;
  ModuleLine line = {};
  if (x < 0 || x >= n) return line;
  // Eight-byte pieces that cover the side, as far as they stay inside a
  // column's MatrixSide bytes; the bits they bring from n on are cleared.
  const int16_t covering = static_cast<int16_t>((n + 7) / 8);
  const int16_t whole = covering * 8 <= MatrixSide ? covering : static_cast<int16_t>(MatrixSide / 8);
  const uint8_t* column = enc.m_byModuleData[x];
  for (int16_t p = 0; p < whole; ++p) {
    line.word[p / 8] |= PackCellBits(LoadEightBytes(column + static_cast<ptrdiff_t>(8 * p)), cellBits) << (8 * (p % 8));
  }
  if (whole < covering) {
    const int16_t y = static_cast<int16_t>(8 * whole);
    line.word[y / 64] |= PackCellBits(LoadBytes(column + y, static_cast<int16_t>(n - y)), cellBits) << (y % 64);
  }
  return line & FirstBits(n);
}

void ExtractColumns(const QrEncoder& enc, uint8_t cellBits, ModulePlane& columns) {
  for (int16_t x = 0; x < MatrixSide; ++x) columns.line[x] = ExtractColumn(enc, cellBits, x);
}

void Transpose(const ModulePlane& from, int16_t n, ModulePlane& to) {
  // Only the words that hold modules of the side are moved.
  const int16_t words = static_cast<int16_t>((n + 63) / 64);
  for (int16_t i = 0; i < words; ++i) {
    for (int16_t j = 0; j < words; ++j) {
      // Block (i, j): bits 64 j on of lines 64 i on.
      uint64_t block[64];
      for (int16_t k = 0; k < 64; ++k) {
        const int16_t line = static_cast<int16_t>(64 * i + k);
        block[k] = line < n ? from.line[line].word[j] : 0;
      }
      Transpose64(block);
      for (int16_t k = 0; k < 64; ++k) {
        const int16_t line = static_cast<int16_t>(64 * j + k);
        if (line < MatrixSide) to.line[line].word[i] = block[k];
      }
    }
  }
  for (int16_t k = 0; k < MatrixSide && k < 64 * words; ++k) {
    for (int16_t i = words; i < LineWords; ++i) to.line[k].word[i] = 0;
  }
}

}  // namespace tarvo
