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

uint32_t LoadFourBytes(const uint8_t* b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Four cells of a column in one word, the first cell lowest, after masking
// under their condition bytes: a data cell's masked bit becomes its data bit
// XOR the condition; a function cell keeps its bits.
uint32_t MaskFourCells(uint32_t cells, uint32_t conditions) {
  static_assert(FlagFunction == 0x20 && FlagDataDark == 0x02 && FlagMaskedDark == 0x01,
                "the shifts below follow the flag bits");
  const uint32_t isData = ~(cells >> 5);
  return cells ^ ((cells ^ (cells >> 1) ^ conditions) & isData & 0x01010101u);
}

// Four masked cells reduced to their dark bits, in bits 0 to 3.
uint32_t DarkNibble(uint32_t cells) {
  uint32_t dark = (cells | (cells >> 4)) & 0x01010101u;
  // Byte k's bit to bit k: bytes 1 and 3 move down 7, then bytes 2 and 3 down 14.
  dark |= dark >> 7;
  dark |= dark >> 14;
  return dark & 0xF;
}

// Bits 0 to 3 to the low bits of bytes 0 to 3.
uint32_t SpreadNibble(uint32_t nibble) {
  uint32_t bytes = nibble;
  bytes |= bytes << 7;
  bytes |= bytes << 14;
  return bytes & 0x01010101u;
}

// The condition bytes of column x, four rows to a word: byte k of word w is
// 1 where the condition holds at row 4 w + k (modulo the period), else 0.
void ConditionWordsOfColumn(const MaskConditionColumns& mask, int16_t x, uint32_t (&words)[MaskPeriod / 4]) {
  const uint16_t period = mask.residue[x % MaskPeriod];
  for (uint16_t w = 0; w < MaskPeriod / 4; ++w) words[w] = SpreadNibble((period >> (4 * w)) & 0xF);
}

}  // namespace

ModuleLine ExtractMaskedColumn(const QrEncoder& enc, const MaskConditionColumns& mask, int16_t x) {
  const int16_t n = enc.m_nSideModules;
  ModuleLine line = {};
  if (x < 0 || x >= n) return line;
  // The period's condition bytes, four rows to a word, repeated so that the
  // eight words of any 32 rows lie in a row whatever the phase.
  constexpr uint16_t PeriodWords = MaskPeriod / 4;
  uint32_t period[PeriodWords];
  ConditionWordsOfColumn(mask, x, period);
  uint32_t conditions[PeriodWords + 8];
  for (uint16_t w = 0; w < PeriodWords + 8; ++w) conditions[w] = period[w % PeriodWords];
  const uint8_t* column = enc.m_byModuleData[x];
  uint32_t rows[2 * LineWords] = {};
  // Thirty-two rows to a word; past the column's MatrixSide bytes, light
  // cells (the bits from n on are cleared below).
  uint8_t tail[32] = {};
  uint16_t phase = 0;
  for (uint16_t w = 0; 32 * w < n; ++w) {
    const uint16_t y = static_cast<uint16_t>(32 * w);
    const uint8_t* cells = column + y;
    if (y + 32 > MatrixSide) {
      for (uint16_t i = 0; y + i < MatrixSide; ++i) tail[i] = cells[i];
      cells = tail;
    }
    uint32_t bits = 0;
    for (uint16_t k = 0; k < 8; ++k) {
      const uint32_t four = LoadFourBytes(cells + static_cast<ptrdiff_t>(4 * k));
      bits |= DarkNibble(MaskFourCells(four, conditions[phase + k])) << (4 * k);
    }
    rows[w] = bits;
    phase = static_cast<uint16_t>((phase + 8) % PeriodWords);
  }
  for (size_t w = 0; w < LineWords; ++w) line.word[w] = uint64_t{rows[2 * w]} | uint64_t{rows[2 * w + 1]} << 32;
  return line & FirstBits(n);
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
