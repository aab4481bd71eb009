#include "qr/segmentation.h"
#include "qr/segmentation_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qr/bit_stream.h"
#include "qr/encode_symbol.h"
#include "qr/tables.h"
#include "source_bytes.h"

namespace tarvo {
namespace {

using Segments = std::vector<std::pair<uint8_t, int16_t>>;  // (mode, length in bytes)

Segments SegmentTable(const QrEncoder& enc) {
  Segments segments;
  for (int16_t i = 0; i < enc.m_nSegmentCount; ++i) segments.emplace_back(enc.m_bySegmentMode[i], enc.m_nSegmentLength[i]);
  return segments;
}

class SegmentationTest : public testing::Test {
 protected:
  std::unique_ptr<QrEncoder> enc_ = std::make_unique<QrEncoder>();
};

TEST_F(SegmentationTest, ByteClasses) {
  const std::string alphanumericSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  for (int c = 0; c < 256; ++c) {
    const uint8_t b = static_cast<uint8_t>(c);
    const size_t index = c == 0 ? std::string::npos : alphanumericSet.find(static_cast<char>(c));
    EXPECT_EQ(IsNumericByte(b), c >= '0' && c <= '9') << c;
    EXPECT_EQ(IsAlphanumericByte(b), index != std::string::npos) << c;
    if (index != std::string::npos) {
      EXPECT_EQ(AlphanumericValue(b), index) << c;
    }
  }
  EXPECT_EQ(AlphanumericValue('a'), 44);
}

// The classification's table, rebuilt from the byte tests: a byte that leads a
// kanji pair with some trail byte is marked Kanji, every other one has its own class.
TEST_F(SegmentationTest, ByteClassTableMatchesTheByteTests) {
  for (int c = 0; c < 256; ++c) {
    const uint8_t b = static_cast<uint8_t>(c);
    bool leadsAPair = false;
    for (int trail = 0; trail < 256; ++trail) leadsAPair = leadsAPair || IsKanjiPair(b, static_cast<uint8_t>(trail));
    const uint8_t expected = leadsAPair ? Kanji : IsNumericByte(b) ? Numeric : IsAlphanumericByte(b) ? Alphanumeric : Byte;
    EXPECT_EQ(ByteClassTable[c], expected) << std::hex << c;
  }
}

TEST_F(SegmentationTest, KanjiPairEdges) {
  const struct { uint8_t lead, trail; int16_t pair; } cases[] = {
      {0x81, 0x40, 1}, {0x81, 0x3F, 0}, {0x80, 0x40, 0}, {0x9F, 0xFC, 1}, {0x9F, 0xFD, 0}, {0xA0, 0x40, 0},
      {0xDF, 0x80, 0}, {0xE0, 0x40, 1}, {0xEB, 0xBF, 1}, {0xEB, 0xC0, 0}, {0xEC, 0x40, 0}, {0x81, 0x7F, 1},
      {0x81, 0xFD, 1}, {0x81, 0xFF, 1}, {0xEA, 0xFF, 1}, {0x93, 0x5F, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsKanjiPair(c.lead, c.trail), c.pair) << std::hex << int(c.lead) << " " << int(c.trail);
  }
}

TEST_F(SegmentationTest, KanjiValues) {
  EXPECT_EQ(KanjiValue(0x935F), 0xD9F);
  EXPECT_EQ(KanjiValue(0xE4AA), 0x1AAA);
  EXPECT_EQ(KanjiValue(0x8140), 0);
  EXPECT_EQ(KanjiValue(0xEBBF), 8191);
}

TEST_F(SegmentationTest, SegmentCosts) {
  const struct { uint8_t mode; int32_t length; int16_t group; int32_t bits; } cases[] = {
      {Numeric, 8, 0, 41},       {Numeric, 7, 0, 38},       {Numeric, 9, 1, 46},       {Alphanumeric, 3, 0, 30},
      {Alphanumeric, 8, 1, 59},  {Byte, 7, 2, 76},          {Kanji, 6, 0, 51},         {Kanji, 4, 2, 42},
      // No 16-bit wrap: a byte segment of 5001 bytes costs 40028 bits.
      {Byte, 5001, 2, 40028},    {Numeric, 7089, 2, 23648},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SegmentBitLength(c.mode, c.length, c.group), c.bits) << int(c.mode) << " " << c.length << " " << c.group;
  }
}

struct SegmentationCase {
  Bytes source;
  int16_t group;
  Segments afterClassification;
  Segments afterMerging;
  int16_t bits;
};

TEST_F(SegmentationTest, SegmentationTable) {
  const uint8_t N = Numeric, A = Alphanumeric, B = Byte, K = Kanji;
  const std::vector<SegmentationCase> cases = {
      {FromText("01234567"), 0, {{N, 8}}, {{N, 8}}, 41},
      {FromText("ABC123456789"), 0, {{A, 3}, {N, 9}}, {{A, 3}, {N, 9}}, 74},
      {FromText("ABC123456789"), 1, {{A, 3}, {N, 9}}, {{A, 3}, {N, 9}}, 78},
      {FromText("ABC123456789"), 2, {{A, 3}, {N, 9}}, {{A, 3}, {N, 9}}, 82},
      {FromText("A1234567"), 0, {{A, 1}, {N, 7}}, {{A, 1}, {N, 7}}, 57},
      {FromText("A1234567"), 1, {{A, 1}, {N, 7}}, {{A, 8}}, 59},
      {FromText("AB12345CD"), 0, {{A, 2}, {N, 5}, {A, 2}}, {{A, 9}}, 63},
      {FromText("111111AA1111"), 0, {{N, 6}, {A, 2}, {N, 4}}, {{A, 12}}, 79},
      {FromText("123ABabcdefg"), 0, {{N, 3}, {A, 2}, {B, 7}}, {{N, 3}, {B, 9}}, 108},
      {FromText("abcA12"), 0, {{B, 3}, {A, 1}, {N, 2}}, {{B, 6}}, 60},
      {FromText("1234567890abcdefghijABC12345"), 0, {{N, 10}, {B, 10}, {A, 3}, {N, 5}}, {{N, 10}, {B, 13}, {N, 5}}, 195},
      {FromText("Hello, world 123"), 0, {{A, 1}, {B, 5}, {A, 1}, {B, 5}, {A, 1}, {N, 3}}, {{B, 13}, {N, 3}}, 140},
      {FromText("aAAAAAA"), 0, {{B, 1}, {A, 6}}, {{B, 1}, {A, 6}}, 66},
      {FromText("aAAAAAA"), 1, {{B, 1}, {A, 6}}, {{B, 1}, {A, 6}}, 76},
      {FromText("aAAAAAA"), 2, {{B, 1}, {A, 6}}, {{B, 7}}, 76},
      {{0x51, 0x52, 0x83, 0x52, 0x81, 0x5B, 0x83, 0x68, 0x31, 0x32, 0x33, 0x34}, 0,
       {{A, 2}, {K, 6}, {N, 4}}, {{A, 2}, {K, 6}, {N, 4}}, 103},
      {{0x8A, 0xBF, 0x8E, 0x9A, 0x41, 0x42, 0x43, 0x31, 0x32, 0x33}, 0, {{K, 4}, {A, 3}, {N, 3}}, {{K, 4}, {A, 6}}, 84},
      {{0x61, 0x83, 0x52, 0x62}, 0, {{B, 1}, {K, 2}, {B, 1}}, {{B, 4}}, 44},
      {{0xB1, 0xB2, 0xB3, 0x31, 0x32, 0x33}, 0, {{B, 3}, {N, 3}}, {{B, 3}, {N, 3}}, 60},
      {{0x41, 0x81}, 0, {{A, 1}, {B, 1}}, {{B, 2}}, 28},
      {{0x9F, 0xFC, 0x9F, 0xFD}, 0, {{K, 2}, {B, 2}}, {{B, 4}}, 44},
      {{0xEB, 0xBF, 0xEB, 0xC0}, 0, {{K, 2}, {B, 2}}, {{B, 4}}, 44},
      // Options of the alphanumeric pass: the left one at index 1, both where the two sides cost the same.
      {FromText("aA123"), 0, {{B, 1}, {A, 1}, {N, 3}}, {{B, 2}, {N, 3}}, 52},           // left: 52 <= 20 + 35
      {FromText("aABC1234"), 0, {{B, 1}, {A, 3}, {N, 4}}, {{B, 4}, {N, 4}}, 72},        // left: 72 <= 20 + 52
      {FromText("1234ABCa"), 0, {{N, 4}, {A, 3}, {B, 1}}, {{N, 4}, {B, 4}}, 72},        // right: 72 <= 20 + 52
      // An option prices the segment that stays outside the byte segment.
      {FromText("a1ABCDE"), 0, {{B, 1}, {N, 1}, {A, 5}}, {{B, 1}, {A, 6}}, 66},         // left: 69 > 20 + 46
      {FromText("ABCD12a"), 0, {{A, 4}, {N, 2}, {B, 1}}, {{A, 6}, {B, 1}}, 66},         // right: 71 > 20 + 46
      // Byte pass. 31 32 8A BF 8E 9A 33 = "12漢字3": the kanji and the "3" join as
      // bytes (56 > 52), and the step back after that merge joins the "12" too (73 > 68).
      {{0x31, 0x32, 0x8A, 0xBF, 0x8E, 0x9A, 0x33}, 0, {{N, 2}, {K, 4}, {N, 1}}, {{B, 7}}, 68},
      // 61 31 32 33 8E 9A = "a123字": the byte neighbour on the left saves a header
      // (49 > 52 - 12) and takes in the joined segment.
      {{0x61, 0x31, 0x32, 0x33, 0x8E, 0x9A}, 0, {{B, 1}, {N, 3}, {K, 2}}, {{B, 6}}, 60},
      // 31 32 33 8E 9A 61 = "123字a": the same saving for a byte neighbour on the right.
      {{0x31, 0x32, 0x33, 0x8E, 0x9A, 0x61}, 0, {{N, 3}, {K, 2}, {B, 1}}, {{B, 6}}, 60},
      // The right neighbour "b" joins the byte segment, which then stays apart from "123" (60 = 60).
      {FromText("123a4b"), 0, {{N, 3}, {B, 1}, {N, 1}, {B, 1}}, {{N, 3}, {B, 3}}, 60},
      // Byte neighbours on both sides save two headers: 57 > 76 - 24.
      {FromText("a1234567Ab"), 0, {{B, 1}, {N, 7}, {A, 1}, {B, 1}}, {{B, 10}}, 92},
      // 31 32 33 34 35 8E 9A 61 = "12345字a" in group 1: the saved header is 20 bits (60 > 76 - 20).
      {{0x31, 0x32, 0x33, 0x34, 0x35, 0x8E, 0x9A, 0x61}, 1, {{N, 5}, {K, 2}, {B, 1}}, {{B, 8}}, 84},
      // 8A BF 31 32 33 8E 9A 34 = "漢123字4": after the last pair joins, the pass steps
      // back one pair only (60 = 60) and never reaches the first pair again.
      {{0x8A, 0xBF, 0x31, 0x32, 0x33, 0x8E, 0x9A, 0x34}, 0,
       {{K, 2}, {N, 3}, {K, 2}, {N, 1}}, {{K, 2}, {N, 3}, {B, 3}}, 85},
  };
  for (const SegmentationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << Describe(c.source) << " group " << c.group);
    const int16_t length = static_cast<int16_t>(c.source.size());
    // A trail byte after the end: a lead byte in the last place must stay a byte.
    Bytes buffer = c.source;
    buffer.push_back(0x40);
    ASSERT_EQ(ClassifySegments(*enc_, buffer.data(), length, c.group), 1);
    EXPECT_EQ(SegmentTable(*enc_), c.afterClassification);
    ASSERT_EQ(BuildBitStream(*enc_, buffer.data(), length, c.group), 1);
    EXPECT_EQ(SegmentTable(*enc_), c.afterMerging);
    EXPECT_EQ(enc_->m_nBitCount, c.bits);
  }
}

