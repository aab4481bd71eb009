#include "qr/bit_stream.h"
#include "qr/bit_stream_internal.h"

#include <cstring>

#include "qr/tables.h"

namespace tarvo {

namespace {

constexpr int16_t ModeIndicatorBits = 4;

// The nine symbols of the alphanumeric set, valued 36 to 44 in this order.
constexpr char AlphanumericSymbols[] = " $%*+-./:";

int16_t AlphanumericSymbolIndex(uint8_t c) {
  for (int16_t i = 0; AlphanumericSymbols[i] != 0; ++i) {
    if (static_cast<uint8_t>(AlphanumericSymbols[i]) == c) return i;
  }
  return -1;
}

// The table's segment i takes in segment i + 1: lengths add up, later entries move down.
void TakeInNext(QrEncoder& enc, int16_t i) {
  enc.m_nSegmentLength[i] = static_cast<int16_t>(enc.m_nSegmentLength[i] + enc.m_nSegmentLength[i + 1]);
  const size_t later = static_cast<size_t>(enc.m_nSegmentCount - i - 2);
  std::memmove(&enc.m_bySegmentMode[i + 1], &enc.m_bySegmentMode[i + 2], later * sizeof enc.m_bySegmentMode[0]);
  std::memmove(&enc.m_nSegmentLength[i + 1], &enc.m_nSegmentLength[i + 2], later * sizeof enc.m_nSegmentLength[0]);
  --enc.m_nSegmentCount;
}

int32_t SegmentCost(const QrEncoder& enc, int16_t i, int16_t group) {
  return SegmentBitLength(enc.m_bySegmentMode[i], enc.m_nSegmentLength[i], group);
}

bool IsNumericAlphanumericPair(uint8_t a, uint8_t b) {
  return (a == Numeric && b == Alphanumeric) || (a == Alphanumeric && b == Numeric);
}

uint8_t ClassAt(const uint8_t* text, int16_t p, int16_t length, int16_t* covered) {
  *covered = 1;
  if (p < length - 1 && IsKanjiPair(text[p], text[p + 1])) {
    *covered = 2;
    return Kanji;
  }
  if (IsNumericByte(text[p])) return Numeric;
  if (IsAlphanumericByte(text[p])) return Alphanumeric;
  return Byte;
}

// Opens a segment of the class behind the last one. A full table is first
// joined early by the merge passes; a source whose segments still fill it
// needs at least 18 bits for each of 2956 segments, more than any symbol holds.
int16_t OpenSegment(QrEncoder& enc, uint8_t cls, int16_t group) {
  if (enc.m_nSegmentCount == MaxSegments) {
    MergeAlphanumericSegments(enc, group);
    MergeByteSegments(enc, group);
    if (enc.m_bySegmentMode[enc.m_nSegmentCount - 1] == cls) return 1;  // the last segment goes on
    if (enc.m_nSegmentCount == MaxSegments) return 0;
  }
  enc.m_bySegmentMode[enc.m_nSegmentCount] = cls;
  enc.m_nSegmentLength[enc.m_nSegmentCount] = 0;
  ++enc.m_nSegmentCount;
  return 1;
}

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

void WriteByteData(QrEncoder& enc, const uint8_t* bytes, int16_t length) {
  for (int16_t i = 0; i < length; ++i) AppendField(enc, bytes[i], 8);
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

int16_t IsNumericByte(uint8_t c) { return c >= '0' && c <= '9'; }

int16_t IsAlphanumericByte(uint8_t c) {
  return IsNumericByte(c) || (c >= 'A' && c <= 'Z') || AlphanumericSymbolIndex(c) >= 0;
}

int16_t IsKanjiPair(uint8_t lead, uint8_t trail) {
  const bool leadInRange = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEB);
  if (!leadInRange || trail < 0x40) return 0;
  if (lead == 0x9F && trail > 0xFC) return 0;
  if (lead == 0xEB && trail > 0xBF) return 0;
  return 1;
}

uint8_t AlphanumericValue(uint8_t c) {
  if (IsNumericByte(c)) return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 10);
  const int16_t symbol = AlphanumericSymbolIndex(c);
  // Only members of the set reach here; anything else gets the value of ':'.
  return static_cast<uint8_t>(symbol >= 0 ? 36 + symbol : 44);
}

uint16_t KanjiValue(uint16_t code) {
  const uint16_t difference = static_cast<uint16_t>(code >= 0x8140 && code <= 0x9FFC ? code - 0x8140 : code - 0xC140);
  return static_cast<uint16_t>((difference >> 8) * 0xC0 + (difference & 0xFF));
}

int32_t SegmentBitLength(uint8_t mode, int32_t length, int16_t group) {
  const int32_t header = ModeIndicatorBits + CharCountBits[mode][group];
  switch (mode) {
    case Numeric: {
      static const int32_t tailBits[3] = {0, 4, 7};
      return header + 10 * (length / 3) + tailBits[length % 3];
    }
    case Alphanumeric: return header + 11 * (length / 2) + 6 * (length % 2);
    case Byte: return header + 8 * length;
    default: return header + 13 * (length / 2);
  }
}

int16_t AppendBits(QrEncoder& enc, int16_t position, uint16_t value, int16_t count) {
  if (position == -1 || static_cast<int32_t>(position) + count > MaxDataBits) return -1;
  for (int16_t i = 0; i < count; ++i) {
    if ((static_cast<uint32_t>(value) >> (count - 1 - i)) & 1u) {
      const int32_t bit = position + i;
      enc.m_byDataStream[bit / 8] = static_cast<uint8_t>(enc.m_byDataStream[bit / 8] | (0x80u >> (bit % 8)));
    }
  }
  return static_cast<int16_t>(position + count);
}

int16_t ClassifySegments(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group) {
  std::memset(enc.m_nSegmentLength, 0, sizeof enc.m_nSegmentLength);
  enc.m_nSegmentCount = 0;
  for (int16_t p = 0; p < length;) {
    int16_t covered = 1;
    const uint8_t cls = ClassAt(text, p, length, &covered);
    const bool changesClass = p == 0 || cls != enc.m_bySegmentMode[enc.m_nSegmentCount - 1];
    if (changesClass && !OpenSegment(enc, cls, group)) return 0;
    int16_t& current = enc.m_nSegmentLength[enc.m_nSegmentCount - 1];
    current = static_cast<int16_t>(current + covered);
    p = static_cast<int16_t>(p + covered);
  }
  return 1;
}

void MergeAlphanumericSegments(QrEncoder& enc, int16_t group) {
  int16_t i = 0;
  while (i < enc.m_nSegmentCount - 1) {
    const uint8_t* mode = enc.m_bySegmentMode;
    const int16_t* len = enc.m_nSegmentLength;
    if (!IsNumericAlphanumericPair(mode[i], mode[i + 1])) {
      ++i;
      continue;
    }
    const int32_t apart = SegmentCost(enc, i, group) + SegmentCost(enc, static_cast<int16_t>(i + 1), group);
    const int32_t joined = SegmentBitLength(Alphanumeric, len[i] + len[i + 1], group);
    if (apart <= joined) {
      ++i;
      continue;
    }
    const bool byteLeft = i >= 1 && mode[i - 1] == Byte;
    const bool byteRight = i + 2 < enc.m_nSegmentCount && mode[i + 2] == Byte;
    const bool leftQualifies =
        byteLeft && SegmentBitLength(Byte, len[i - 1] + len[i], group) + SegmentCost(enc, static_cast<int16_t>(i + 1), group) <=
                        SegmentBitLength(Byte, len[i - 1], group) + joined;
    const bool rightQualifies =
        byteRight && SegmentCost(enc, i, group) + SegmentBitLength(Byte, len[i + 1] + len[i + 2], group) <=
                         SegmentBitLength(Byte, len[i + 2], group) + joined;
    if (leftQualifies) {
      TakeInNext(enc, static_cast<int16_t>(i - 1));
    } else if (rightQualifies) {
      enc.m_bySegmentMode[i + 1] = Byte;
      TakeInNext(enc, static_cast<int16_t>(i + 1));
    } else {
      if (i + 2 < enc.m_nSegmentCount && mode[i + 2] == Alphanumeric) TakeInNext(enc, static_cast<int16_t>(i + 1));
      enc.m_bySegmentMode[i] = Alphanumeric;
      TakeInNext(enc, i);
      if (i >= 1 && mode[i - 1] == Alphanumeric) TakeInNext(enc, static_cast<int16_t>(i - 1));
    }
  }
}

void MergeByteSegments(QrEncoder& enc, int16_t group) {
  const int32_t byteHeader = CharCountBits[Byte][group] + ModeIndicatorBits;
  int16_t j = 0;
  while (j < enc.m_nSegmentCount - 1) {
    const uint8_t* mode = enc.m_bySegmentMode;
    const int16_t* len = enc.m_nSegmentLength;
    const int32_t apart = SegmentCost(enc, j, group) + SegmentCost(enc, static_cast<int16_t>(j + 1), group);
    int32_t joined = SegmentBitLength(Byte, len[j] + len[j + 1], group);
    // A byte neighbour would absorb the joined segment and save one header.
    if (j >= 1 && mode[j - 1] == Byte) joined -= byteHeader;
    if (j + 2 < enc.m_nSegmentCount && mode[j + 2] == Byte) joined -= byteHeader;
    if (apart <= joined) {
      ++j;
      continue;
    }
    if (j >= 1 && mode[j - 1] == Byte) {
      TakeInNext(enc, static_cast<int16_t>(j - 1));
      --j;
    }
    if (j + 2 < enc.m_nSegmentCount && mode[j + 2] == Byte) TakeInNext(enc, static_cast<int16_t>(j + 1));
    enc.m_bySegmentMode[j] = Byte;
    TakeInNext(enc, j);
    if (j >= 1) --j;
  }
}

int16_t BuildBitStream(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group) {
  if (!ClassifySegments(enc, text, length, group)) {
    enc.m_nBitCount = -1;
    return 0;
  }
  MergeAlphanumericSegments(enc, group);
  MergeByteSegments(enc, group);
  WriteSegments(enc, text, group);
  return enc.m_nBitCount != -1;
}

}  // namespace tarvo
