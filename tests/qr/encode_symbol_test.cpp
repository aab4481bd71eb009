// Version selection and codeword assembly of EncodeSymbol.
#include "qr/encode_symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qr/encoder_state.h"
#include "qr/reed_solomon.h"
#include "qr/tables.h"
#include "tests/support/random.h"

namespace tarvo {
namespace {

using test::NextRandom;

// Runs EncodeSymbol on texts of known mode and length and checks the state it leaves in the
// encoder: version, side, bit count, data stream, interleaved codewords and module matrix.
// Generators build the texts, and some tests call SelectVersion first, to see the bit stream
// before the terminator and padding are added. Block tests undo the interleaving and compare each
// block with its run of the data stream plus freshly computed error-correction codewords. Each
// fixture owns one encoder, so calls within a test share its state, and a SelectVersion call needs
// m_nEccLevel set beforehand because it takes no level argument.
const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }
// The cast keeps the value as long as a text stays within 32767 bytes; the longest text built here
// is 6480 digits. The result counts bytes, so a kanji text gives two per character.
int16_t Length(const std::string& text) { return static_cast<int16_t>(text.size()); }

// Returns a copy, so a stream saved after SelectVersion stays as it was when EncodeSymbol runs on
// the same encoder and can be compared with the new contents.
std::vector<uint8_t> DataStream(const QrEncoder& enc, int count) {
  return std::vector<uint8_t>(enc.m_byDataStream, enc.m_byDataStream + count);
}
// Takes the half-open range from `from` up to but not including `to`: (16, 26) gives the ten
// codewords at positions 16 to 25.
std::vector<uint8_t> Interleaved(const QrEncoder& enc, int from, int to) {
  return std::vector<uint8_t>(enc.m_byInterleaved + from, enc.m_byInterleaved + to);
}

// Text of one mode: digits, upper-case letters (alphanumeric only), lower-case
// letters (byte only) or Shift_JIS kanji pairs, `count` characters long.
std::string Digits(int count) {
  std::string text;
  // Because 7 and 10 share no factor, the sequence 3, 0, 7, 4, 1, 8, 5, 2, 9, 6 uses each digit
  // once before it repeats.
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + (i * 7 + 3) % 10);
  return text;
}
std::string Letters(int count) {
  std::string text;
  // The step 11 shares no factor with 26, so all the letters occur before the sequence repeats.
  // There is never a digit in the text, so numeric mode cannot shorten a part of it.
  for (int i = 0; i < count; ++i) text += static_cast<char>('A' + (i * 11 + 5) % 26);
  return text;
}
// The seed is a by-value parameter advanced locally, so calls with the same arguments start from
// the same state. Lower-case letters are outside the alphanumeric set of QR codes, which forces
// byte mode.
std::string LowerCase(int count, uint32_t seed = 1) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    NextRandom(seed);
    text += static_cast<char>('a' + (seed >> 16) % 26);
  }
  return text;
}
std::string KanjiPairs(int count) {
  std::string text;
  // Each step appends two bytes, so the string is 2 * count bytes long. The two pairs alternate
  // between the lower and the upper lead-byte range of Shift_JIS kanji.
  for (int i = 0; i < count; ++i) text += i % 2 == 0 ? "\x93\x5F" : "\xE4\xAA";
  return text;
}

// Fills up to dataCodewords with the alternating pad codewords. The alternation starts at 0xEC
// wherever the data ends, at an even or odd index; data already long enough comes back unchanged.
std::vector<uint8_t> WithPad(std::vector<uint8_t> data, int dataCodewords) {
  for (int i = 0; static_cast<int>(data.size()) < dataCodewords; ++i) data.push_back(i % 2 == 0 ? 0xEC : 0x11);
  return data;
}

// GoogleTest builds a new fixture for every test, so no encoder state passes from one test to the
// next.
class EncodeSymbolTest : public ::testing::Test {
 protected:
  std::unique_ptr<QrEncoder> enc_ = std::make_unique<QrEncoder>();
};

