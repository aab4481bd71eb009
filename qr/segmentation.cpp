#include "qr/segmentation.h"
#include "qr/segmentation_internal.h"

#include <cstring>

#include "qr/tables.h"

namespace tarvo {

namespace {
constexpr uint8_t N = Numeric, A = Alphanumeric, B = Byte, K = Kanji;
}  // namespace

const uint8_t ByteClassTable[256] = {
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B,  // 00-0F
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B,  // 10-1F
    A, B, B, B, A, A, B, B, B, B, A, A, B, A, A, A,  // 20-2F: space $ % * + - . /
    N, N, N, N, N, N, N, N, N, N, A, B, B, B, B, B,  // 30-3F: 0-9 :
    B, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 40-4F: A-O
    A, A, A, A, A, A, A, A, A, A, A, B, B, B, B, B,  // 50-5F: P-Z
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B,  // 60-6F
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B,  // 70-7F
    B, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K,  // 80-8F: kanji leads from 81
    K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K,  // 90-9F: kanji leads
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B,  // A0-AF
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B,  // B0-BF
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B,  // C0-CF
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B,  // D0-DF
    K, K, K, K, K, K, K, K, K, K, K, K, B, B, B, B,  // E0-EF: kanji leads to EB
    B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B,  // F0-FF
};

namespace {

// The nine symbols of the alphanumeric set, valued 36 to 44 in this order.
constexpr char AlphanumericSymbols[] = " $%*+-./:";

int16_t AlphanumericSymbolIndex(uint8_t c) {
  for (int16_t i = 0; AlphanumericSymbols[i] != 0; ++i) {
    if (static_cast<uint8_t>(AlphanumericSymbols[i]) == c) return i;
  }
  return -1;
}

// The segment table while a merge pass runs over it. A segment that is taken
// in leaves a gap instead of moving every later entry down: entries before the
// gap keep their places, entries after it sit gap places further on. Merges
// only ever remove a neighbour of the pass's index, so the gap follows the
// pass a place or two at a time, and closing it moves the rest down once.
struct SegmentView {
  QrEncoder& enc;
  int16_t count;      // segments, the gap not counted
  int16_t split = 0;  // segments before the gap
  int16_t gap = 0;    // places the removed segments left
};

SegmentView OpenView(QrEncoder& enc) { return SegmentView{enc, enc.m_nSegmentCount}; }

int16_t Slot(const SegmentView& view, int16_t i) { return i < view.split ? i : static_cast<int16_t>(i + view.gap); }

uint8_t& ModeAt(SegmentView& view, int16_t i) { return view.enc.m_bySegmentMode[Slot(view, i)]; }

int16_t& LengthAt(SegmentView& view, int16_t i) { return view.enc.m_nSegmentLength[Slot(view, i)]; }

void MoveSegment(QrEncoder& enc, int16_t from, int16_t to) {
  enc.m_bySegmentMode[to] = enc.m_bySegmentMode[from];
  enc.m_nSegmentLength[to] = enc.m_nSegmentLength[from];
}

// Moves the gap to just before segment i.
void MoveGapTo(SegmentView& view, int16_t i) {
  for (; view.split < i; ++view.split) MoveSegment(view.enc, static_cast<int16_t>(view.split + view.gap), view.split);
  while (view.split > i) {
    --view.split;
    MoveSegment(view.enc, view.split, static_cast<int16_t>(view.split + view.gap));
  }
}

// Segment i takes in segment i + 1: the lengths add up and i + 1 leaves the table.
void TakeInNext(SegmentView& view, int16_t i) {
  LengthAt(view, i) = static_cast<int16_t>(LengthAt(view, i) + LengthAt(view, static_cast<int16_t>(i + 1)));
  MoveGapTo(view, static_cast<int16_t>(i + 1));
  ++view.gap;
  --view.count;
}

void CloseView(SegmentView& view) {
  MoveGapTo(view, view.count);
  view.enc.m_nSegmentCount = view.count;
}

int32_t SegmentCost(SegmentView& view, int16_t i, int16_t group) {
  return SegmentBitLength(ModeAt(view, i), LengthAt(view, i), group);
}

bool IsNumericAlphanumericPair(uint8_t a, uint8_t b) {
  return (a == Numeric && b == Alphanumeric) || (a == Alphanumeric && b == Numeric);
}

uint8_t ClassAt(const uint8_t* text, int16_t p, int16_t length, int16_t* covered) {
  *covered = 1;
  const uint8_t cls = ByteClassTable[text[p]];
  if (cls != Kanji) return cls;
  if (p < length - 1 && IsKanjiPair(text[p], text[p + 1])) {
    *covered = 2;
    return Kanji;
  }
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

int16_t ClassifySegments(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group) {
  std::memset(enc.m_nSegmentLength, 0, sizeof enc.m_nSegmentLength);
  enc.m_nSegmentCount = 0;
  int16_t p = 0;
  while (p < length) {
    // Every pass of this loop starts at a change of class.
    int16_t covered = 1;
    const uint8_t cls = ClassAt(text, p, length, &covered);
    if (!OpenSegment(enc, cls, group)) return 0;
    const int16_t start = p;
    do {
      p = static_cast<int16_t>(p + covered);
    } while (p < length && ClassAt(text, p, length, &covered) == cls);
    int16_t& current = enc.m_nSegmentLength[enc.m_nSegmentCount - 1];
    current = static_cast<int16_t>(current + (p - start));
  }
  return 1;
}

void MergeAlphanumericSegments(QrEncoder& enc, int16_t group) {
  SegmentView view = OpenView(enc);
  int16_t i = 0;
  while (i < view.count - 1) {
    const int16_t previous = static_cast<int16_t>(i - 1);
    const int16_t next = static_cast<int16_t>(i + 1);
    const int16_t afterNext = static_cast<int16_t>(i + 2);
    if (!IsNumericAlphanumericPair(ModeAt(view, i), ModeAt(view, next))) {
      ++i;
      continue;
    }
    const int32_t apart = SegmentCost(view, i, group) + SegmentCost(view, next, group);
    const int32_t joined = SegmentBitLength(Alphanumeric, LengthAt(view, i) + LengthAt(view, next), group);
    if (apart <= joined) {
      ++i;
      continue;
    }
    const bool byteLeft = i >= 1 && ModeAt(view, previous) == Byte;
    const bool byteRight = afterNext < view.count && ModeAt(view, afterNext) == Byte;
    const bool leftQualifies =
        byteLeft && SegmentBitLength(Byte, LengthAt(view, previous) + LengthAt(view, i), group) + SegmentCost(view, next, group) <=
                        SegmentBitLength(Byte, LengthAt(view, previous), group) + joined;
    const bool rightQualifies =
        byteRight && SegmentCost(view, i, group) + SegmentBitLength(Byte, LengthAt(view, next) + LengthAt(view, afterNext), group) <=
                         SegmentBitLength(Byte, LengthAt(view, afterNext), group) + joined;
    if (leftQualifies) {
      TakeInNext(view, previous);
    } else if (rightQualifies) {
      ModeAt(view, next) = Byte;
      TakeInNext(view, next);
    } else {
      if (afterNext < view.count && ModeAt(view, afterNext) == Alphanumeric) TakeInNext(view, next);
      ModeAt(view, i) = Alphanumeric;
      TakeInNext(view, i);
      if (i >= 1 && ModeAt(view, previous) == Alphanumeric) TakeInNext(view, previous);
    }
  }
  CloseView(view);
}

void MergeByteSegments(QrEncoder& enc, int16_t group) {
  const int32_t byteHeader = CharCountBits[Byte][group] + ModeIndicatorBits;
  SegmentView view = OpenView(enc);
  int16_t j = 0;
  while (j < view.count - 1) {
    const int32_t apart = SegmentCost(view, j, group) + SegmentCost(view, static_cast<int16_t>(j + 1), group);
    int32_t joined = SegmentBitLength(Byte, LengthAt(view, j) + LengthAt(view, static_cast<int16_t>(j + 1)), group);
    const bool byteLeft = j >= 1 && ModeAt(view, static_cast<int16_t>(j - 1)) == Byte;
    const bool byteRight = j + 2 < view.count && ModeAt(view, static_cast<int16_t>(j + 2)) == Byte;
    // A byte neighbour would absorb the joined segment and save one header.
    if (byteLeft) joined -= byteHeader;
    if (byteRight) joined -= byteHeader;
    if (apart <= joined) {
      ++j;
      continue;
    }
    if (byteLeft) {
      TakeInNext(view, static_cast<int16_t>(j - 1));
      --j;
    }
    if (j + 2 < view.count && ModeAt(view, static_cast<int16_t>(j + 2)) == Byte) TakeInNext(view, static_cast<int16_t>(j + 1));
    ModeAt(view, j) = Byte;
    TakeInNext(view, j);
    if (j >= 1) --j;
  }
  CloseView(view);
}

int16_t SegmentSource(QrEncoder& enc, const uint8_t* text, int16_t length, int16_t group) {
  if (!ClassifySegments(enc, text, length, group)) return 0;
  MergeAlphanumericSegments(enc, group);
  MergeByteSegments(enc, group);
  return 1;
}

}  // namespace tarvo
