// The module matrix as bit planes: every row and every column one line of
// bits, for the mask search, the penalty rules and their tests.
#pragma once

#include <cstdint>

#include "qr/encoder_state.h"

namespace tarvo {

constexpr int16_t LineWords = 3;  // 169 modules fit in three 64-bit words
constexpr int16_t LineBits = LineWords * 64;

// One row or column: module t in bit t % 64 of word t / 64.
struct ModuleLine {
  uint64_t word[LineWords];
};

// Line k is column k (bit t its row t) or row k (bit t its column t).
struct ModulePlane {
  ModuleLine line[MatrixSide];
};

inline ModuleLine operator&(const ModuleLine& a, const ModuleLine& b) {
  ModuleLine r;
  for (int16_t i = 0; i < LineWords; ++i) r.word[i] = a.word[i] & b.word[i];
  return r;
}

inline ModuleLine operator|(const ModuleLine& a, const ModuleLine& b) {
  ModuleLine r;
  for (int16_t i = 0; i < LineWords; ++i) r.word[i] = a.word[i] | b.word[i];
  return r;
}

inline ModuleLine operator^(const ModuleLine& a, const ModuleLine& b) {
  ModuleLine r;
  for (int16_t i = 0; i < LineWords; ++i) r.word[i] = a.word[i] ^ b.word[i];
  return r;
}

inline ModuleLine operator~(const ModuleLine& a) {
  ModuleLine r;
  for (int16_t i = 0; i < LineWords; ++i) r.word[i] = ~a.word[i];
  return r;
}

// Bit t of the result is bit t + k of the line; past the line's end it is 0. 0 < k < 64.
inline ModuleLine ShiftDown(const ModuleLine& a, int k) {
  ModuleLine r;
  for (int16_t i = 0; i < LineWords; ++i) {
    const uint64_t carried = i + 1 < LineWords ? a.word[i + 1] << (64 - k) : 0;
    r.word[i] = (a.word[i] >> k) | carried;
  }
  return r;
}

// Bit t of the result is bit t - k of the line; before its start it is 0. 0 < k < 64.
inline ModuleLine ShiftUp(const ModuleLine& a, int k) {
  ModuleLine r;
  for (int16_t i = 0; i < LineWords; ++i) {
    const uint64_t carried = i > 0 ? a.word[i - 1] >> (64 - k) : 0;
    r.word[i] = (a.word[i] << k) | carried;
  }
  return r;
}

// Sums the set bits of the words by the halving method without a
// population-count instruction, which the baseline x86-64 lacks.
inline int32_t CountBits(const ModuleLine& a) {
  uint64_t bytes = 0;  // each byte: the count of its byte in all words, at most 24
  for (int16_t i = 0; i < LineWords; ++i) {
    uint64_t v = a.word[i];
    v -= (v >> 1) & 0x5555555555555555u;
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    bytes += (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  }
  return static_cast<int32_t>((bytes * 0x0101010101010101u) >> 56);
}

inline bool IsEmpty(const ModuleLine& a) {
  uint64_t any = 0;
  for (int16_t i = 0; i < LineWords; ++i) any |= a.word[i];
  return any == 0;
}

// Bits 0 to count - 1 set, 0 <= count <= LineBits.
ModuleLine FirstBits(int16_t count);

// The columns of the N x N corner, a bit set where (cell AND cellBits) is not
// zero; every bit from N on and every line from N on is 0.
void ExtractColumns(const QrEncoder& enc, uint8_t cellBits, ModulePlane& columns);

// Rows from columns (or the other way round) for a side of n: lines 0 to
// n - 1 of from, bits from n on 0, give lines 0 to n - 1 of to, bits from n
// on 0. Lines from the next multiple of 64 above n on are left as they were.
void Transpose(const ModulePlane& from, int16_t n, ModulePlane& to);

}  // namespace tarvo