TEST_F(EncodeSymbolTest, ShortNumericTextInVersion1) {
  const std::string text = "01234567";
  enc_->m_nEccLevel = EccLevel::M;
  ASSERT_EQ(SelectVersion(*enc_, 0, Bytes(text), Length(text)), 1);
  // 4 mode bits, 10 count bits and 10 + 10 + 7 bits for the digit groups 012, 345 and 67 make 41.
  EXPECT_EQ(enc_->m_nBitCount, 41);

  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::M, 0, 0, -1, Bytes(text), Length(text)), 1);
  EXPECT_EQ(enc_->m_nSymbolVersion, 1);
  // The four terminator bits are counted, 41 + 4 = 45, but the three zero bits that fill up the
  // sixth byte are not.
  EXPECT_EQ(enc_->m_nBitCount, 45);
  EXPECT_EQ(enc_->m_nTotalCodewords, 26);
  EXPECT_EQ(enc_->m_nSideModules, 21);
  const std::vector<uint8_t> data = WithPad({0x10, 0x20, 0x0C, 0x56, 0x61, 0x80}, 16);
  EXPECT_EQ(DataStream(*enc_, 16), data);
  // Version 1 has a single block, so interleaving leaves the 16 data codewords in stream order and
  // the 10 error-correction codewords follow directly.
  EXPECT_EQ(Interleaved(*enc_, 0, 16), data);
  EXPECT_EQ(Interleaved(*enc_, 16, 26),
            (std::vector<uint8_t>{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}));
}

// The text would fit version 1, but a fixed version is a lower bound too: the six data bytes are
// the same as there and padding runs to the 44 data codewords of version 3 at level M.
TEST_F(EncodeSymbolTest, FixedLargerVersionIsKeptAndPadded) {
  const std::string text = "01234567";
  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::M, 3, 0, -1, Bytes(text), Length(text)), 1);
  EXPECT_EQ(enc_->m_nSymbolVersion, 3);
  EXPECT_EQ(enc_->m_nSideModules, 29);
  EXPECT_EQ(DataStream(*enc_, 44), WithPad({0x10, 0x20, 0x0C, 0x56, 0x61, 0x80}, 44));
}

TEST_F(EncodeSymbolTest, FixedVersion10BuildsTheStreamWithWiderCountFields) {
  const std::string text = "01234567";
  enc_->m_nEccLevel = EccLevel::M;
  ASSERT_EQ(SelectVersion(*enc_, 10, Bytes(text), Length(text)), 10);
  // From version 10 on the numeric count field has 12 bits instead of 10, so the stream is 41 + 2
  // = 43 bits long.
  EXPECT_EQ(enc_->m_nBitCount, 43);

  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::M, 10, 0, -1, Bytes(text), Length(text)), 1);
  EXPECT_EQ(enc_->m_nSymbolVersion, 10);
  EXPECT_EQ(enc_->m_nSideModules, 57);
  // The wider count shifts everything after the mode bits, so the bytes differ from those of
  // version 1. 43 bits and the terminator make 47, one zero bit completes the sixth byte, and
  // padding starts at index 6.
  EXPECT_EQ(DataStream(*enc_, 8), (std::vector<uint8_t>{0x10, 0x08, 0x03, 0x15, 0x98, 0x60, 0xEC, 0x11}));
}

// One EncodeSymbol call and its expected outcome: a requested version of 0 asks for an automatic
// choice, and autoExtend lets a fixed version grow when the text does not fit it.
struct VersionChoice {
  const char* name;
  int16_t level;
  int16_t version;
  int16_t autoExtend;
  std::string text;
  int16_t result;
  int16_t chosen;  // when result is 1
};

