#include "qr/bit_stream.h"

#include <cstring>

#include "qr/segmentation.h"
#include "qr/tables.h"

namespace tarvo {
namespace {

void AppendField(QrEncoder& enc, uint16_t value, int16_t count) {
  enc.m_nBitCount = AppendBits(enc, enc.m_nBitCount, value, count);
}

void WriteNumericData(QrEncoder& enc, const uint8_t* digits, int16_t length) {
  int16_t i = 0;
  for (; i + 3 <= length; i += 3) {
    AppendField(enc, static_cast<uint16_t>((digits[i] - '0') * 100 + (digits[i + 1] - '0') * 10 + (digits[i + 2] - '0')), 10);
  }
  if (length - i == 2) {
    AppendField(enc, static_cast<uint16_t>((digits[i] - '0') * 10 + (digits[i + 1] - '0')), 7);
  } else if (length - i == 1) {
    AppendField(enc, static_cast<uint16_t>(digits[i] - '0'), 4);
  }
}

void WriteAlphanumericData(QrEncoder& enc, const uint8_t* chars, int16_t length) {
  int16_t i = 0;
  for (; i + 2 <= length; i += 2) {
    AppendField(enc, static_cast<uint16_t>(AlphanumericValue(chars[i]) * 45 + AlphanumericValue(chars[i + 1])), 11);
  }
  if (i < length) AppendField(enc, AlphanumericValue(chars[i]), 6);
}

// Every byte lands at the same bit offset, so each one is ORed into two
// neighbouring stream bytes. The bytes that fit are written; one past
// MaxDataBits ends the stream with -1, as appending it field by field would.
void WriteByteData(QrEncoder& enc, const uint8_t* bytes, int16_t length) {
  if (enc.m_nBitCount == -1) return;
  const int32_t room = (MaxDataBits - enc.m_nBitCount) / 8;
  const int16_t fitting = length <= room ? length : static_cast<int16_t>(room);
  const uint32_t offset = static_cast<uint32_t>(enc.m_nBitCount) % 8;
  uint8_t* out = enc.m_byDataStream + enc.m_nBitCount / 8;
  for (int16_t i = 0; i < fitting; ++i) {
    out[i] = static_cast<uint8_t>(out[i] | (bytes[i] >> offset));
    if (offset != 0) out[i + 1] = static_cast<uint8_t>(out[i + 1] | (bytes[i] << (8 - offset)));
  }
  enc.m_nBitCount = fitting < length ? int16_t{-1} : static_cast<int16_t>(enc.m_nBitCount + 8 * length);
}

void WriteKanjiData(QrEncoder& enc, const uint8_t* pairs, int16_t length) {
  for (int16_t i = 0; i + 1 < length; i += 2) {
    AppendField(enc, KanjiValue(static_cast<uint16_t>(pairs[i] * 256 + pairs[i + 1])), 13);
  }
}

void WriteSegments(QrEncoder& enc, const uint8_t* text, int16_t group) {
  static const uint16_t modeIndicator[4] = {0x1, 0x2, 0x4, 0x8};
  enc.m_nBitCount = 0;
  std::memset(enc.m_byDataStream, 0, sizeof enc.m_byDataStream);
  int32_t s = 0;
  for (int16_t k = 0; k < enc.m_nSegmentCount && enc.m_nBitCount != -1; ++k) {
    const uint8_t mode = enc.m_bySegmentMode[k];
    const int16_t length = enc.m_nSegmentLength[k];
    // A kanji count is in characters; a count too wide for its field wraps modulo 2^W.
    const uint16_t count = static_cast<uint16_t>(mode == Kanji ? length / 2 : length);
    AppendField(enc, modeIndicator[mode], ModeIndicatorBits);
    AppendField(enc, count, CharCountBits[mode][group]);
    const uint8_t* data = text + s;
    switch (mode) {
      case Numeric: WriteNumericData(enc, data, length); break;
      case Alphanumeric: WriteAlphanumericData(enc, data, length); break;
      case Byte: WriteByteData(enc, data, length); break;
      default: WriteKanjiData(enc, data, length); break;
    }
    s += length;
  }
}

}  // namespace

int16_t AppendBits(QrEncoder& enc, int16_t position, uint16_t value, int16_t count) {
  if (position == -1 || static_cast<int32_t>(position) + count > MaxDataBits) return -1;
  if (count > 0) {
    // Past 16 bits the field leads with zeros: only its low 16 bits are set.
    const uint32_t width = count < 16 ? static_cast<uint32_t>(count) : 16u;
    const uint32_t first = static_cast<uint32_t>(position + count) - width;
    const uint32_t offset = first % 8;
    // The set bits lie in the three bytes from the first one: place them in a
    // 24-bit window over those bytes and OR in the bytes they reach.
    const uint32_t window = (value & ((1u << width) - 1u)) << (24 - offset - width);
    uint8_t* bytes = enc.m_byDataStream + first / 8;
    bytes[0] = static_cast<uint8_t>(bytes[0] | (window >> 16));
    if (offset + width > 8) bytes[1] = static_cast<uint8_t>(bytes[1] | (window >> 8));
    if (offset + width > 16) bytes[2] = static_cast<uint8_t>(bytes[2] | window);
  }
  return static_cast<int16_t>(position + count);
}

int16_t BuildBitStream(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group) {
  if (!SegmentSource(enc, text, length, group)) {
    enc.m_nBitCount = -1;
    return 0;
  }
  WriteSegments(enc, text, group);
  return enc.m_nBitCount != -1;
}

}  // namespace tarvo
