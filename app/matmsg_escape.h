// The body of a MATMSG tag as it is stored: a field of that form ends at an
// unescaped ';', so a backslash or a ';' of the body is stored with a
// backslash before it (5Ch 5Ch, 5Ch 3Bh). The second byte of a double-byte
// Shift_JIS character belongs to that character and is never a backslash,
// even where it is 5Ch.
#pragma once

#include <cstddef>

namespace tarvo {

// bActive: whether the body is escaped at all. bAfterLead: the last byte seen
// leads a double-byte character, so the next one may be its second byte; it
// carries from one piece of the body to the next.
struct BodyEscape {
  bool bActive = false;
  bool bAfterLead = false;
};

// Escapes length bytes of body into out (null only counts) and returns the
// escaped length.
size_t EscapeBody(BodyEscape& state, const char* body, size_t length, char* out);

// The escaped length of the bytes, the state left as it is.
size_t EscapedLength(const BodyEscape& state, const char* body, size_t length);

}  // namespace tarvo