std::string Repeated(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of VersionChoice. Failures then show the case name instead of a dump of the struct.
void PrintTo(const VersionChoice& c, std::ostream* os) { *os << c.name; }

class VersionChoiceTest : public EncodeSymbolTest, public ::testing::WithParamInterface<VersionChoice> {};

// 120 digits take 4 + 10 + 400 = 414 bits. At level Q version 4 holds 384 and version 5 holds 496,
// so the automatic choice and the extension from version 2 both end at 5, while fixed 5, 7 and 12
// are kept.
TEST_P(VersionChoiceTest, FixedVersionAndAutoExtension) {
  const VersionChoice& c = GetParam();
  EXPECT_EQ(EncodeSymbol(*enc_, c.level, c.version, c.autoExtend, 0, Bytes(c.text), Length(c.text)), c.result);
  // After a failure the version and side are not compared, so `chosen` is just a placeholder 0 in
  // that case.
  if (c.result == 1) {
    EXPECT_EQ(enc_->m_nSymbolVersion, c.chosen);
    EXPECT_EQ(enc_->m_nSideModules, 4 * c.chosen + 17);
  }
}

// 433 digits take 1458 bits with the count fields of versions 1-9, one bit
// more than version 9 holds at level M, and 1460 bits in version 10.
//
// Ten characters "A1234567BC" repeated: with the count fields of versions 1-9
// no pair of neighbours joins (each costs the same apart as joined), 68 bits
// per repeat, so 348 repeats pass 23648 bits; with the wider fields of the
// later groups the whole text joins into one alphanumeric segment of 55 bits
// per repeat, 19157 bits in all, which version 36 holds at level L.
INSTANTIATE_TEST_SUITE_P(Texts, VersionChoiceTest,
                         ::testing::Values(VersionChoice{"Q120Automatic", EccLevel::Q, 0, 0, Digits(120), 1, 5},
                                           VersionChoice{"Q120Fixed2Extended", EccLevel::Q, 2, 1, Digits(120), 1, 5},
                                           VersionChoice{"Q120Fixed2NotExtended", EccLevel::Q, 2, 0, Digits(120), 0, 0},
                                           VersionChoice{"Q120Fixed5", EccLevel::Q, 5, 0, Digits(120), 1, 5},
                                           VersionChoice{"Q120Fixed7", EccLevel::Q, 7, 0, Digits(120), 1, 7},
                                           VersionChoice{"Q120Fixed12", EccLevel::Q, 12, 0, Digits(120), 1, 12},
                                           VersionChoice{"M433AutomaticInVersion10", EccLevel::M, 0, 0, Digits(433), 1, 10},
                                           VersionChoice{"L3480MixedPastTheStreamOfVersions1To9", EccLevel::L, 0, 0,
                                                         Repeated("A1234567BC", 348), 1, 36}),
                         [](const ::testing::TestParamInfo<VersionChoice>& test_info) { return test_info.param.name; });

// The stream of 41 digits leaves one bit of version 1 at level L for the
// terminator, that of 40 digits four; neither leaves room for a pad codeword.
TEST_F(EncodeSymbolTest, TerminatorIsCutShortWhereTheCapacityEnds) {
  struct {
    int digits;
    // 41 digits: 14 header bits + 13 groups of 10 + 7 for the last two digits = 151. 40 digits: 14
    // + 130 + 4 for the last digit = 148. Version 1 at level L holds 19 codewords, 152 bits.
    int streamBits;
  } cases[] = {{41, 151}, {40, 148}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.digits) + " digits");
    const std::string text = Digits(c.digits);
    enc_->m_nEccLevel = EccLevel::L;
    ASSERT_EQ(SelectVersion(*enc_, 0, Bytes(text), Length(text)), 1);
    ASSERT_EQ(enc_->m_nBitCount, c.streamBits);
    // Takes one byte more than the 19 data codewords, so that a pad codeword written past the
    // capacity would show up in the later comparison.
    const std::vector<uint8_t> stream = DataStream(*enc_, 20);

    ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::L, 0, 0, 0, Bytes(text), Length(text)), 1);
    EXPECT_EQ(enc_->m_nSymbolVersion, 1);
    // Both cases end at the capacity: the terminator gets 1 bit after 151 and its full 4 bits
    // after 148.
    EXPECT_EQ(enc_->m_nBitCount, 152);
    EXPECT_EQ(DataStream(*enc_, 20), stream);  // zero bits added, byte 19 untouched
    EXPECT_EQ(Interleaved(*enc_, 0, 19), DataStream(*enc_, 19));
  }
}

// "0123" takes 28 bits; the terminator ends the stream on a byte boundary and
// the pad codewords follow at once.
TEST_F(EncodeSymbolTest, PadFollowsATerminatorEndingOnAByteBoundary) {
  const std::string text = "0123";
  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::M, 0, 0, 0, Bytes(text), Length(text)), 1);
  // 4 + 10 + 10 + 4 = 28 bits, and the terminator brings them to 32, so no zero fill comes between
  // it and the first pad codeword at index 4.
  EXPECT_EQ(enc_->m_nBitCount, 32);
  EXPECT_EQ(DataStream(*enc_, 16), WithPad({0x10, 0x10, 0x0C, 0x30}, 16));
}

