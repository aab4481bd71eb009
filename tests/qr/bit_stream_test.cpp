/*
 * Tests the writing of the QR data stream, first field by field and then for whole texts.
 * AppendBits puts a value at a bit position, highest bit first, and returns the position behind
 * it, or -1 if the field does not fit. BuildBitStream encodes a source and leaves the bytes in
 * m_byDataStream and their length in m_nBitCount, which StreamBits turns into a string of 0s and
 * 1s to compare.
 */
#include "qr/bit_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "qr/encoder_state.h"
#include "source_bytes.h"

namespace tarvo {
namespace {

std::string StreamBits(const QrEncoder& enc) {
  std::string bits;
  // Bit 0 is the top bit of byte 0. The count of -1 after a failed build gives an empty string.
  for (int32_t i = 0; i < enc.m_nBitCount; ++i) bits += ((enc.m_byDataStream[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return bits;
}

std::string WithoutSpaces(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

class BitStreamTest : public testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, but the cases looped over inside one test share
  // this encoder.
  std::unique_ptr<QrEncoder> enc_ = std::make_unique<QrEncoder>();
};

TEST_F(BitStreamTest, AppendBitsBoundaryAndMasking) {
  EXPECT_EQ(AppendBits(*enc_, 0, 0xFFF5, 4), 4);  // bits above the low four are ignored
  EXPECT_EQ(enc_->m_byDataStream[0], 0x50);
  // The six bits 000001 fill positions 4 to 9, so the single 1 lands in the second bit of byte 1,
  // which is 40h.
  EXPECT_EQ(AppendBits(*enc_, 4, 0x1, 6), 10);
  EXPECT_EQ(enc_->m_byDataStream[0], 0x50);
  EXPECT_EQ(enc_->m_byDataStream[1], 0x40);

  // The stream holds 23648 bits, or 2956 bytes. A field may end exactly there, one bit further is
  // refused, and an empty field at the very end is still accepted.
  EXPECT_EQ(AppendBits(*enc_, 23640, 0xFF, 8), 23648);
  EXPECT_EQ(enc_->m_byDataStream[2955], 0xFF);
  EXPECT_EQ(AppendBits(*enc_, 23641, 0xFF, 8), -1);
  EXPECT_EQ(AppendBits(*enc_, 23648, 0x1, 1), -1);
  EXPECT_EQ(AppendBits(*enc_, 23648, 0x0, 0), 23648);
  EXPECT_EQ(AppendBits(*enc_, -1, 0x1, 1), -1);
}

// A field lands in up to three bytes; a count past 16 bits leads with zeros.
TEST_F(BitStreamTest, AppendBitsAcrossBytes) {
  const struct { int16_t position; uint16_t value; int16_t count; Bytes stream; } cases[] = {
      {0, 0xABCD, 16, {0xAB, 0xCD, 0x00}},
      {4, 0xABCD, 16, {0x0A, 0xBC, 0xD0}},
      {7, 0xFFFF, 16, {0x01, 0xFF, 0xFE}},
      {3, 0x1F, 5, {0x1F, 0x00, 0x00}},
      {6, 0x7, 3, {0x03, 0x80, 0x00}},
      {2, 0xFFFF, 20, {0x03, 0xFF, 0xFC}},
  };
  for (const auto& c : cases) {
    // A new encoder for each case, so that bits of an earlier case cannot pass for this one's.
    auto enc = std::make_unique<QrEncoder>();
    EXPECT_EQ(AppendBits(*enc, c.position, c.value, c.count), c.position + c.count);
    EXPECT_EQ(Bytes(enc->m_byDataStream, enc->m_byDataStream + 4), (Bytes{c.stream[0], c.stream[1], c.stream[2], 0}))
        << c.position << " " << c.count;
  }
}

TEST_F(BitStreamTest, WrittenStreams) {
  // The modes are chosen by total length. "ABC123456789" takes 30 + 44 = 74 bits as letters and
  // digits but 79 as one alphanumeric segment, so it is split. "AB12345CD" takes 63 bits in one
  // piece against 24 + 31 + 24 = 79, so it is not.
  const struct { Bytes source; const char* bits; } cases[] = {
      {FromText("01234567"), "0001 0000001000 0000001100 0101011001 1000011"},
      {FromText("ABC123456789"),
       "0010 000000011 00111001101 001100 0001 0000001001 0001111011 0111001000 1100010101"},
      {FromText("AB12345CD"), "0010 000001001 00111001101 00000101111 00010001011 00011101101 001101"},
      {{0x93, 0x5F, 0xE4, 0xAA}, "1000 00000010 0110110011111 1101010101010"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.source));
    ASSERT_EQ(BuildBitStream(*enc_, c.source.data(), static_cast<int16_t>(c.source.size()), 0), 1);
    EXPECT_EQ(StreamBits(*enc_), WithoutSpaces(c.bits));
  }
}

// Byte data starting on a byte boundary and four bits into one, behind a
// count field of 8 and of 16 bits.
TEST_F(BitStreamTest, WrittenByteStreams) {
  // The header of "abc" takes 12 or 20 bits, so its data starts in the middle of a byte. "1234"
  // takes 4 + 10 + 10 + 4 = 28 bits, and with the next header of 12 the byte data starts at bit
  // 40, on a boundary.
  const struct { const char* source; int16_t group; const char* bits; } cases[] = {
      {"abc", 0, "0100 00000011 01100001 01100010 01100011"},
      {"abc", 1, "0100 0000000000000011 01100001 01100010 01100011"},
      {"1234abcdef", 0,
       "0001 0000000100 0001111011 0100 0100 00000110 01100001 01100010 01100011 01100100 01100101 01100110"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const Bytes source = FromText(c.source);
    ASSERT_EQ(BuildBitStream(*enc_, source.data(), static_cast<int16_t>(source.size()), c.group), 1);
    EXPECT_EQ(StreamBits(*enc_), WithoutSpaces(c.bits));
  }
}

TEST_F(BitStreamTest, RebuildClearsWhatAnEarlierBuildLeft) {
  const Bytes longer = FromText("abcdefghij");
  const Bytes shorter = FromText("01234567");
  ASSERT_EQ(BuildBitStream(*enc_, longer.data(), 10, 0), 1);
  ASSERT_EQ(BuildBitStream(*enc_, shorter.data(), 8, 0), 1);
  EXPECT_EQ(StreamBits(*enc_), WithoutSpaces("0001 0000001000 0000001100 0101011001 1000011"));
  // The second stream has 41 bits and ends in byte 5; the first had 92 and reached byte 11.
  for (int i = 6; i < 20; ++i) EXPECT_EQ(enc_->m_byDataStream[i], 0) << i;
}

TEST_F(BitStreamTest, StreamPastCapacityFailsWithMinusOne) {
  const Bytes source(3000, 'a');  // 24020 bits as one byte segment
  EXPECT_EQ(BuildBitStream(*enc_, source.data(), 3000, 2), 0);
  EXPECT_EQ(enc_->m_nBitCount, -1);
  // The 20 header bits and the 2953 bytes that fit are written, as field by
  // field; the next byte would pass the last bit, so the last four stay clear.
  EXPECT_EQ(enc_->m_byDataStream[2954], 0x16);
  EXPECT_EQ(enc_->m_byDataStream[2955], 0x10);
}

}  // namespace
}  // namespace tarvo
