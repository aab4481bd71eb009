// Fuzz target for the segmentation and the bit stream alone, against a slow
// model that follows the rules step by step on plain vectors. The first input
// byte picks the version group; the rest is the source text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "qr/bit_stream.h"
#include "qr/encoder_state.h"

namespace {

// Aborting turns a mismatch into a crash, which is what a fuzzer records as a failing input.
void Check(bool condition) {
  if (!condition) std::abort();
}

// These values index the rows of CountWidth and are compared directly with m_bySegmentMode, so the
// numbering has to match the encoder's. The indicators that Write puts in the stream are 1, 2, 4
// and 8 instead.
enum Mode { Numeric = 0, Alphanumeric = 1, Byte = 2, Kanji = 3 };

// Count field widths by mode and version group (1-9, 10-26, 27-40).
constexpr int CountWidth[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
constexpr int StreamCapacityBits = 23648;
constexpr size_t SegmentCapacity = 2956;

struct Segment {
  int mode;
  int length;  // source bytes
};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

int AlphanumericIndex(uint8_t c) {
  static const char Set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  for (int i = 0; i < 45; ++i) {
    if (static_cast<uint8_t>(Set[i]) == c) return i;
  }
  return -1;
}

// The trail byte has an upper limit only under the last lead of each range: 0x81 0xFF passes, 0x9F
// 0xFD does not.
bool IsKanjiPair(uint8_t lead, uint8_t trail) {
  const bool leadInRange = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEB);
  if (!leadInRange || trail < 0x40) return false;
  if (lead == 0x9F && trail > 0xFC) return false;
  if (lead == 0xEB && trail > 0xBF) return false;
  return true;
}

// n counts source bytes in every mode, so kanji cost 13 bits per two. Five digits in group 0 cost
// 4 + 10 for the header, 10 for the triple and 7 for the pair: 31 bits.
int Cost(int mode, int n, int group) {
  const int header = 4 + CountWidth[mode][group];
  switch (mode) {
    case Numeric:
      return header + 10 * (n / 3) + (n % 3 == 1 ? 4 : 0) + (n % 3 == 2 ? 7 : 0);
    case Alphanumeric:
      return header + 11 * (n / 2) + 6 * (n % 2);
    case Byte:
      return header + 8 * n;
    default:
      return header + 13 * (n / 2);
  }
}

int Cost(const Segment& s, int group) { return Cost(s.mode, s.length, group); }

// Segment a takes in segment b: b's length joins a's and b leaves the table.
void TakeIn(std::vector<Segment>& segs, size_t a, size_t b) {
  segs[a].length += segs[b].length;
  segs.erase(segs.begin() + static_cast<std::ptrdiff_t>(b));
}

// Digits are tested before the alphanumeric set because that set contains them too. A lead byte at
// the very end has no trail and becomes a Byte.
std::vector<Segment> Classify(const uint8_t* text, int length) {
  std::vector<Segment> segs;
  for (int p = 0; p < length;) {
    int mode = Byte;
    int covered = 1;
    if (p < length - 1 && IsKanjiPair(text[p], text[p + 1])) {
      mode = Kanji;
      covered = 2;
    } else if (IsDigit(text[p])) {
      mode = Numeric;
    } else if (AlphanumericIndex(text[p]) >= 0) {
      mode = Alphanumeric;
    }
    if (segs.empty() || segs.back().mode != mode) segs.push_back({mode, 0});
    segs.back().length += covered;
    p += covered;
  }
  return segs;
}

// For "A1" in group 0 the two segments cost 19 + 18 = 37 bits and one alphanumeric segment 24, so
// they join. On a tie they stay apart.
void MergeAlphanumeric(std::vector<Segment>& segs, int group) {
  size_t i = 0;
  while (i + 1 < segs.size()) {
    const Segment a = segs[i];
    const Segment b = segs[i + 1];
    const bool mixed = (a.mode == Numeric && b.mode == Alphanumeric) || (a.mode == Alphanumeric && b.mode == Numeric);
    if (!mixed) {
      ++i;
      continue;
    }
    const int apart = Cost(a, group) + Cost(b, group);
    const int joined = Cost(Alphanumeric, a.length + b.length, group);
    if (apart <= joined) {
      ++i;
      continue;
    }
    // Before joining, see whether a neighbouring byte segment could take its half of the pair for
    // no more bits than the join; a tie favours the byte segment, and left goes before right.
    bool left = false;
    if (i >= 1 && segs[i - 1].mode == Byte) {
      const int l = Cost(Byte, segs[i - 1].length + a.length, group) + Cost(b, group);
      left = l <= Cost(Byte, segs[i - 1].length, group) + joined;
    }
    bool right = false;
    if (i + 2 < segs.size() && segs[i + 2].mode == Byte) {
      const int r = Cost(a, group) + Cost(Byte, b.length + segs[i + 2].length, group);
      right = r <= Cost(Byte, segs[i + 2].length, group) + joined;
    }
    if (left) {
      TakeIn(segs, i - 1, i);
    } else if (right) {
      segs[i + 1].mode = Byte;
      TakeIn(segs, i + 1, i + 2);
    } else {
      // The follower goes first, while its index still holds, and the predecessor last, since
      // taking in shifts all later segments down. After that last step i stands on the segment
      // behind the merged one.
      if (i + 2 < segs.size() && segs[i + 2].mode == Alphanumeric) TakeIn(segs, i + 1, i + 2);
      segs[i].mode = Alphanumeric;
      TakeIn(segs, i, i + 1);
      if (i >= 1 && segs[i - 1].mode == Alphanumeric) TakeIn(segs, i - 1, i);
    }
  }
}

// Pairs of any modes may join here. Text "a b" in group 0 starts as three segments: the first pair
// costs 39 bits apart, and 28 joined less the 12-bit header of the byte segment behind it, 16. All
// three become one segment.
void MergeBytes(std::vector<Segment>& segs, int group) {
  const int saved = CountWidth[Byte][group] + 4;
  size_t j = 0;
  while (j + 1 < segs.size()) {
    const int apart = Cost(segs[j], group) + Cost(segs[j + 1], group);
    int joined = Cost(Byte, segs[j].length + segs[j + 1].length, group);
    if (j >= 1 && segs[j - 1].mode == Byte) joined -= saved;
    if (j + 2 < segs.size() && segs[j + 2].mode == Byte) joined -= saved;
    if (apart <= joined) {
      ++j;
      continue;
    }
    if (j >= 1 && segs[j - 1].mode == Byte) {
      TakeIn(segs, j - 1, j);
      --j;
    }
    if (j + 2 < segs.size() && segs[j + 2].mode == Byte) TakeIn(segs, j + 1, j + 2);
    segs[j].mode = Byte;
    TakeIn(segs, j, j + 1);
    // Step back, because the pair before now borders on a longer byte segment and may have become
    // worth joining. Each join shortens the table, so the loop ends.
    if (j >= 1) --j;
  }
}

void Append(std::vector<bool>& bits, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) bits.push_back(((value >> i) & 1u) != 0);
}