// 34 digits at level M fill the 128 bits of version 1 exactly; 21 letters
// take 129 bits and need version 2.
TEST_F(EncodeSymbolTest, StreamOfExactlyTheCapacityStays) {
  const std::string text = Digits(34);
  enc_->m_nEccLevel = EccLevel::M;
  ASSERT_EQ(SelectVersion(*enc_, 0, Bytes(text), Length(text)), 1);
  // 4 + 10 + 11 * 10 + 4 = 128 bits, the 16 data codewords of version 1 at level M, which leaves
  // no room for even one terminator bit.
  ASSERT_EQ(enc_->m_nBitCount, 128);
  // Index 16 lies just behind the capacity; it is included to catch a terminator or pad byte
  // written there.
  const std::vector<uint8_t> stream = DataStream(*enc_, 17);

  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::M, 0, 0, 0, Bytes(text), Length(text)), 1);
  EXPECT_EQ(enc_->m_nSymbolVersion, 1);
  EXPECT_EQ(enc_->m_nBitCount, 128);
  EXPECT_EQ(DataStream(*enc_, 17), stream);
  EXPECT_EQ(Interleaved(*enc_, 0, 16), DataStream(*enc_, 16));
}

TEST_F(EncodeSymbolTest, StreamOfOneBitMoreTakesTheNextVersion) {
  const std::string text = Letters(21);
  enc_->m_nEccLevel = EccLevel::M;
  ASSERT_EQ(SelectVersion(*enc_, 0, Bytes(text), Length(text)), 2);
  // 4 mode bits, 9 count bits, ten letter pairs of 11 bits and a single letter of 6 make 129.
  ASSERT_EQ(enc_->m_nBitCount, 129);

  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::M, 0, 0, 0, Bytes(text), Length(text)), 1);
  EXPECT_EQ(enc_->m_nSymbolVersion, 2);
  // 129 + 4 = 133 bits occupy 17 bytes, so padding fills indexes 17 to 27 of the 28 data
  // codewords. Index 26 is an odd distance from 17 and holds 0x11; index 27 holds 0xEC again.
  EXPECT_EQ(enc_->m_nBitCount, 133);
  EXPECT_EQ(enc_->m_byDataStream[17], 0xEC);
  EXPECT_EQ(enc_->m_byDataStream[26], 0x11);
  EXPECT_EQ(enc_->m_byDataStream[27], 0xEC);
  // The same text with version 1 fixed fails when extension is off and moves to version 2 when it
  // is on.
  EXPECT_EQ(EncodeSymbol(*enc_, EccLevel::M, 1, 0, 0, Bytes(text), Length(text)), 0);
  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::M, 1, 1, 0, Bytes(text), Length(text)), 1);
  EXPECT_EQ(enc_->m_nSymbolVersion, 2);
}

// The blocks of a symbol, as the interleaved sequence is read back: data
// codewords round by round over the blocks that still have one, then the
// error-correction codewords the same way.
std::vector<std::vector<uint8_t>> Deinterleave(const QrEncoder& enc, const std::vector<int>& blockData, int ecc) {
  std::vector<std::vector<uint8_t>> blocks(blockData.size());
  size_t position = 0;
  for (int round = 0;; ++round) {
    bool any = false;
    for (size_t k = 0; k < blocks.size(); ++k) {
      if (round < blockData[k]) {
        blocks[k].push_back(enc.m_byInterleaved[position++]);
        any = true;
      }
    }
    // A round that finds no block with data left has passed the longest block, so position now
    // stands at the first error-correction codeword.
    if (!any) break;
  }
  for (int round = 0; round < ecc; ++round) {
    for (auto& block : blocks) block.push_back(enc.m_byInterleaved[position++]);
  }
  // Shows that the block lengths given account for the whole symbol. It is an EXPECT because the
  // ASSERT macros return without a value and cannot be used in a function that returns one.
  EXPECT_EQ(static_cast<int>(position), enc.m_nTotalCodewords);
  return blocks;
}

