/*
 * Puts a backslash before each ';' and before each backslash that is not the second byte of a
 * Shift_JIS character. The lead-byte flag outlives the call, so a body may come in pieces, in
 * order, through one state. EscapedLength runs the same loop on a copy of the state, so measuring
 * a piece leaves the state ready for writing it.
 */
#include "app/matmsg_escape.h"

#include <cstdint>
#include <cstring>

namespace tarvo {
namespace {

// Where a double-byte Shift_JIS character starts, and what may follow as its
// second byte.
bool IsShiftJisLead(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
bool IsShiftJisTrail(uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

}  // namespace

size_t EscapeBody(BodyEscape& state, const char* body, size_t length, char* out) {
  if (!state.bActive) {
    if (out != nullptr) std::memcpy(out, body, length);
    return length;
  }
  size_t written = 0;
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(body[i]);
    // 83h 5Ch passes unchanged as one character; 83h 3Bh becomes 83h 5Ch 3Bh, since 3Bh cannot be
    // a second byte.
    if (state.bAfterLead && IsShiftJisTrail(byte)) {
      state.bAfterLead = false;
    } else {
      state.bAfterLead = IsShiftJisLead(byte);
      if (byte == '\\' || byte == ';') {
        if (out != nullptr) out[written] = '\\';
        ++written;
      }
    }
    if (out != nullptr) out[written] = body[i];
    ++written;
  }
  return written;
}

size_t EscapedLength(const BodyEscape& state, const char* body, size_t length) {
  BodyEscape counting = state;
  return EscapeBody(counting, body, length, nullptr);
}

}  // namespace tarvo
