// Bytes that came from the user, and the program's own text, made safe to
// show on a terminal.
#pragma once

#include <cstddef>

#include "platform/byte_sink.h"
#include "platform/linux/text_encoding.h"

namespace tarvo {

// Hands the bytes to sink with every byte that the terminal's character set
// does not make a printable character shown as text: a backslash, 'x' and two
// lower-case hex digits ("\x1b"), as `ls` quotes a name. Everywhere that is
// each byte below 20h except the line feed, and 7Fh; further
//   Ascii:    every byte from 80h;
//   Utf8:     both bytes of a C1 control (C2h followed by 80h to 9Fh) and
//             each byte that does not begin a whole, shortest UTF-8 sequence
//             of a character (a cut, overlong or surrogate sequence);
//   ShiftJis: 80h, A0h, FDh to FFh and a lead byte without its second byte;
//             a double-byte character passes whole, a half-width katakana too;
//   Iso8859:  80h to 9Fh (the C1 controls).
// Every other byte goes out as it is.
void WriteEscapingControls(const char* bytes, size_t count, CharacterSet charset, ByteSink sink, void* context);

// Hands the program's own code-page-932 text to sink for a reader that shows
// it in charset: unchanged for Shift_JIS (a pipe's or a file's reader takes
// it so), as UTF-8 for UTF-8, and for any other character set with the bytes
// it does not show as characters escaped (WriteEscapingControls), so that no
// byte of code page 932 reaches the terminal as a C1 control.
void WriteOwnText(const char* bytes, size_t count, CharacterSet charset, ByteSink sink, void* context);

}  // namespace tarvo