// The data codewords of each block are its run of the stream, and its
// error-correction codewords are those of that run.
void ExpectBlocksOfTheStream(const QrEncoder& enc, const std::vector<int>& blockData, int ecc) {
  const auto blocks = Deinterleave(enc, blockData, ecc);
  int stream = 0;
  for (size_t k = 0; k < blocks.size(); ++k) {
    const std::vector<uint8_t> run(enc.m_byDataStream + stream, enc.m_byDataStream + stream + blockData[k]);
    // ComputeEccCodewords works in place: the data goes in at the front of the buffer and the
    // result is read from the same place. That is why `run` is kept apart and the buffer has
    // EccWorkBytes bytes rather than the block length.
    std::vector<uint8_t> work(EccWorkBytes, 0);
    std::copy(run.begin(), run.end(), work.begin());
    ComputeEccCodewords(work.data(), static_cast<int16_t>(blockData[k]), static_cast<int16_t>(ecc));
    std::vector<uint8_t> expected = run;
    expected.insert(expected.end(), work.begin(), work.begin() + ecc);
    EXPECT_EQ(blocks[k], expected) << "block " << k;
    // Blocks take consecutive runs of the stream, so the next run begins where this one ends; the
    // order of blockData therefore matters.
    stream += blockData[k];
  }
}

TEST_F(EncodeSymbolTest, Version5LevelQInterleaving) {
  const std::string text = LowerCase(55);
  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::Q, 5, 0, 0, Bytes(text), Length(text)), 1);
  const uint8_t* in = enc_->m_byInterleaved;
  const uint8_t* stream = enc_->m_byDataStream;
  // Stream offsets at which the four blocks begin: 15 + 15 = 30, and 30 + 16 = 46. Round 0 takes
  // one codeword from each.
  const int firsts[4] = {0, 15, 30, 46};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(in[k], stream[firsts[k]]) << "position " << k;
  // After 15 rounds of four codewords, only the two long blocks have one left: their last ones, at
  // 30 + 15 = 45 and 46 + 15 = 61.
  EXPECT_EQ(in[60], stream[45]);
  EXPECT_EQ(in[61], stream[61]);
  ExpectBlocksOfTheStream(*enc_, {15, 15, 16, 16}, 18);
}

TEST_F(EncodeSymbolTest, Version40LevelHInterleaving) {
  const std::string text = LowerCase(1270);
  std::memset(enc_->m_byModuleData, 0x5A, sizeof enc_->m_byModuleData);
  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::H, 40, 0, -1, Bytes(text), Length(text)), 1);
  EXPECT_EQ(enc_->m_nSymbolVersion, 40);
  EXPECT_EQ(enc_->m_nTotalCodewords, 3706);
  // 20 short blocks of 15 data codewords, then 61 long ones of 16.
  std::vector<int> blockData(20, 15);
  blockData.resize(81, 16);
  for (int m = 0; m < 61; ++m) {
    // The first 15 rounds over all 81 blocks fill positions 0 to 1214. Round 15 skips the short
    // blocks, so position 1215 + m holds the last data codeword of long block m, whose run starts
    // at 20 * 15 + 16 * m.
    EXPECT_EQ(enc_->m_byInterleaved[1215 + m], enc_->m_byDataStream[20 * 15 + 16 * m + 15]) << "long block " << m;
  }
  ExpectBlocksOfTheStream(*enc_, blockData, 30);
}

// Every block shape of the version table: the text fills most of the symbol so
// that no two blocks hold the same data.
TEST_F(EncodeSymbolTest, EveryVersionAndLevelAssemblesItsBlocks) {
  for (int16_t version = 1; version <= 40; ++version) {
    for (int16_t level = 0; level <= 3; ++level) {
      SCOPED_TRACE("version " + std::to_string(version) + " level " + std::to_string(level));
      const VersionRecord& record = VersionTable[version];
      const BlockGroup& shortBlocks = record.shortBlocks[level];
      const BlockGroup& longBlocks = record.longBlocks[level];
      // Three bytes are kept for the byte-mode header and terminator. From version 10 on these
      // take 4 + 16 + 4 = 24 bits and the text fills the symbol exactly; up to version 9 they take
      // 16 bits and one pad codeword follows. The seed differs for every pair of version and
      // level.
      const std::string text = LowerCase(record.nDataCodewords[level] - 3, static_cast<uint32_t>(version * 4 + level));
      ASSERT_EQ(EncodeSymbol(*enc_, level, version, 0, 0, Bytes(text), Length(text)), 1);
      ASSERT_EQ(enc_->m_nSymbolVersion, version);
      std::vector<int> blockData(static_cast<size_t>(shortBlocks.nBlockCount), shortBlocks.nBlockDataCodewords);
      // Short blocks come first in the stream, so the long ones are appended. A long-block count
      // of zero leaves the list as it is.
      blockData.resize(blockData.size() + static_cast<size_t>(longBlocks.nBlockCount), longBlocks.nBlockDataCodewords);
      // Short and long blocks of a QR symbol have equally many error-correction codewords, so the
      // difference taken from the short group serves for both.
      ExpectBlocksOfTheStream(*enc_, blockData, shortBlocks.nBlockCodewords - shortBlocks.nBlockDataCodewords);
    }
  }
}