TEST_F(SegmentationTest, AlternatingClassesOpenOneSegmentPerByte) {
  const Bytes source = FromText("a1b2c3");
  ASSERT_EQ(ClassifySegments(*enc_, source.data(), 6, 0), 1);
  EXPECT_EQ(enc_->m_nSegmentCount, 6);
}

// A 16-bit cost would wrap for the joined 5001-byte segment and merge the
// letter and the digits into bytes that fit no symbol.
TEST_F(SegmentationTest, LongSegmentCostsDoNotWrap) {
  Bytes source(1, 'a');
  source.insert(source.end(), 5000, '7');
  ASSERT_EQ(BuildBitStream(*enc_, source.data(), static_cast<int16_t>(source.size()), 2), 1);
  EXPECT_EQ(SegmentTable(*enc_), (Segments{{Byte, 1}, {Numeric, 5000}}));
  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::L, 0, 1, -1, source.data(), static_cast<int16_t>(source.size())), 1);
  EXPECT_LE(enc_->m_nSymbolVersion, 38);
}

// More class changes than the segment table holds: the table is joined early
// and never written past its end; what still fits a symbol is encoded.
TEST_F(SegmentationTest, SourceWithMoreSegmentsThanTheTableIsStillEncoded) {
  const Bytes source = Repeat("A1", 1500);  // 3000 segments in the first pass
  enc_->m_nMaskPattern = 1234;             // the field after the segment modes
  enc_->m_nTotalCodewords = 4321;          // the field after the segment lengths
  ASSERT_EQ(BuildBitStream(*enc_, source.data(), 3000, 2), 1);
  EXPECT_EQ(enc_->m_nMaskPattern, 1234);
  EXPECT_EQ(enc_->m_nTotalCodewords, 4321);
  EXPECT_EQ(SegmentTable(*enc_), (Segments{{Alphanumeric, 3000}}));
  ASSERT_EQ(EncodeSymbol(*enc_, EccLevel::L, 0, 1, -1, source.data(), 3000), 1);
  EXPECT_LE(enc_->m_nSymbolVersion, 38);
}

TEST_F(SegmentationTest, SourceWhoseSegmentsCannotJoinIsRefusedAsTooLarge) {
  // Nine digits between letters never join, so 3000 segments remain; each
  // costs at least 18 bits, more than any symbol holds.
  const Bytes source = Repeat("a123456789", 1500);
  const int16_t length = static_cast<int16_t>(source.size());
  enc_->m_nMaskPattern = 1234;
  enc_->m_nTotalCodewords = 4321;
  EXPECT_EQ(ClassifySegments(*enc_, source.data(), length, 2), 0);
  EXPECT_EQ(enc_->m_nSegmentCount, MaxSegments);
  EXPECT_EQ(enc_->m_nMaskPattern, 1234);
  EXPECT_EQ(enc_->m_nTotalCodewords, 4321);
  EXPECT_EQ(BuildBitStream(*enc_, source.data(), length, 2), 0);
  EXPECT_EQ(enc_->m_nBitCount, -1);
  EXPECT_EQ(EncodeSymbol(*enc_, EccLevel::L, 0, 1, -1, source.data(), length), 0);
}

}  // namespace
}  // namespace tarvo
