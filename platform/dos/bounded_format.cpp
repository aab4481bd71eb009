/*
 * Formats printf-style text into a caller's buffer in one pass, with no heap or shared state.
 * FormatBounded copies plain text and parses each conversion, then passes its argument to a helper
 * that builds the field. All output ends up in Put, which counts each byte but stores only those
 * that fit, so truncation needs no handling elsewhere.
 */
#include "platform/dos/bounded_format.h"

#include <cstdint>

namespace tarvo {
namespace {

// Where the formatted bytes go: the buffer holds what fits, the count all.
struct BoundedOutput {
  char* pbyOut;
  size_t nCapacity;
  size_t nLength;
};

void Put(BoundedOutput& out, char c) {
  // The + 1 keeps the last byte free for the terminator; with capacity 0 nothing is stored.
  if (out.nLength + 1 < out.nCapacity) out.pbyOut[out.nLength] = c;
  ++out.nLength;
}

void PutRepeated(BoundedOutput& out, char c, int count) {
  for (int i = 0; i < count; ++i) Put(out, c);
}

struct Conversion {
  bool leftAlign = false;
  bool zeroPad = false;
  int width = 0;
  // -1 means no precision was given; 0 is a real limit, under which %s prints nothing.
  int precision = -1;
};

// The bytes padded to the width, on the left unless left-aligned.
void PutField(BoundedOutput& out, const Conversion& c, const char* bytes, int length, char pad) {
  // A field longer than its width is written whole, never cut.
  const int fill = c.width > length ? c.width - length : 0;
  if (!c.leftAlign) PutRepeated(out, pad, fill);
  for (int i = 0; i < length; ++i) Put(out, bytes[i]);
  if (c.leftAlign) PutRepeated(out, ' ', fill);
}

void PutText(BoundedOutput& out, const Conversion& c, const char* text) {
  if (text == nullptr) text = "(null)";
  int length = 0;
  while (text[length] != 0 && (c.precision < 0 || length < c.precision)) ++length;
  PutField(out, c, text, length, ' ');
}

// A number in the base; the sign goes before zero padding.
void PutNumber(BoundedOutput& out, const Conversion& c, uint32_t magnitude, bool negative, uint32_t base,
               bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[12];
  int length = 0;
  // Runs at least once, so 0 prints as "0"; digits come out lowest first.
  do {
    reversed[length++] = digits[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  char text[13];
  int at = 0;
  if (negative) text[at++] = '-';
  const int sign = at;
  while (length > 0) text[at++] = reversed[--length];
  // The sign must precede the zeros: -42 with %06d has at = 3, so '-', three zeros and "42" give
  // "-00042". Left alignment overrides the zero flag.
  if (c.zeroPad && !c.leftAlign && c.width > at) {
    if (negative) Put(out, '-');
    PutRepeated(out, '0', c.width - at);
    for (int i = sign; i < at; ++i) Put(out, text[i]);
    return;
  }
  PutField(out, c, text, at, ' ');
}

// Leaves p on the first non-digit and returns 0 when there are no digits.
int ReadDecimal(const char*& p) {
  int value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  return value;
}

}  // namespace

int FormatBounded(char* out, size_t capacity, const char* format, va_list args) {
  BoundedOutput o{out, capacity, 0};
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') {
      Put(o, *p);
      continue;
    }
    const char* start = p++;
    Conversion c;
    // Flags are taken before the width, so the 0 in %05d is a flag and 5 the width.
    for (;; ++p) {
      if (*p == '-') {
        c.leftAlign = true;
      } else if (*p == '0') {
        c.zeroPad = true;
      } else {
        break;
      }
    }
    c.width = ReadDecimal(p);
    if (*p == '.') {
      ++p;
      c.precision = ReadDecimal(p);
    }
    // The argument must be fetched at its passed size, or later ones would be misread.
    const bool isLong = *p == 'l';
    if (isLong) ++p;
    switch (*p) {
      case 'd':
      case 'i': {
        const long value = isLong ? va_arg(args, long) : va_arg(args, int);
        // Negating in unsigned arithmetic also holds for the most negative value, whose signed
        // negation would overflow.
        const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        PutNumber(o, c, magnitude, value < 0, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const unsigned long value = isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
        PutNumber(o, c, static_cast<uint32_t>(value), false, *p == 'u' ? 10 : 16, *p == 'X');
        break;
      }
      case 'c': {
        const char ch = static_cast<char>(va_arg(args, int));
        PutField(o, c, &ch, 1, ' ');
        break;
      }
      case 's':
        PutText(o, c, va_arg(args, const char*));
        break;
      case '%':
        Put(o, '%');
        break;
      default:
        // Not a conversion of this formatter: the text as it stands.
        for (const char* q = start; q <= p && *q != 0; ++q) Put(o, *q);
        // The format ended inside a conversion, as in "50%"; stepping back lets the loop's ++p
        // land on the terminator instead of passing it.
        if (*p == 0) --p;
        break;
    }
  }
  // With capacity 8 and a 10-byte text, seven bytes are kept, out[7] is the zero byte and 10 is
  // returned.
  if (capacity > 0) out[o.nLength < capacity ? o.nLength : capacity - 1] = 0;
  return static_cast<int>(o.nLength);
}

}  // namespace tarvo
