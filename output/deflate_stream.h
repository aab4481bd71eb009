// A zlib stream (deflate with dynamic Huffman blocks, Adler-32 at the end) of
// data that comes as rows, each row repeated some number of times, as the
// rows of an image of square modules do. A row's repeats are written as
// matches one row back, with no search; only each row's first copy is
// searched for matches within the 32 KiB window. Fixed buffers, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/byte_sink.h"

namespace tarvo {

constexpr uint32_t DeflateWindowBytes = 32768;
constexpr uint32_t DeflateHashSlots = 32768;
constexpr size_t DeflateBlockSymbols = 16384;
constexpr size_t DeflateOutputBytes = 16384;
// The longest row DeflateRepeatedRow takes.
constexpr size_t DeflateMaxRowBytes = 8192;

// One literal (distance 0, the byte in length) or one match.
struct DeflateSymbol {
  uint16_t length;
  uint16_t distance;
};

struct DeflateStream {
  ByteSink sink;
  void* context;
  // The latest uncompressed bytes: window[0] is stream position windowStart.
  uint8_t window[2 * DeflateWindowBytes];
  uint32_t windowStart;
  uint32_t windowFill;
  // Hash chains of 3-byte strings: stream positions plus one, 0 for none.
  uint32_t head[DeflateHashSlots];
  uint32_t previous[DeflateWindowBytes];
  // The symbols of the block being gathered and their frequencies.
  DeflateSymbol symbols[DeflateBlockSymbols];
  size_t symbolCount;
  uint32_t literalFrequency[286];
  uint32_t distanceFrequency[30];
  // Adler-32 of every byte so far.
  uint32_t adlerSum;
  uint32_t adlerWeighted;
  // Bits not yet whole bytes, and whole bytes not yet handed to the sink.
  uint64_t bitBuffer;
  int bitCount;
  uint8_t output[DeflateOutputBytes];
  size_t outputCount;
};

// Starts a stream whose bytes go to sink(context, ...) in pieces of up to
// DeflateOutputBytes; writes the two-byte zlib header.
void StartDeflateStream(DeflateStream& stream, ByteSink sink, void* context);

// Appends count copies (count >= 1) of a row of 1 to DeflateMaxRowBytes bytes.
void DeflateRepeatedRow(DeflateStream& stream, const uint8_t* row, size_t length, uint32_t count);

// Ends the last block and writes the Adler-32; every byte has reached the sink.
void FinishDeflateStream(DeflateStream& stream);

}  // namespace tarvo
