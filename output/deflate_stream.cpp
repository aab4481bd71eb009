#include "output/deflate_stream.h"

#include <cstring>

#include "output/deflate_huffman.h"

namespace tarvo {
namespace {

constexpr uint32_t AdlerModulus = 65521;
constexpr uint16_t EndOfBlock = 256;
constexpr int LiteralSymbols = 286;
constexpr int DistanceSymbols = 30;
constexpr int LengthCodeSymbols = 19;
constexpr int LengthCodeBits = 7;
constexpr uint16_t MinMatch = 3;
constexpr uint16_t MaxMatch = 258;
// Each match length's code, worked out as the program is built.
struct LengthCodeTable {
  DeflateLengthCode of[MaxMatch + 1];
};
constexpr LengthCodeTable MakeLengthCodeTable() {
  LengthCodeTable table{};
  for (uint16_t length = MinMatch; length <= MaxMatch; ++length) table.of[length] = LengthCodeOf(length);
  return table;
}
constexpr LengthCodeTable LengthCodes = MakeLengthCodeTable();

// The hash table's slots: a power of two between these.
constexpr int MinHashBits = 8;
constexpr int MaxHashBits = 15;
static_assert(DeflateHashSlots == 1u << MaxHashBits, "the table holds the most slots");

// The order in which a dynamic block header lists the code length code's lengths.
constexpr uint8_t LengthCodeOrder[LengthCodeSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

void FlushOutput(DeflateStream& s) {
  if (s.outputCount == 0) return;
  s.sink(s.context, reinterpret_cast<const char*>(s.output), s.outputCount);
  s.outputCount = 0;
}

void PutByte(DeflateStream& s, uint8_t byte) {
  s.output[s.outputCount++] = byte;
  if (s.outputCount == DeflateOutputBytes) FlushOutput(s);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a word's first byte is its lowest");

// Whole bytes of the bit buffer out, four at once while the buffer has room
// for them.
void DrainBits(DeflateStream& s) {
  if (s.outputCount + 4 < DeflateOutputBytes) {
    const uint32_t word = static_cast<uint32_t>(s.bitBuffer);  // the first byte lowest, as the machine stores it
    std::memcpy(s.output + s.outputCount, &word, sizeof word);
    s.outputCount += 4;
    s.bitBuffer >>= 32;
    s.bitCount -= 32;
    return;
  }
  while (s.bitCount >= 8) {
    PutByte(s, static_cast<uint8_t>(s.bitBuffer));
    s.bitBuffer >>= 8;
    s.bitCount -= 8;
  }
}

// Bits go out from the least significant end (up to 32 at a time); the
// buffer holds up to 63.
inline void PutBits(DeflateStream& s, uint32_t value, int count) {
  s.bitBuffer |= static_cast<uint64_t>(value) << s.bitCount;
  s.bitCount += count;
  if (s.bitCount >= 32) DrainBits(s);
}

// Whatever bits are left, padded with zeros to whole bytes.
void AlignToByte(DeflateStream& s) {
  for (; s.bitCount > 0; s.bitCount -= 8) {
    PutByte(s, static_cast<uint8_t>(s.bitBuffer));
    s.bitBuffer >>= 8;
  }
  s.bitCount = 0;
}

// Adler-32 of count copies of a row: one pass over the row (its sums cannot
// overflow 64 bits), then the copies at once from the row's own sums (sum:
// the bytes' sum; weighted: each byte times the bytes from it to the row's
// end). After c copies the byte sum has grown by c * sum and the weighted
// sum by c * weighted + length * (c * adlerSum + sum * c (c - 1) / 2).
void AddToAdler(DeflateStream& s, const uint8_t* row, size_t length, uint32_t count) {
  uint64_t sum = 0;
  uint64_t weighted = 0;
  for (size_t i = 0; i < length; ++i) {
    sum += row[i];
    weighted += sum;
  }
  sum %= AdlerModulus;
  weighted %= AdlerModulus;
  const uint64_t rowLength = length % AdlerModulus;
  const uint64_t copies = count % AdlerModulus;
  const uint64_t pairs = (uint64_t{count} * (count - 1u) / 2) % AdlerModulus;
  const uint64_t grown = (copies * s.adlerSum + sum * pairs) % AdlerModulus;
  s.adlerWeighted = static_cast<uint32_t>((s.adlerWeighted + copies * weighted + rowLength * grown) % AdlerModulus);
  s.adlerSum = static_cast<uint32_t>((s.adlerSum + copies * sum) % AdlerModulus);
}

uint32_t Position(const DeflateStream& s) { return s.windowStart + s.windowFill; }

// Keeps the last window's worth of bytes when the row would not fit (the
// window as the header states it).
void AppendToWindow(DeflateStream& s, const uint8_t* bytes, size_t length) {
  if (s.windowFill + length > size_t{2} * DeflateWindowBytes) {
    const uint32_t drop = s.windowFill - DeflateWindowBytes;
    std::memmove(s.window, s.window + drop, DeflateWindowBytes);
    s.windowStart += drop;
    s.windowFill = DeflateWindowBytes;
  }
  std::memcpy(s.window + s.windowFill, bytes, length);
  s.windowFill += static_cast<uint32_t>(length);
}

const uint8_t* At(const DeflateStream& s, uint32_t position) { return s.window + (position - s.windowStart); }

// The hash of the search's hashBytes bytes at position (the word read may
// reach past the window's fill, never past the array).
uint32_t HashAt(const DeflateStream& s, uint32_t position) {
  uint64_t bytes;
  std::memcpy(&bytes, At(s, position), sizeof bytes);
  bytes &= ~uint64_t{0} >> (64 - 8 * s.search.hashBytes);
  return static_cast<uint32_t>((bytes * 0x9E3779B97F4A7C15u) >> (64 - s.hashBits));
}

// Enters position at the head of its chain (the chains as the header states them).
void Insert(DeflateStream& s, uint32_t position) {
  const uint32_t slot = HashAt(s, position);
  s.previous[position % DeflateWindowBytes] = s.head[slot];
  s.head[slot] = position + 1;
}

// How many of the first limit bytes at a and b agree, eight at a time.
uint16_t CommonLength(const uint8_t* a, const uint8_t* b, uint16_t limit) {
  uint16_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) {
      const uint64_t differ = x ^ y;
      return static_cast<uint16_t>(length + __builtin_ctzll(differ) / 8);
    }
    length = static_cast<uint16_t>(length + 8);
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

// The bits a match's distance is expected to cost, its extra bits included.
uint32_t DistanceCost(const DeflateStream& s, uint16_t distance) {
  const DeflateDistanceCode d = DistanceCodeOf(distance);
  return uint32_t{s.cost.distance[d.symbol]} + d.extraBits;
}

// Offers each match from row byte i (stream position `position`) to the parse
// of the bytes after it, at most limit long: the candidates come nearest
// first, and each length is offered at the nearest distance that reaches it.
// Returns the longest length found. A chain ends as the header says.
uint16_t OfferMatches(DeflateStream& s, uint32_t i, uint32_t position, uint16_t limit) {
  const uint8_t* here = At(s, position);
  uint16_t reached = MinMatch - 1;  // lengths up to this one are offered
  uint32_t candidate = s.head[HashAt(s, position)];
  for (int chain = 0; chain < s.search.chainLimit && candidate != 0; ++chain) {
    const uint32_t from = candidate - 1;
    const uint32_t distance = position - from;
    if (distance > DeflateWindowBytes || from < s.windowStart) break;
    const uint8_t* there = At(s, from);
    const uint16_t length = there[reached] == here[reached] ? CommonLength(there, here, limit) : 0;
    if (length > reached) {
      const uint32_t base = s.price[i] + DistanceCost(s, static_cast<uint16_t>(distance));
      for (uint16_t l = static_cast<uint16_t>(reached + 1); l <= length; ++l) {
        const uint32_t price = base + s.cost.length[l];
        if (price < s.price[i + l]) {
          s.price[i + l] = price;
          s.stepLength[i + l] = l;
          s.stepDistance[i + l] = static_cast<uint16_t>(distance);
        }
      }
      reached = length;
      if (length >= limit) break;
    }
    const uint32_t next = s.previous[from % DeflateWindowBytes];
    if (next >= candidate) break;  // the slot was taken by a later position
    candidate = next;
  }
  return reached;
}

void WriteBlock(DeflateStream& s, int last);

void AddSymbol(DeflateStream& s, DeflateSymbol symbol) {
  s.symbols[s.symbolCount++] = symbol;
  if (s.symbolCount == DeflateBlockSymbols) WriteBlock(s, 0);
}

void EmitLiteral(DeflateStream& s, uint8_t byte) {
  ++s.literalFrequency[byte];
  AddSymbol(s, {byte, 0});
}

void EmitMatch(DeflateStream& s, uint16_t length, uint16_t distance) {
  ++s.literalFrequency[LengthCodes.of[length].symbol];
  ++s.distanceFrequency[DistanceCodeOf(distance).symbol];
  AddSymbol(s, {length, distance});
}

// The open run as matches its distance back; a run too short for a match
// goes as literals (the run as the header states it).
void FlushRun(DeflateStream& s) {
  uint64_t total = s.runBytes;
  uint32_t position = s.runEnd - static_cast<uint32_t>(total);
  const uint16_t distance = s.runDistance;
  s.runBytes = 0;
  while (total >= MinMatch) {
    uint16_t length = total > MaxMatch ? MaxMatch : static_cast<uint16_t>(total);
    // Leave no tail of one or two bytes.
    if (total - length > 0 && total - length < MinMatch) length = static_cast<uint16_t>(total - MinMatch);
    EmitMatch(s, length, distance);
    total -= length;
    position += length;
  }
  for (; total > 0; --total, ++position) EmitLiteral(s, *At(s, position));
}

// Adds bytes ending at stream position end, each the same as the byte
// distance back, to the open run, which ends where they start (the run as
// the header states it) and is written first if it has another distance.
void ExtendRun(DeflateStream& s, uint32_t end, uint64_t bytes, uint16_t distance) {
  if (bytes == 0) return;
  if (s.runBytes > 0 && s.runDistance != distance) FlushRun(s);
  s.runBytes += bytes;
  s.runEnd = end;
  s.runDistance = distance;
}

// How many of a row's first and last bytes (the row at stream position
// start) are the same as those one row (distance) back; none where the
// stream holds less than a row before it. A prefix or a suffix too short
// for a match of its own counts only where it joins a run: the prefix the
// open run (which ends at the row's start), the suffix the row's own
// repeats.
struct RowEnds {
  uint32_t prefix;
  uint32_t suffix;
};

RowEnds SharedWithRowBefore(const DeflateStream& s, uint32_t start, uint32_t n, uint32_t count, uint16_t distance) {
  if (start < distance) return {0, 0};  // the window holds the latest row and more
  const uint8_t* here = At(s, start);
  const uint8_t* before = here - distance;
  uint32_t prefix = CommonLength(before, here, static_cast<uint16_t>(n));
  const bool joinsRun = s.runBytes > 0 && s.runDistance == distance;
  if (prefix < MinMatch && !joinsRun) prefix = 0;
  uint32_t suffix = 0;
  while (prefix + suffix < n && before[n - 1 - suffix] == here[n - 1 - suffix]) ++suffix;
  if (suffix < MinMatch && count < 2) suffix = 0;
  return {prefix, suffix};
}

// The cost table made again from the frequencies once the block has gathered
// CostUpdateSymbols more symbols; a new block keeps the last one's table
// until then. A symbol not seen yet is taken to cost UnseenSymbolBits.
constexpr size_t CostUpdateSymbols = 128;
constexpr uint8_t UnseenSymbolBits = 8;

void CostsFromFrequencies(const uint32_t* frequency, int count, uint8_t* cost) {
  BuildCodeLengths(frequency, count, DeflateMaxCodeBits, cost);
  for (int i = 0; i < count; ++i) {
    if (frequency[i] == 0) cost[i] = UnseenSymbolBits;
  }
}

constexpr void CostsOfLengths(DeflateCosts& cost) {
  for (uint16_t length = MinMatch; length <= MaxMatch; ++length) {
    const DeflateLengthCode code = LengthCodes.of[length];
    cost.length[length] = static_cast<uint8_t>(cost.literal[code.symbol] + code.extraBits);
  }
}

// Before any frequencies, the fixed code's lengths.
constexpr DeflateCosts MakeFixedCodeCosts() {
  DeflateCosts cost{};
  for (int i = 0; i < LiteralSymbols; ++i) cost.literal[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  for (uint8_t& bits : cost.distance) bits = 5;
  CostsOfLengths(cost);
  return cost;
}
constexpr DeflateCosts FixedCodeCosts = MakeFixedCodeCosts();

void UpdateCosts(DeflateStream& s) {
  if (s.symbolCount < s.symbolsAtCostUpdate) s.symbolsAtCostUpdate = 0;  // a block was written
  if (s.symbolCount - s.symbolsAtCostUpdate < CostUpdateSymbols) return;
  CostsFromFrequencies(s.literalFrequency, LiteralSymbols, s.cost.literal);
  CostsFromFrequencies(s.distanceFrequency, DistanceSymbols, s.cost.distance);
  CostsOfLengths(s.cost);
  s.symbolsAtCostUpdate = s.symbolCount;
}

// How many of a row's positions have their hashBytes bytes in the row: the
// positions entered in the chains.
uint32_t HashedPositions(const DeflateStream& s, uint32_t rowLength) {
  return rowLength >= s.search.hashBytes ? rowLength - s.search.hashBytes + 1 : 0;
}

// Enters the row's positions [from, to) in the hash chains, those whose
// hashBytes bytes lie in the row.
void InsertRowPositions(DeflateStream& s, uint32_t rowStart, uint32_t rowLength, uint32_t from, uint32_t to) {
  const uint32_t hashed = HashedPositions(s, rowLength);
  for (uint32_t i = from; i < to && i < hashed; ++i) Insert(s, rowStart + i);
}

// Matches and literals for the row's bytes [begin, end), the row already in
// the window at rowStart: the parse of least expected bits, each byte
// reached from the cheapest of its literal and the matches that end at it,
// then written out from the start. Every position of [begin, end) whose
// hash lies in the row is entered in the chains.
void ParseWithSearch(DeflateStream& s, uint32_t rowStart, uint32_t rowLength, uint32_t begin, uint32_t end) {
  UpdateCosts(s);
  const uint32_t n = end - begin;
  const uint32_t start = rowStart + begin;
  const uint32_t hashed = HashedPositions(s, rowLength);
  const uint8_t* row = At(s, start);
  s.price[0] = 0;
  for (uint32_t i = 1; i <= n; ++i) s.price[i] = UINT32_MAX;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t literal = s.price[i] + s.cost.literal[row[i]];
    if (literal < s.price[i + 1]) {
      s.price[i + 1] = literal;
      s.stepLength[i + 1] = 1;
    }
    const uint32_t rest = n - i;
    if (begin + i >= hashed) continue;
    const uint16_t longest =
        rest < MinMatch ? 0 : OfferMatches(s, i, start + i, static_cast<uint16_t>(rest < MaxMatch ? rest : MaxMatch));
    Insert(s, start + i);
    if (longest < s.search.niceLength) continue;
    // A match this long is taken as it is: the bytes it covers start no
    // match of their own (and are only entered in the hash chains).
    InsertRowPositions(s, rowStart, rowLength, begin + i + 1, begin + i + longest);
    i += longest - 1u;
  }
  // The steps, last first, are turned round in place, then emitted.
  uint32_t steps = 0;
  for (uint32_t i = n; i > 0; i -= s.stepLength[i]) {
    s.scratch[steps++] = i;
  }
  for (uint32_t k = steps; k > 0; --k) {
    const uint32_t i = s.scratch[k - 1];
    if (s.stepLength[i] == 1) {
      EmitLiteral(s, row[i - 1]);
    } else {
      EmitMatch(s, s.stepLength[i], s.stepDistance[i]);
    }
  }
}

// Copies of a row after the first into the window; those older than a
// window's worth are never read, so they only move the window on (the
// window as the header states it).
void AppendRepeats(DeflateStream& s, const uint8_t* row, size_t length, uint32_t copies) {
  const uint32_t kept = static_cast<uint32_t>(DeflateWindowBytes / length + 1);
  if (copies > kept) {
    s.windowStart += s.windowFill + static_cast<uint32_t>((copies - kept) * length);
    s.windowFill = 0;
    copies = kept;
  }
  for (uint32_t c = 0; c < copies; ++c) AppendToWindow(s, row, length);
}

// The hash chains' entries of a row's first copy become those of its last
// copy, the same bytes nearer on: each string is found once, at its nearest
// (the chains as the header states them).
void MoveToLastCopy(DeflateStream& s, uint32_t first, size_t length, uint32_t last) {
  const uint32_t end = first + static_cast<uint32_t>(length);
  const uint32_t shift = last - first;
  const uint32_t entries = HashedPositions(s, static_cast<uint32_t>(length));
  if (shift == 0 || entries == 0) return;
  uint32_t* moved = s.scratch;
  // An entry pointing into the first copy follows it; older ones stay.
  auto follow = [&](uint32_t entry) { return entry > first && entry <= end ? entry + shift : entry; };
  for (uint32_t i = 0; i < entries; ++i) moved[i] = follow(s.previous[(first + i) % DeflateWindowBytes]);
  for (uint32_t i = 0; i < entries; ++i) {
    s.previous[(last + i) % DeflateWindowBytes] = moved[i];
    const uint32_t slot = HashAt(s, last + i);
    s.head[slot] = follow(s.head[slot]);
  }
}

// The code lengths of both alphabets, run-length coded as the block header
// has them: symbol (0 to 18) in the low byte, its extra bits' value above.
// Zeros go in runs of 11 to 138 (18) and 3 to 10 (17); another length once,
// then in repeats of 3 to 6 (16); what is left over, one by one.
int RunLengthCodes(const uint8_t* lengths, int count, uint16_t* codes) {
  int n = 0;
  auto put = [&](int symbol, int extra) { codes[n++] = static_cast<uint16_t>(symbol | (extra << 8)); };
  for (int i = 0; i < count;) {
    const uint8_t value = lengths[i];
    int run = 1;
    while (i + run < count && lengths[i + run] == value) ++run;
    i += run;
    if (value == 0) {
      while (run >= 11) {
        const int piece = run < 138 ? run : 138;
        put(18, piece - 11);
        run -= piece;
      }
      if (run >= 3) {
        put(17, run - 3);
        run = 0;
      }
    } else {
      put(value, 0);
      --run;
      while (run >= 3) {
        const int piece = run < 6 ? run : 6;
        put(16, piece - 3);
        run -= piece;
      }
    }
    for (; run > 0; --run) put(value, 0);
  }
  return n;
}

constexpr int ExtraBitsOfLengthCode(int symbol) { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; }

// The block header: counts, the code length code, both alphabets' lengths.
void WriteBlockHeader(DeflateStream& s, int last, const uint8_t* literalLengths, const uint8_t* distanceLengths) {
  int literalCount = LiteralSymbols;
  while (literalCount > 257 && literalLengths[literalCount - 1] == 0) --literalCount;
  int distanceCount = DistanceSymbols;
  while (distanceCount > 1 && distanceLengths[distanceCount - 1] == 0) --distanceCount;
  uint8_t all[LiteralSymbols + DistanceSymbols];
  std::memcpy(all, literalLengths, static_cast<size_t>(literalCount));
  std::memcpy(all + literalCount, distanceLengths, static_cast<size_t>(distanceCount));
  uint16_t runs[LiteralSymbols + DistanceSymbols];
  const int runCount = RunLengthCodes(all, literalCount + distanceCount, runs);
  uint32_t frequency[LengthCodeSymbols] = {};
  for (int i = 0; i < runCount; ++i) ++frequency[runs[i] & 0xFF];
  uint8_t codeLengths[LengthCodeSymbols];
  uint16_t codes[LengthCodeSymbols];
  BuildCodeLengths(frequency, LengthCodeSymbols, LengthCodeBits, codeLengths);
  BuildCanonicalCodes(codeLengths, LengthCodeSymbols, codes);
  int orderCount = LengthCodeSymbols;
  while (orderCount > 4 && codeLengths[LengthCodeOrder[orderCount - 1]] == 0) --orderCount;
  PutBits(s, static_cast<uint32_t>(last), 1);
  PutBits(s, 2, 2);  // dynamic Huffman codes
  PutBits(s, static_cast<uint32_t>(literalCount - 257), 5);
  PutBits(s, static_cast<uint32_t>(distanceCount - 1), 5);
  PutBits(s, static_cast<uint32_t>(orderCount - 4), 4);
  for (int i = 0; i < orderCount; ++i) PutBits(s, codeLengths[LengthCodeOrder[i]], 3);
  for (int i = 0; i < runCount; ++i) {
    const int symbol = runs[i] & 0xFF;
    PutBits(s, codes[symbol], codeLengths[symbol]);
    PutBits(s, static_cast<uint32_t>(runs[i] >> 8), ExtraBitsOfLengthCode(symbol));
  }
}

// The gathered symbols as one block under codes made for them.
void WriteBlock(DeflateStream& s, int last) {
  ++s.literalFrequency[EndOfBlock];
  uint8_t literalLengths[LiteralSymbols];
  uint8_t distanceLengths[DistanceSymbols];
  uint16_t literalCodes[LiteralSymbols];
  uint16_t distanceCodes[DistanceSymbols];
  BuildCodeLengths(s.literalFrequency, LiteralSymbols, DeflateMaxCodeBits, literalLengths);
  BuildCodeLengths(s.distanceFrequency, DistanceSymbols, DeflateMaxCodeBits, distanceLengths);
  BuildCanonicalCodes(literalLengths, LiteralSymbols, literalCodes);
  BuildCanonicalCodes(distanceLengths, DistanceSymbols, distanceCodes);
  WriteBlockHeader(s, last, literalLengths, distanceLengths);
  for (size_t i = 0; i < s.symbolCount; ++i) {
    const DeflateSymbol symbol = s.symbols[i];
    if (symbol.distance == 0) {
      PutBits(s, literalCodes[symbol.length], literalLengths[symbol.length]);
      continue;
    }
    const DeflateLengthCode length = LengthCodes.of[symbol.length];
    PutBits(s, literalCodes[length.symbol], literalLengths[length.symbol]);
    PutBits(s, symbol.length - length.base, length.extraBits);
    const DeflateDistanceCode distance = DistanceCodeOf(symbol.distance);
    PutBits(s, distanceCodes[distance.symbol], distanceLengths[distance.symbol]);
    PutBits(s, symbol.distance - distance.base, distance.extraBits);
  }
  PutBits(s, literalCodes[EndOfBlock], literalLengths[EndOfBlock]);
  s.symbolCount = 0;
  std::memset(s.literalFrequency, 0, sizeof s.literalFrequency);
  std::memset(s.distanceFrequency, 0, sizeof s.distanceFrequency);
}

}  // namespace

void StartDeflateStream(DeflateStream& stream, ByteSink sink, void* context, DeflateSearch search) {
  stream.sink = sink;
  stream.context = context;
  stream.search = search;
  stream.windowStart = 0;
  stream.windowFill = 0;
  stream.hashBits = MinHashBits;
  while (stream.hashBits < MaxHashBits && (uint32_t{1} << stream.hashBits) < search.searchedBytes) ++stream.hashBits;
  std::memset(stream.head, 0, sizeof stream.head[0] << stream.hashBits);
  stream.runBytes = 0;
  stream.runEnd = 0;
  stream.runDistance = 0;
  stream.symbolCount = 0;
  std::memset(stream.literalFrequency, 0, sizeof stream.literalFrequency);
  std::memset(stream.distanceFrequency, 0, sizeof stream.distanceFrequency);
  stream.cost = FixedCodeCosts;
  stream.symbolsAtCostUpdate = 0;
  stream.adlerSum = 1;
  stream.adlerWeighted = 0;
  stream.bitBuffer = 0;
  stream.bitCount = 0;
  stream.outputCount = 0;
  // Deflate with a 32 KiB window (CMF 0x78), default level, no dictionary; a multiple of 31.
  PutByte(stream, 0x78);
  PutByte(stream, 0x9C);
}

void DeflateRepeatedRow(DeflateStream& stream, const uint8_t* row, size_t length, uint32_t count) {
  AddToAdler(stream, row, length, count);
  const uint32_t n = static_cast<uint32_t>(length);
  const uint16_t distance = static_cast<uint16_t>(length);
  const uint32_t start = Position(stream);
  AppendToWindow(stream, row, length);
  // The bytes the row shares with the row before at its start and at its
  // end join the runs one row back before and after it.
  const RowEnds shared = SharedWithRowBefore(stream, start, n, count, distance);
  ExtendRun(stream, start + shared.prefix, shared.prefix, distance);
  const uint32_t middleEnd = n - shared.suffix;
  // The chains take the row's positions in order (the chains as the header
  // states them).
  const bool searched = stream.search.chainLimit > 0;
  if (searched) InsertRowPositions(stream, start, n, 0, shared.prefix);
  if (shared.prefix < middleEnd) {
    FlushRun(stream);
    if (searched) {
      ParseWithSearch(stream, start, n, shared.prefix, middleEnd);
    } else {
      for (uint32_t i = shared.prefix; i < middleEnd; ++i) EmitLiteral(stream, row[i]);
    }
  }
  if (searched) InsertRowPositions(stream, start, n, middleEnd, n);
  ExtendRun(stream, start + n, shared.suffix, distance);
  if (count < 2) return;
  AppendRepeats(stream, row, length, count - 1);
  ExtendRun(stream, Position(stream), uint64_t{count - 1} * length, distance);
  if (searched) MoveToLastCopy(stream, start, length, Position(stream) - n);
}

void FinishDeflateStream(DeflateStream& stream) {
  FlushRun(stream);
  WriteBlock(stream, 1);
  AlignToByte(stream);
  const uint32_t adler = (stream.adlerWeighted << 16) | stream.adlerSum;
  for (int shift = 24; shift >= 0; shift -= 8) PutByte(stream, static_cast<uint8_t>(adler >> shift));
  FlushOutput(stream);
}

}  // namespace tarvo
