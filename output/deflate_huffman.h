// The codes of a deflate block: the length and distance codes of a match and
// the Huffman code of an alphabet from its symbols' frequencies.
#pragma once

#include <cstdint>

namespace tarvo {

constexpr int DeflateMaxCodeBits = 15;

// A match length (3 to 258) as its literal/length symbol (257 to 285), the
// symbol's extra bits and the length the extra bits count from.
struct DeflateLengthCode {
  uint16_t symbol;
  uint8_t extraBits;
  uint16_t base;
};
constexpr DeflateLengthCode LengthCodeOf(uint16_t length) {
  if (length == 258) return {285, 0, 258};
  const unsigned v = length - 3u;
  if (v < 8) return {static_cast<uint16_t>(257 + v), 0, length};
  // Four symbols for each power of two from 8: the two bits below the top one pick the symbol.
  const unsigned top = 31u - static_cast<unsigned>(__builtin_clz(v));
  const unsigned pick = (v >> (top - 2)) & 3u;
  return {static_cast<uint16_t>(257 + 4 * (top - 1) + pick), static_cast<uint8_t>(top - 2),
          static_cast<uint16_t>(((4u | pick) << (top - 2)) + 3)};
}

// A match distance (1 to 32768) as its distance symbol (0 to 29), extra bits and base.
struct DeflateDistanceCode {
  uint8_t symbol;
  uint8_t extraBits;
  uint16_t base;
};
constexpr DeflateDistanceCode DistanceCodeOf(uint16_t distance) {
  const unsigned v = distance - 1u;
  if (v < 4) return {static_cast<uint8_t>(v), 0, distance};
  // Two symbols for each power of two from 4: the bit below the top one picks the symbol.
  const unsigned top = 31u - static_cast<unsigned>(__builtin_clz(v));
  const unsigned pick = (v >> (top - 1)) & 1u;
  return {static_cast<uint8_t>(2 * top + pick), static_cast<uint8_t>(top - 1),
          static_cast<uint16_t>(((2u | pick) << (top - 1)) + 1)};
}

// Code lengths of at most maxBits for count symbols (count <= 286): a length
// for every symbol of nonzero frequency, 0 for the rest. When fewer than two
// symbols occur, the first symbols of zero frequency get a length too, so
// that the code is always complete (every decoder takes it).
void BuildCodeLengths(const uint32_t* frequency, int count, int maxBits, uint8_t* lengths);

// The canonical Huffman codes of the lengths, each bit-reversed, as deflate
// sends a code's first bit first; 0 where the length is 0.
void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes);

}  // namespace tarvo
