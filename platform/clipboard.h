// Copies one named representation of the HP 200LX clipboard into a buffer.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/system_manager.h"

namespace tarvo {

// The buffer ImportClipboard fills: the data and two zero bytes behind it.
constexpr uint16_t ClipboardBufferBytes = 2048;
constexpr uint16_t MaxClipboardDataBytes = ClipboardBufferBytes - 2;

// Returns the data length on success, 0 when the representation was not found
// or is longer than the buffer holds, or the nonzero result of a failed open.
// The buffer is touched only on success. lengthFound receives the length the
// lookup reported, read or not, and 0 when the open or the lookup failed, so
// that a representation too long for the buffer can be told from an empty one.
uint16_t ImportClipboard(SystemManager& manager, Console& console, const char* name,
                         char (&buffer)[ClipboardBufferBytes], uint16_t& lengthFound);

}  // namespace tarvo
