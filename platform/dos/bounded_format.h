// The small printf of the DOS runtime: the conversions the program's texts
// use, never writing past the buffer it is given. Plain C++.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace tarvo {

// %d %i %u %x %X %c %s %%, each with the flags - and 0, a width, a precision
// (for %s the most bytes taken) and an l before d, i, u, x or X; a null %s
// argument prints "(null)"; any other conversion is copied as it stands.
// Stores at most capacity - 1 bytes and a zero byte (nothing for capacity 0)
// and returns the length the whole text has, as vsnprintf does.
int FormatBounded(char* out, size_t capacity, const char* format, va_list args);

}  // namespace tarvo