TEST_F(EncodeSymbolTest, Versions39And40AreAssembledWithoutAMatrix) {
  for (int16_t version : {int16_t{39}, int16_t{40}}) {
    SCOPED_TRACE("version " + std::to_string(version));
    // Modules are 0 or 1, so 0xA5 is a value that matrix building could not leave behind; finding
    // it in every byte afterwards shows that the array was not written.
    std::memset(enc_->m_byModuleData, 0xA5, sizeof enc_->m_byModuleData);
    const std::string text = Digits(100);
    ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::M, version, 0, -1, Bytes(text), Length(text)), 1);
    EXPECT_EQ(enc_->m_nSymbolVersion, version);
    EXPECT_EQ(enc_->m_nSideModules, 4 * version + 17);
    EXPECT_EQ(enc_->m_nTotalCodewords, VersionTable[version].nTotalCodewords);
    const uint8_t* bytes = &enc_->m_byModuleData[0][0];
    for (int i = 0; i < MatrixSide * MatrixSide; ++i) ASSERT_EQ(bytes[i], 0xA5) << "byte " << i;
  }
}

TEST_F(EncodeSymbolTest, Version38GetsItsMatrix) {
  // Filled with a value that is no module, so cells that were not written stand out, inside the
  // symbol as well as in the unused margin.
  std::memset(enc_->m_byModuleData, 0xA5, sizeof enc_->m_byModuleData);
  const std::string text = Digits(100);
  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::M, 38, 0, 3, Bytes(text), Length(text)), 1);
  EXPECT_EQ(enc_->m_nSideModules, 169);
  for (int x = 0; x < MatrixSide; ++x) {
    for (int y = 0; y < MatrixSide; ++y) {
      const uint8_t cell = enc_->m_byModuleData[x][y];
      if (x < 169 && y < 169) {
        ASSERT_LE(cell, 1) << "(" << x << ", " << y << ")";
      } else {
        // The margin beyond 169 modules must be cleared too, across the full MatrixSide, not
        // merely left alone.
        ASSERT_EQ(cell, 0) << "(" << x << ", " << y << ")";
      }
    }
  }
  // The module at column 8, row 4 * 38 + 9 = 161 is dark in every version 38 symbol, whatever the
  // mask.
  EXPECT_EQ(enc_->m_byModuleData[8][169 - 8], 1);
}

// The text is read for the last time before the matrix is built: stored in
// the matrix itself, it gives the symbol it gives stored apart.
TEST_F(EncodeSymbolTest, ATextInTheMatrixItselfGivesTheSameSymbol) {
  const struct {
    int16_t level;
    std::string text;
  } cases[] = {
      {EccLevel::L, Digits(6479)},
      {EccLevel::H, LowerCase(1100) + KanjiPairs(10)},
      {EccLevel::M, Letters(20) + Digits(30) + LowerCase(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.text.size()) + " bytes");
    auto apart = std::make_unique<QrEncoder>();
    ASSERT_EQ(EncodeSymbol(*apart, c.level, 0, 0, -1, Bytes(c.text), Length(c.text)), 1);
    // Above this side no matrix is built, and the text would simply stay in the array, so the
    // comparison below would say nothing about the order of reading and building.
    ASSERT_LE(apart->m_nSideModules, MaxBuiltSideModules);
    auto inside = std::make_unique<QrEncoder>();
    uint8_t* room = &inside->m_byModuleData[0][0];
    // Copied without a terminating NUL; the positive length passed to EncodeSymbol marks the end
    // of the text.
    std::memcpy(room, c.text.data(), c.text.size());
    ASSERT_EQ(EncodeSymbol(*inside, c.level, 0, 0, -1, room, Length(c.text)), 1);
    EXPECT_EQ(inside->m_nSymbolVersion, apart->m_nSymbolVersion);
    EXPECT_EQ(inside->m_nMaskPattern, apart->m_nMaskPattern);
    // Compares the entire array including the margin, so text bytes left outside the symbol would
    // fail it as well.
    EXPECT_EQ(std::memcmp(inside->m_byModuleData, apart->m_byModuleData, sizeof apart->m_byModuleData), 0);
  }
}

