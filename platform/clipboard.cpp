#include "platform/clipboard.h"

namespace tarvo {

namespace {

// Printed when the clipboard has no representation of the name asked for.
constexpr char DiagnosticIndexNg[] = "index NG \n";

}  // namespace

uint16_t ImportClipboard(SystemManager& manager, Console& console, const char* name,
                         char (&buffer)[ClipboardBufferBytes], uint16_t& lengthFound) {
  lengthFound = 0;
  const uint16_t opened = SmCall(manager, SmOpenClipboard);
  if (opened != 0) return opened;

  uint16_t index = 0;
  uint16_t length = 0;
  SmArguments find;
  find.pszName = name;
  find.pnIndexOut = &index;
  find.pnLengthOut = &length;
  if (SmCall(manager, SmFindRepresentation, find) != 0) {
    SmCall(manager, SmCloseClipboard);
    ConsoleWrite(console, DiagnosticIndexNg);
    return 0;
  }
  lengthFound = length;
  // Nothing may be written past the buffer and nothing is cut: a longer
  // representation is not read at all.
  if (length > MaxClipboardDataBytes) {
    SmCall(manager, SmCloseClipboard);
    return 0;
  }

  SmArguments read;
  read.nIndex = index;
  read.pbyBuffer = reinterpret_cast<uint8_t*>(buffer);
  read.nLength = length;
  SmCall(manager, SmReadRepresentation, read);
  SmCall(manager, SmCloseClipboard);
  buffer[length] = 0;
  buffer[length + 1] = 0;
  return length;
}

}  // namespace tarvo
