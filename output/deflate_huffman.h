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
DeflateLengthCode LengthCodeOf(uint16_t length);

// A match distance (1 to 32768) as its distance symbol (0 to 29), extra bits and base.
struct DeflateDistanceCode {
  uint8_t symbol;
  uint8_t extraBits;
  uint16_t base;
};
DeflateDistanceCode DistanceCodeOf(uint16_t distance);

// Code lengths of at most maxBits for count symbols (count <= 286): a length
// for every symbol of nonzero frequency, 0 for the rest. When fewer than two
// symbols occur, the first symbols of zero frequency get a length too, so
// that the code is always complete (every decoder takes it).
void BuildCodeLengths(const uint32_t* frequency, int count, int maxBits, uint8_t* lengths);

// The canonical Huffman codes of the lengths, each bit-reversed, as deflate
// sends a code's first bit first; 0 where the length is 0.
void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes);

}  // namespace tarvo