// With a length of 0 or less the text is counted up to its NUL, which gives zero here. The values
// set before each call show which fields are written: level and mask change even though the call
// fails, while bit count and version keep 1234 and 9.
TEST_F(EncodeSymbolTest, EmptyTextFailsBeforeAnyVersionSearch) {
  for (int16_t length : {int16_t{0}, int16_t{-1}}) {
    enc_->m_nEccLevel = 3;
    enc_->m_nMaskPattern = 7;
    enc_->m_nBitCount = 1234;
    enc_->m_nSymbolVersion = 9;
    EXPECT_EQ(EncodeSymbol(*enc_, EccLevel::Q, 0, 1, 4, Bytes(""), length), 0) << "length " << length;
    EXPECT_EQ(enc_->m_nEccLevel, EccLevel::Q);
    EXPECT_EQ(enc_->m_nMaskPattern, 4);
    EXPECT_EQ(enc_->m_nBitCount, 1234);
    EXPECT_EQ(enc_->m_nSymbolVersion, 9);
  }
}

TEST_F(EncodeSymbolTest, LevelAndMaskAreSetWhenTheTextDoesNotFit) {
  enc_->m_nEccLevel = 0;
  enc_->m_nMaskPattern = 0;
  const std::string text = Digits(120);
  // Version 1 at level H holds 72 bits, far fewer than the 414 of 120 digits.
  EXPECT_EQ(EncodeSymbol(*enc_, EccLevel::H, 1, 0, 6, Bytes(text), Length(text)), 0);
  EXPECT_EQ(enc_->m_nEccLevel, EccLevel::H);
  EXPECT_EQ(enc_->m_nMaskPattern, 6);
  // Reset so that the -1 expected below can only come from the next call.
  enc_->m_nMaskPattern = 0;
  // 3000 bytes exceed even version 40 at level M, so the automatic search fails too. The temporary
  // string lives until the end of the full expression, long enough for the pointer from Bytes.
  EXPECT_EQ(EncodeSymbol(*enc_, EccLevel::M, 0, 0, -1, Bytes(LowerCase(3000)), 3000), 0);
  EXPECT_EQ(enc_->m_nEccLevel, EccLevel::M);
  EXPECT_EQ(enc_->m_nMaskPattern, -1);
}

TEST_F(EncodeSymbolTest, LengthZeroOrLessCountsUpToTheNul) {
  // The literal is split because \0 followed directly by 4 would be read as one octal escape. The
  // explicit length 9 keeps the constructor from stopping at the embedded NUL.
  const std::string text(
      "0123\0"
      "4567",
      9);
  auto counted = std::make_unique<QrEncoder>();
  ASSERT_EQ(EncodeSymbol(*counted, EccLevel::M, 0, 0, -1, Bytes(text), 4), 1);
  for (int16_t length : {int16_t{0}, int16_t{-5}}) {
    auto enc = std::make_unique<QrEncoder>();
    ASSERT_EQ(EncodeSymbol(*enc, EccLevel::M, 0, 0, -1, Bytes(text), length), 1) << "length " << length;
    EXPECT_EQ(enc->m_nBitCount, counted->m_nBitCount);
    EXPECT_EQ(Interleaved(*enc, 0, 26), Interleaved(*counted, 0, 26)) << "length " << length;
  }
  auto whole = std::make_unique<QrEncoder>();
  // A positive length is taken literally, so the NUL and the digits behind it are encoded and the
  // codewords must differ from those of "0123" alone.
  ASSERT_EQ(EncodeSymbol(*whole, EccLevel::M, 0, 0, -1, Bytes(text), 9), 1);
  EXPECT_NE(Interleaved(*whole, 0, 26), Interleaved(*counted, 0, 26));
}