// 0x935F less 0x8140 is 0x121F, and 0x12 * 0xC0 + 0x1F gives 0xD9F. The highest pair, 0xEBBF,
// gives 0x1FFF, which just fills the 13 bits.
uint32_t KanjiValue(uint8_t lead, uint8_t trail) {
  const uint32_t code = lead * 256u + trail;
  const uint32_t d = (code >= 0x8140 && code <= 0x9FFC) ? code - 0x8140 : (code - 0xC140) & 0xFFFF;
  return (d >> 8) * 0xC0 + (d & 0xFF);
}

// Adds no terminator or padding. A count too large for its field keeps its low bits: 300 bytes at
// width 8 are written as 44.
std::vector<bool> Write(const std::vector<Segment>& segs, const uint8_t* text, int group) {
  std::vector<bool> bits;
  int s = 0;
  for (const Segment& seg : segs) {
    const int width = CountWidth[seg.mode][group];
    const uint32_t mask = (1u << width) - 1;
    const uint8_t* p = text + s;
    const int n = seg.length;
    if (seg.mode == Numeric) {
      Append(bits, 1, 4);
      Append(bits, static_cast<uint32_t>(n) & mask, width);
      for (int k = 0; k < n; k += 3) {
        const int digits = n - k < 3 ? n - k : 3;
        uint32_t v = 0;
        for (int d = 0; d < digits; ++d) v = v * 10 + static_cast<uint32_t>(p[k + d] - '0');
        Append(bits, v, digits == 3 ? 10 : digits == 2 ? 7 : 4);
      }
    } else if (seg.mode == Alphanumeric) {
      Append(bits, 2, 4);
      Append(bits, static_cast<uint32_t>(n) & mask, width);
      for (int k = 0; k < n; k += 2) {
        if (k + 1 < n) {
          Append(bits, static_cast<uint32_t>(AlphanumericIndex(p[k]) * 45 + AlphanumericIndex(p[k + 1])), 11);
        } else {
          Append(bits, static_cast<uint32_t>(AlphanumericIndex(p[k])), 6);
        }
      }
    } else if (seg.mode == Byte) {
      Append(bits, 4, 4);
      Append(bits, static_cast<uint32_t>(n) & mask, width);
      for (int k = 0; k < n; ++k) Append(bits, p[k], 8);
    } else {
      Append(bits, 8, 4);
      // The kanji count is in characters, while seg.length is in bytes.
      Append(bits, static_cast<uint32_t>(n / 2) & mask, width);
      for (int k = 0; k < n; k += 2) Append(bits, KanjiValue(p[k], p[k + 1]), 13);
    }
    s += n;
  }
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size - 1 > static_cast<size_t>(INT16_MAX)) return 0;
  // One encoder serves all inputs, so anything left over from an earlier, longer text would show
  // up in the comparisons below.
  static std::unique_ptr<tarvo::QrEncoder> enc = std::make_unique<tarvo::QrEncoder>();
  const int group = data[0] % 3;
  const uint8_t* text = data + 1;
  const int length = static_cast<int>(size - 1);
  const int16_t fits = tarvo::BuildBitStream(*enc, text, static_cast<int16_t>(length), static_cast<int16_t>(group));

  std::vector<Segment> segs = Classify(text, length);
  // Past the table's capacity the encoder joins or refuses in a way of its own.
  if (segs.size() > SegmentCapacity) return 0;
  MergeAlphanumeric(segs, group);
  MergeBytes(segs, group);
  Check(enc->m_nSegmentCount == static_cast<int16_t>(segs.size()));
  for (size_t k = 0; k < segs.size(); ++k) {
    Check(enc->m_bySegmentMode[k] == segs[k].mode);
    Check(enc->m_nSegmentLength[k] == segs[k].length);
  }
  const std::vector<bool> bits = Write(segs, text, group);
  if (bits.size() > static_cast<size_t>(StreamCapacityBits)) {
    Check(fits == 0 && enc->m_nBitCount == -1);
    return 0;
  }
  Check(fits == 1 && enc->m_nBitCount == static_cast<int16_t>(bits.size()));
  // Bytes past the last bit must be zero. A lone "a" in group 0 makes 20 bits: 0x40, 0x16, 0x10,
  // then zeros.
  for (size_t byte = 0; byte < tarvo::MaxDataCodewords; ++byte) {
    uint8_t expected = 0;
    for (size_t bit = 0; bit < 8; ++bit) {
      const size_t at = byte * 8 + bit;
      if (at < bits.size() && bits[at]) expected = static_cast<uint8_t>(expected | (0x80u >> bit));
    }
    Check(enc->m_byDataStream[byte] == expected);
  }
  return 0;
}
