// The console's text functions; they use nothing but the Console, so every
// machine's console shares them.
#include <cstdarg>
#include <cstring>

#include "platform/console.h"

namespace tarvo {
namespace {

constexpr char NullArgument[] = "(null)";

// Decimal digits of value, a '-' first when it is negative.
void WriteDecimal(Console& console, int value) {
  char digits[12];
  size_t start = sizeof digits;
  // Unsigned arithmetic: the most negative int has no positive counterpart.
  unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  } while (magnitude != 0u);
  if (value < 0) digits[--start] = '-';
  console.Write(digits + start, sizeof digits - start);
}

void WriteUserText(Console& console, const char* text) {
  if (text == nullptr) {
    console.WriteUserBytes(NullArgument, sizeof NullArgument - 1);
  } else {
    console.WriteUserBytes(text, std::strlen(text));
  }
}

}  // namespace

void ConsoleWrite(Console& console, const char* text) { console.Write(text, std::strlen(text)); }

void ConsolePrint(Console& console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* plain = format;  // start of the program's text not yet written
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      ++p;
      continue;
    }
    if (p > plain) console.Write(plain, static_cast<size_t>(p - plain));
    const char conversion = p[1];
    if (conversion == 's') {
      WriteUserText(console, va_arg(args, const char*));
    } else if (conversion == 'd') {
      WriteDecimal(console, va_arg(args, int));
    } else if (conversion == '%') {
      console.Write(p, 1);
    } else {
      // Not one of the three: the '%' and what follows stay text.
      plain = p;
      ++p;
      continue;
    }
    p += 2;
    plain = p;
  }
  if (p > plain) console.Write(plain, static_cast<size_t>(p - plain));
  va_end(args);
}

}  // namespace tarvo