// The numeric values index the name table in PrintTo for Capacity, so a change of order here has
// to be made there too.
enum class TextMode { Numeric, Alphanumeric, Byte, Kanji };

struct Capacity {
  int16_t level;
  TextMode mode;
  int characters;  // the most that version 38 holds
};

void PrintTo(const Capacity& c, std::ostream* os) {
  const char* modes[] = {"numeric", "alphanumeric", "byte", "kanji"};
  *os << "level " << c.level << " " << modes[static_cast<int>(c.mode)] << " " << c.characters;
}

// `characters` counts symbols of the mode: for kanji the returned string has twice as many bytes.
// The return after the switch only serves values that are none of the enumerators.
std::string TextOf(TextMode mode, int characters) {
  switch (mode) {
    case TextMode::Numeric:
      return Digits(characters);
    case TextMode::Alphanumeric:
      return Letters(characters);
    case TextMode::Byte:
      return LowerCase(characters);
    case TextMode::Kanji:
      return KanjiPairs(characters);
  }
  return std::string();
}

class Version38CapacityTest : public EncodeSymbolTest, public ::testing::WithParamInterface<Capacity> {};

TEST_P(Version38CapacityTest, TheLimitFits) {
  const Capacity& c = GetParam();
  const std::string text = TextOf(c.mode, c.characters);
  ASSERT_EQ(EncodeSymbol(*enc_, c.level, 0, 0, -1, Bytes(text), Length(text)), 1);
  // Version 0 searches upward from the smallest, so getting 38 also shows that version 37 is too
  // small for this text.
  EXPECT_EQ(enc_->m_nSymbolVersion, 38);
  EXPECT_EQ(enc_->m_nSideModules, 169);
  EXPECT_EQ(EncodeSymbol(*enc_, c.level, 38, 0, 0, Bytes(text), Length(text)), 1);
}

// Together with TheLimitFits this pins the limit from both sides: one more character is refused by
// fixed version 38, and the automatic choice goes to version 39, with 4 * 39 + 17 = 173 modules a
// side.
TEST_P(Version38CapacityTest, OneCharacterMoreDoesNot) {
  const Capacity& c = GetParam();
  const std::string text = TextOf(c.mode, c.characters + 1);
  EXPECT_EQ(EncodeSymbol(*enc_, c.level, 38, 0, 0, Bytes(text), Length(text)), 0);
  ASSERT_EQ(EncodeSymbol(*enc_, c.level, 0, 0, 0, Bytes(text), Length(text)), 1);
  EXPECT_EQ(enc_->m_nSymbolVersion, 39);
  EXPECT_EQ(enc_->m_nSideModules, 173);
}

// One case for each pair of level and mode. At level L version 38 holds 21616 bits: 6479 digits
// take 4 + 14 + 2159 * 10 + 7 = 21615, and one more digit makes 21618. 3927 letters take 4 + 13 +
// 1963 * 11 + 6 = 21616, the exact capacity.
INSTANTIATE_TEST_SUITE_P(
    Levels, Version38CapacityTest,
    ::testing::Values(Capacity{EccLevel::L, TextMode::Numeric, 6479},
                      Capacity{EccLevel::L, TextMode::Alphanumeric, 3927}, Capacity{EccLevel::L, TextMode::Byte, 2699},
                      Capacity{EccLevel::L, TextMode::Kanji, 1661}, Capacity{EccLevel::M, TextMode::Numeric, 5039},
                      Capacity{EccLevel::M, TextMode::Alphanumeric, 3054}, Capacity{EccLevel::M, TextMode::Byte, 2099},
                      Capacity{EccLevel::M, TextMode::Kanji, 1292}, Capacity{EccLevel::Q, TextMode::Numeric, 3599},
                      Capacity{EccLevel::Q, TextMode::Alphanumeric, 2181}, Capacity{EccLevel::Q, TextMode::Byte, 1499},
                      Capacity{EccLevel::Q, TextMode::Kanji, 923}, Capacity{EccLevel::H, TextMode::Numeric, 2735},
                      Capacity{EccLevel::H, TextMode::Alphanumeric, 1658}, Capacity{EccLevel::H, TextMode::Byte, 1139},
                      Capacity{EccLevel::H, TextMode::Kanji, 701}));

}  // namespace
}  // namespace tarvo
