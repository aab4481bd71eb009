// The module matrix as bit planes: every row and every column one line of
// bits, for the mask search, the penalty rules and their tests.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

constexpr int16_t LineWords = 3;  // 169 modules fit in three 64-bit words

// One row or column, or its first Words words: module t in bit t % 64 of
// word t / 64.
template <int Words>
struct BitLine {
  uint64_t word[static_cast<unsigned>(Words)];
};

using ModuleLine = BitLine<LineWords>;

// A column in 32-bit words, for the sweep over the columns: a machine of
// 32-bit registers takes a side of up to 32 modules in one word.
constexpr int16_t NarrowLineWords = 6;  // 169 modules fit in six 32-bit words
struct NarrowLine {
  uint32_t word[NarrowLineWords];
};

// Line k is column k (bit t its row t) or row k (bit t its column t).
struct ModulePlane {
  ModuleLine line[MatrixSide];
};

// Words needed for a line of n modules, 1 to LineWords.
inline int16_t WordsOfSide(int16_t n) { return static_cast<int16_t>((n + 63) / 64); }

// Words of a NarrowLine needed for n modules, 1 to NarrowLineWords.
inline int16_t NarrowWordsOfSide(int16_t n) { return static_cast<int16_t>((n + 31) / 32); }

// The first Words words of a line; a side that fits them needs no more.
template <int Words>
BitLine<Words> LeadingWords(const ModuleLine& line) {
  BitLine<Words> r;
  for (int i = 0; i < Words; ++i) r.word[i] = line.word[i];
  return r;
}

template <int Words>
BitLine<Words> operator&(const BitLine<Words>& a, const BitLine<Words>& b) {
  BitLine<Words> r;
  for (int i = 0; i < Words; ++i) r.word[i] = a.word[i] & b.word[i];
  return r;
}

template <int Words>
BitLine<Words> operator|(const BitLine<Words>& a, const BitLine<Words>& b) {
  BitLine<Words> r;
  for (int i = 0; i < Words; ++i) r.word[i] = a.word[i] | b.word[i];
  return r;
}

template <int Words>
BitLine<Words> operator^(const BitLine<Words>& a, const BitLine<Words>& b) {
  BitLine<Words> r;
  for (int i = 0; i < Words; ++i) r.word[i] = a.word[i] ^ b.word[i];
  return r;
}

template <int Words>
BitLine<Words> operator~(const BitLine<Words>& a) {
  BitLine<Words> r;
  for (int i = 0; i < Words; ++i) r.word[i] = ~a.word[i];
  return r;
}

// Bit t of the result is bit t + K of the line; past the line's end it is 0.
// The distance is a constant: a 64-bit shift by a variable costs a 32-bit
// machine several times as much.
template <int K, int Words>
BitLine<Words> ShiftDown(const BitLine<Words>& a) {
  static_assert(0 < K && K < 64, "a shift within one word's width");
  BitLine<Words> r;
  for (int i = 0; i < Words; ++i) {
    const uint64_t carried = i + 1 < Words ? a.word[i + 1] << (64 - K) : 0;
    r.word[i] = (a.word[i] >> K) | carried;
  }
  return r;
}

// Bit t of the result is bit t - K of the line; before its start it is 0.
template <int K, int Words>
BitLine<Words> ShiftUp(const BitLine<Words>& a) {
  static_assert(0 < K && K < 64, "a shift within one word's width");
  BitLine<Words> r;
  for (int i = 0; i < Words; ++i) {
    const uint64_t carried = i > 0 ? a.word[i - 1] >> (64 - K) : 0;
    r.word[i] = (a.word[i] << K) | carried;
  }
  return r;
}

// The set bits of each byte of the word (64 or 32 bits), counted by the
// halving method: the baseline x86-64 has no population-count instruction.
template <typename Word>
[[gnu::always_inline]] inline Word WordByteCounts(Word v) {
  v -= (v >> 1) & static_cast<Word>(0x5555555555555555u);
  v = (v & static_cast<Word>(0x3333333333333333u)) + ((v >> 2) & static_cast<Word>(0x3333333333333333u));
  return (v + (v >> 4)) & static_cast<Word>(0x0F0F0F0F0F0F0F0Fu);
}

