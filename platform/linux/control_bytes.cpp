#include "platform/linux/control_bytes.h"

namespace tarvo {
namespace {

constexpr unsigned char LineFeed = 0x0A;
constexpr unsigned char Delete = 0x7F;
constexpr char HexDigits[] = "0123456789abcdef";

// One character of the text: how many bytes it takes and whether the
// terminal shows it; a byte that is no character is a unit of one, not shown.
struct TextUnit {
  size_t nLength;
  bool bPrintable;
};
constexpr TextUnit NotACharacter{1, false};

bool InRange(unsigned char byte, unsigned char first, unsigned char last) { return byte >= first && byte <= last; }

bool IsAsciiControl(unsigned char byte) { return (byte < 0x20 && byte != LineFeed) || byte == Delete; }

// The second byte's range after a lead byte rules out overlong forms (E0h,
// F0h), the surrogates (EDh) and code points past 10FFFFh (F4h).
TextUnit Utf8Unit(const unsigned char* p, size_t left) {
  const unsigned char lead = p[0];
  size_t length = 0;
  unsigned char secondFirst = 0x80;
  unsigned char secondLast = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) secondFirst = 0xA0;
    if (lead == 0xED) secondLast = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) secondFirst = 0x90;
    if (lead == 0xF4) secondLast = 0x8F;
  } else {
    return NotACharacter;
  }
  if (left < length || !InRange(p[1], secondFirst, secondLast)) return NotACharacter;
  for (size_t k = 2; k < length; ++k) {
    if (!InRange(p[k], 0x80, 0xBF)) return NotACharacter;
  }
  // U+0080 to U+009F, the C1 controls, are C2h 80h to C2h 9Fh.
  const bool c1 = lead == 0xC2 && p[1] <= 0x9F;
  return TextUnit{length, !c1};
}

bool IsShiftJisLead(unsigned char byte) { return InRange(byte, 0x81, 0x9F) || InRange(byte, 0xE0, 0xFC); }

bool IsShiftJisTrail(unsigned char byte) { return InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFC); }

TextUnit ShiftJisUnit(const unsigned char* p, size_t left) {
  if (IsShiftJisLead(p[0])) return left >= 2 && IsShiftJisTrail(p[1]) ? TextUnit{2, true} : NotACharacter;
  return TextUnit{1, InRange(p[0], 0xA1, 0xDF)};  // half-width katakana
}

TextUnit UnitAt(const unsigned char* p, size_t left, CharacterSet charset) {
  if (p[0] < 0x80) return TextUnit{1, !IsAsciiControl(p[0])};
  switch (charset) {
    case CharacterSet::Utf8:
      return Utf8Unit(p, left);
    case CharacterSet::ShiftJis:
      return ShiftJisUnit(p, left);
    case CharacterSet::Iso8859:
      return TextUnit{1, p[0] >= 0xA0};
    case CharacterSet::Ascii:
      break;
  }
  return NotACharacter;
}

void WriteEscaped(unsigned char byte, ByteSink sink, void* context) {
  const char escaped[4] = {'\\', 'x', HexDigits[byte >> 4], HexDigits[byte & 0x0F]};
  sink(context, escaped, sizeof escaped);
}

}  // namespace

void WriteEscapingControls(const char* bytes, size_t count, CharacterSet charset, ByteSink sink, void* context) {
  const auto* text = reinterpret_cast<const unsigned char*>(bytes);
  size_t plainStart = 0;
  size_t i = 0;
  while (i < count) {
    const TextUnit unit = UnitAt(text + i, count - i, charset);
    if (unit.bPrintable) {
      i += unit.nLength;
      continue;
    }
    if (i > plainStart) sink(context, bytes + plainStart, i - plainStart);
    for (size_t k = 0; k < unit.nLength; ++k) WriteEscaped(text[i + k], sink, context);
    i += unit.nLength;
    plainStart = i;
  }
  if (count > plainStart) sink(context, bytes + plainStart, count - plainStart);
}

void WriteOwnText(const char* bytes, size_t count, CharacterSet charset, ByteSink sink, void* context) {
  if (charset == CharacterSet::ShiftJis) {
    sink(context, bytes, count);
  } else if (charset == CharacterSet::Utf8) {
    Cp932ToUtf8(bytes, count, sink, context);
  } else {
    WriteEscapingControls(bytes, count, charset, sink, context);
  }
}

}  // namespace tarvo
