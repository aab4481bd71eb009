// A zlib stream (deflate with dynamic Huffman blocks, Adler-32 at the end) of
// data that comes as rows, each row repeated some number of times, as the
// rows of an image of square modules do. Fixed buffers, no allocation.
//
// How a row is written:
// - The bytes it shares with the row before (one row's length back) at its
//   start and at its end are not searched: they join the runs one row back
//   on either side, so that the repeats of the row before, the row's shared
//   start, its shared end and its own repeats are each one run of matches.
//   A shared start or end too short for a match of its own counts only where
//   it joins such a run.
// - The rest of its first copy is parsed for the fewest expected bits: every
//   byte is reached from the cheapest of its literal and the matches that
//   end at it, each match priced by the cost table (the code lengths of the
//   frequencies gathered so far). A match of the search's niceLength or more
//   is taken whole, and the bytes it covers start no match of their own. A
//   stream whose search looks at no candidates writes that part as literals
//   and keeps no hash chains.
// - Its repeats are matches one row back, with no search.
// - A run one row back is written once the bytes after it are not part of
//   it: runs of 258 bytes, the last shortened so that no tail of one or two
//   bytes is left (a run shorter than a match goes as literals).
//
// What holds between rows:
// - The window holds the stream's latest bytes, window[0] being position
//   windowStart: at least the last DeflateWindowBytes of them, every byte a
//   match can reach. Repeats older than that are skipped, never copied.
// - head[h] is the latest position (plus one; 0 for none) whose hashBytes
//   bytes hash to h, previous[p % DeflateWindowBytes] the one before it in
//   the chain; a chain is followed nearest first and ends at 0, at a
//   position outside the window or at a slot a later position took.
// - Only each row's first copy is entered in the chains, and once its
//   repeats are written its entries name its last copy: each string is found
//   once, at its nearest.
// - At most one run one row back is open (not yet written as matches), and
//   it ends at the latest byte.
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

// How hard the first copies are searched.
struct DeflateSearch {
  uint32_t searchedBytes;  // the first copies' bytes as far as known: sizes the hash table
  uint32_t hashBytes;      // 3 to 8: the bytes a string is looked up by
  int chainLimit;          // candidates looked at for one position; 0: no search, literals only
  uint16_t niceLength;     // a match this long is taken whole
};

// Bits each symbol is expected to cost, which decide between a match and its
// literals: code lengths from the frequencies gathered so far.
struct DeflateCosts {
  uint8_t literal[286];
  uint8_t distance[30];
  uint8_t length[259];  // of each match length, its extra bits included
};

// One literal (distance 0, the byte in length) or one match.
struct DeflateSymbol {
  uint16_t length;
  uint16_t distance;
};

struct DeflateStream {
  ByteSink sink;
  void* context;
  DeflateSearch search;
  // The latest uncompressed bytes: window[0] is stream position windowStart
  // (eight more, so that a hash can read a word at the fill's end).
  uint8_t window[2 * DeflateWindowBytes + 8];
  uint32_t windowStart;
  uint32_t windowFill;
  // The open run: runBytes bytes ending at stream position runEnd, each the
  // same as the byte runDistance back, not yet written as matches.
  uint64_t runBytes;
  uint32_t runEnd;
  uint16_t runDistance;
  // Hash chains: stream positions plus one, 0 for none; the first
  // 2^hashBits slots of head are in use.
  uint32_t head[DeflateHashSlots];
  int hashBits;
  uint32_t previous[DeflateWindowBytes];
  // The symbols of the block being gathered and their frequencies.
  DeflateSymbol symbols[DeflateBlockSymbols];
  size_t symbolCount;
  uint32_t literalFrequency[286];
  uint32_t distanceFrequency[30];
  DeflateCosts cost;
  size_t symbolsAtCostUpdate;
  // The cheapest parse of the searched row: price[i] bits for its first i
  // bytes, whose last symbol is stepLength[i] bytes long (1: a literal) at
  // stepDistance[i].
  uint32_t price[DeflateMaxRowBytes + 1];
  uint16_t stepLength[DeflateMaxRowBytes + 1];
  uint16_t stepDistance[DeflateMaxRowBytes + 1];
  // A row's worth of scratch: the chain entries of a row's last copy while
  // they are worked out, the parse's steps while they are turned round.
  uint32_t scratch[DeflateMaxRowBytes];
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
// DeflateOutputBytes, searched as search says; writes the two-byte zlib
// header. Any searchedBytes works; a small one starts a small stream quickly.
void StartDeflateStream(DeflateStream& stream, ByteSink sink, void* context, DeflateSearch search);

// Appends count copies (count >= 1) of a row of 1 to DeflateMaxRowBytes bytes.
void DeflateRepeatedRow(DeflateStream& stream, const uint8_t* row, size_t length, uint32_t count);

// Ends the last block and writes the Adler-32; every byte has reached the sink.
void FinishDeflateStream(DeflateStream& stream);

}  // namespace tarvo