// Set bits, counted a byte at a time.
template <int Words>
uint64_t ByteCounts(const BitLine<Words>& a) {
  uint64_t bytes = 0;  // each byte at most 8 * Words
  for (int i = 0; i < Words; ++i) bytes += WordByteCounts(a.word[i]);
  return bytes;
}

// The sum of the bytes, when it is below 256: no partial sum carries.
inline int32_t SumOfByteCounts(uint64_t bytes) {
  return static_cast<int32_t>((bytes * 0x0101010101010101u) >> 56);
}
inline int32_t SumOfByteCounts(uint32_t bytes) { return static_cast<int32_t>((bytes * 0x01010101u) >> 24); }

template <int Words>
int32_t CountBits(const BitLine<Words>& a) {
  return SumOfByteCounts(ByteCounts(a));
}

template <int Words>
bool IsEmpty(const BitLine<Words>& a) {
  uint64_t any = 0;
  for (int i = 0; i < Words; ++i) any |= a.word[i];
  return any == 0;
}

// Bits 0 to count - 1 set, 0 <= count <= 64 * Words.
template <int Words = LineWords>
BitLine<Words> FirstBits(int16_t count) {
  BitLine<Words> line;
  // cppcheck-suppress syntaxError ; cppcheck 2.10 fails to expand this loop when it is reached from the
  // penalty templates (mask_penalty.cpp is then left to clang-tidy); both compilers take it.
  for (int i = 0; i < Words; ++i) {
    const int32_t inWord = count - 64 * i;
    line.word[i] = inWord >= 64 ? ~uint64_t{0} : (inWord <= 0 ? 0 : (uint64_t{1} << inWord) - 1);
  }
  return line;
}

// Bits 0 to count - 1 set, 0 <= count <= 32 * NarrowLineWords.
inline NarrowLine FirstNarrowBits(int16_t count) {
  NarrowLine line;
  for (int i = 0; i < NarrowLineWords; ++i) {
    const int32_t inWord = count - 32 * i;
    line.word[i] = inWord >= 32 ? ~uint32_t{0} : (inWord <= 0 ? 0 : (uint32_t{1} << inWord) - 1);
  }
  return line;
}

// Column x of the N x N corner as one line: bit t set where (cell AND
// cellBits) is not zero; every bit from N on is 0, and so is the whole line
// of an index outside the corner.
ModuleLine ExtractColumn(const QrEncoder& enc, uint8_t cellBits, int16_t x);

// Every mask condition repeats after 12 rows and 12 columns.
constexpr int16_t MaskPeriod = 12;

// Where a mask inverts the data bit, down the rows of a column whose index has
// residue j modulo MaskPeriod: bit i of residue[j] is set where the condition
// holds at row i.
struct MaskConditionColumns {
  uint16_t residue[MaskPeriod];
};

// Column x as ExtractColumn(enc, DarkMask, x) would read it after ApplyMask
// with these conditions, in 32-bit words; the matrix itself is only read.
// Its cells hold no flags but those of the layout and of the mask.
NarrowLine ExtractMaskedColumn(const QrEncoder& enc, const MaskConditionColumns& mask, int16_t x);

// The columns of the N x N corner, a bit set where (cell AND cellBits) is not
// zero; every bit from N on and every line from N on is 0.
void ExtractColumns(const QrEncoder& enc, uint8_t cellBits, ModulePlane& columns);

// Rows from columns (or the other way round) for a side of n: lines 0 to
// n - 1 of from, bits from n on 0, give lines 0 to n - 1 of to, bits from n
// on 0. Lines from the next multiple of 64 above n on are left as they were.
void Transpose(const ModulePlane& from, int16_t n, ModulePlane& to);

}  // namespace tarvo
