#include "platform/console.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/dos/bounded_format.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/text_mode_output.h"

namespace tarvo {
namespace {

constexpr uint16_t StandardOutput = 1;
constexpr uint16_t DosWriteHandle = 0x4000;

// One write to standard output; what DOS cannot take is lost, as with a
// C runtime's unchecked printf.
void WriteToStandardOutput(void*, const char* bytes, size_t count) {
  DosRegisters r;
  r.ax = DosWriteHandle;
  r.bx = StandardOutput;
  r.cx = static_cast<uint16_t>(count);
  r.dx = DataOffset(bytes);
  CallDos(r);
}

// Code-page-932 bytes go out unchanged; the console is DOS's own.
class DosConsole final : public Console {
 public:
  void Write(const char* bytes, size_t count) override {
    WriteInTextMode(bytes, count, WriteToStandardOutput, nullptr);
  }
  void WaitForKey() override { ReadKeyWithoutEcho(); }
};

// The console pieces a formatted text is written in.
constexpr size_t PrintPieceBytes = 256;

}  // namespace

Console& HostConsole() {
  static DosConsole console;
  return console;
}

void ConsoleWrite(Console& console, const char* text) { console.Write(text, std::strlen(text)); }

// A text longer than the piece is formatted again into a heap block; where
// the heap has no room, the piece alone is written.
void ConsolePrint(Console& console, const char* format, ...) {
  char piece[PrintPieceBytes];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int needed = FormatBounded(piece, sizeof piece, format, args);
  va_end(args);
  const size_t length = static_cast<size_t>(needed);
  if (length < sizeof piece) {
    console.Write(piece, length);
  } else if (char* large = static_cast<char*>(std::malloc(length + 1))) {
    FormatBounded(large, length + 1, format, again);
    console.Write(large, length);
    std::free(large);
  } else {
    console.Write(piece, sizeof piece - 1);
  }
  va_end(again);
}

}  // namespace tarvo
