// Conversions between the program's code page 932 (Shift_JIS) and UTF-8, and
// the character set of the user's locale.
#pragma once

#include <cstddef>

#include "platform/byte_sink.h"

namespace tarvo {

// The character sets a terminal's locale can name, as far as the program
// tells them apart; any other is taken as Ascii, which shows the least.
enum class CharacterSet { Ascii, Utf8, ShiftJis, Iso8859 };

// The character set of the user's locale (LC_CTYPE from the environment);
// Ascii for the C and POSIX locales, an unset locale and one the system does
// not have. The program's own locale is left as it was.
CharacterSet LocaleCharacterSet();

// Converts UTF-8 text to code page 932 when every character has a form
// there; returns the length written to out, or -1 (out then undefined) when a
// character has no form, the input is not UTF-8 or out is too small.
// Code page 932 never needs more bytes than UTF-8 for the same text.
long Utf8ToCp932(const char* in, size_t length, char* out, size_t capacity);

// Hands code-page-932 text to sink as UTF-8, in pieces; a byte sequence that
// is not valid code page 932 is handed on unchanged.
void Cp932ToUtf8(const char* in, size_t length, ByteSink sink, void* context);

}  // namespace tarvo
