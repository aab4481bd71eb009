// Constant tables of the QR Code Model 2 symbol versions and their count fields.
#pragma once

#include <cstdint>

namespace tarvo {

// Data mode of a segment; the value is also the index into CharCountBits.
enum EncodeMode : uint8_t { Numeric = 0, Alphanumeric = 1, Byte = 2, Kanji = 3 };

// Error-correction level as stored and passed (16-bit); every per-level table
// field is indexed by it, L first.
struct EccLevel {
  enum : int16_t { L = 0, M = 1, Q = 2, H = 3 };
};

constexpr int16_t EccLevelCount = 4;
constexpr int16_t MaxVersion = 40;
constexpr int16_t VersionGroupCount = 3;

struct BlockGroup {
  int16_t nBlockCount;
  int16_t nBlockCodewords;      // data and error correction together
  int16_t nBlockDataCodewords;
};

struct VersionRecord {
  int16_t nVersion;
  int16_t nTotalCodewords;
  int16_t nDataCodewords[EccLevelCount];
  int16_t nAlignCount;           // stored centre coordinates; the first, 6, is implied
  int16_t nAlignCoord[6];
  BlockGroup shortBlocks[EccLevelCount];
  BlockGroup longBlocks[EccLevelCount];  // all zero where the level has none
};

// Row v describes version v; row 0 is all zero.
extern const VersionRecord VersionTable[MaxVersion + 1];

// Width of the character-count field, [EncodeMode][version group].
extern const int16_t CharCountBits[4][VersionGroupCount];

// Versions 1-9 are group 0, 10-26 group 1, 27-40 group 2; 0 (automatic) is group 0.
int16_t VersionGroup(int16_t version);
int16_t FirstVersionOfGroup(int16_t group);
int16_t LastVersionOfGroup(int16_t group);

}  // namespace tarvo
