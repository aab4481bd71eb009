// The text-mode rules over any machine's reader: carriage returns are
// dropped, a Ctrl-Z byte ends the input, pieces end after a line feed.
#include "platform/text_file.h"
#include "platform/text_file_source.h"

namespace tarvo {
namespace {

constexpr int CarriageReturn = 0x0D;
constexpr int LineFeedByte = 0x0A;
constexpr int CtrlZ = 0x1A;

}  // namespace

int16_t ReadTextPiece(TextFile& file, char* buffer, int16_t size) {
  if (size < 1) return 0;
  int16_t stored = 0;
  while (!file.bEnded && stored < size - 1) {
    const int c = PeekTextFileByte(file);
    if (c == TextFileReadFailed) return -1;
    if (c == TextFileEndOfInput || file.nBytesTaken == file.nByteLimit) {
      file.bOverLimit = c == TextFileEndOfInput ? 0 : 1;
      file.bEnded = 1;
      break;
    }
    ++file.nBlockNext;
    ++file.nBytesTaken;
    if (c == CtrlZ) {
      file.bEnded = 1;
    } else if (c != CarriageReturn) {
      buffer[stored++] = static_cast<char>(c);
      if (c == LineFeedByte) break;
    }
  }
  buffer[stored] = 0;
  return stored;
}

}  // namespace tarvo
