/*
 * Turns a text into the final codeword sequence of a symbol and, up to a size limit, its matrix.
 * SelectVersion leaves the bit stream in enc, the terminator and padding fill it to the version's
 * capacity, and InterleaveBlocks reads it to fill m_byInterleaved. The steps share enc and depend
 * on this order, and m_nEccLevel must be set before the first of them.
 */
#include "qr/encode_symbol.h"

#include <cstring>

#include "qr/bit_stream.h"
#include "qr/masking.h"
#include "qr/reed_solomon.h"
#include "qr/tables.h"

namespace tarvo {

namespace {

constexpr int16_t TerminatorBits = 4;
constexpr uint8_t PadCodewords[2] = {0xEC, 0x11};

int16_t TextLength(const uint8_t* text, int16_t length) {
  if (length > 0) return length;
  const size_t counted = std::strlen(reinterpret_cast<const char*>(text));
  // A NUL-terminated text longer than a 16-bit length fits no symbol anyway.
  return counted > 32767 ? 32767 : static_cast<int16_t>(counted);
}

// Fixed version, or the found one where the rules allow it; 0 when neither holds.
int16_t SettleVersion(int16_t requested, int16_t found, int16_t autoExtend) {
  if (requested == 0) return found;
  if (found <= requested) return requested;
  return autoExtend != 0 ? found : 0;
}

void AppendTerminatorAndPad(QrEncoder& enc, int16_t dataCodewords) {
  // With 126 bits used and 16 data codewords, only 2 of the 4 terminator bits fit.
  int32_t terminator = dataCodewords * 8 - enc.m_nBitCount;
  if (terminator > TerminatorBits) terminator = TerminatorBits;
  if (terminator > 0) enc.m_nBitCount = AppendBits(enc, enc.m_nBitCount, 0, static_cast<int16_t>(terminator));
  int16_t pad = 0;
  // Padding starts at the next whole byte: after 45 bits that is index 6. Bits 45 to 47 are
  // already zero because the stream was cleared before writing. m_nBitCount does not count the pad
  // bytes.
  for (int16_t i = static_cast<int16_t>((enc.m_nBitCount + 7) / 8); i < dataCodewords; ++i) {
    enc.m_byDataStream[i] = PadCodewords[pad];
    pad ^= 1;
  }
}

// Splits the data codewords into the version's blocks, computes each block's
// error correction and interleaves data and error correction column by column.
void InterleaveBlocks(QrEncoder& enc, const VersionRecord& record) {
  const BlockGroup& shortGroup = record.shortBlocks[enc.m_nEccLevel];
  const BlockGroup& longGroup = record.longBlocks[enc.m_nEccLevel];
  const int16_t blocks = static_cast<int16_t>(shortGroup.nBlockCount + longGroup.nBlockCount);
  const int16_t dataCodewords = record.nDataCodewords[enc.m_nEccLevel];
  const int16_t shortData = shortGroup.nBlockDataCodewords;
  // Taken from the short group, this count serves the long blocks too.
  const int16_t ecc = static_cast<int16_t>(shortGroup.nBlockCodewords - shortGroup.nBlockDataCodewords);

  enc.m_nTotalCodewords = record.nTotalCodewords;
  std::memset(enc.m_byInterleaved, 0, static_cast<size_t>(enc.m_nTotalCodewords));
  int32_t streamPosition = 0;
  for (int16_t k = 0; k < blocks; ++k) {
    const bool isLong = k >= shortGroup.nBlockCount;
    const int16_t blockData = isLong ? longGroup.nBlockDataCodewords : shortData;
    const uint8_t* data = enc.m_byDataStream + streamPosition;
    for (int32_t s = 0; s < shortData; ++s) enc.m_byInterleaved[s * blocks + k] = data[s];
    // The one extra data codeword of each long block comes after all the others.
    if (isLong) enc.m_byInterleaved[shortData * blocks + (k - shortGroup.nBlockCount)] = data[shortData];

    // The buffer is reused for each block, so clearing it removes the previous block's bytes
    // behind the data. The error correction is read back from its front.
    std::memset(enc.m_byEccWork, 0, sizeof enc.m_byEccWork);
    std::memcpy(enc.m_byEccWork, data, static_cast<size_t>(blockData));
    ComputeEccCodewords(enc.m_byEccWork, blockData, ecc);
    for (int32_t s = 0; s < ecc; ++s) enc.m_byInterleaved[dataCodewords + s * blocks + k] = enc.m_byEccWork[s];
    streamPosition += blockData;
  }
}

}  // namespace

int16_t SelectVersion(QrEncoder& enc, int16_t requestedVersion, const uint8_t* text, int16_t length) {
  for (int16_t group = VersionGroup(requestedVersion); group < VersionGroupCount; ++group) {
    // The width of the count fields depends on the group, so the stream is rebuilt for each one.
    // On success enc holds the stream of the returned version's group.
    if (!BuildBitStream(enc, text, length, group)) continue;
    // The terminator is not counted: it may be cut short where the capacity ends.
    const int32_t need = (enc.m_nBitCount + 7) / 8;
    // This starts at the group's first version, so the result can be smaller than
    // requestedVersion.
    for (int16_t v = FirstVersionOfGroup(group); v <= LastVersionOfGroup(group); ++v) {
      if (VersionTable[v].nDataCodewords[enc.m_nEccLevel] >= need) return v;
    }
  }
  return 0;
}

int16_t EncodeSymbol(QrEncoder& enc, int16_t level, int16_t version, int16_t autoExtend, int16_t mask,
                     const uint8_t* text, int16_t length) {
  enc.m_nEccLevel = level;
  enc.m_nMaskPattern = mask;
  if (level < 0 || level >= EccLevelCount || version < 0 || version > MaxVersion || mask < -1 || mask > 7) return 0;
  const int16_t n = TextLength(text, length);
  // BuildBitStream needs at least one byte, so an empty text is refused here.
  if (n == 0) return 0;
  const int16_t found = SelectVersion(enc, version, text, n);
  if (found == 0) return 0;
  const int16_t chosen = SettleVersion(version, found, autoExtend);
  if (chosen == 0) return 0;
  enc.m_nSymbolVersion = chosen;

  const VersionRecord& record = VersionTable[chosen];
  AppendTerminatorAndPad(enc, record.nDataCodewords[level]);
  InterleaveBlocks(enc, record);
  enc.m_nSideModules = static_cast<int16_t>(4 * chosen + 17);
  // Version 38 has side 4 * 38 + 17 = 169 and is still built; version 39 has 173 and returns 1
  // with m_byModuleData not updated.
  if (enc.m_nSideModules <= MaxBuiltSideModules) BuildMatrix(enc);
  return 1;
}

}  // namespace tarvo
