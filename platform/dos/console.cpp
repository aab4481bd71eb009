#include "platform/console.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/text_mode_output.h"

namespace tarvo {
namespace {

constexpr uint16_t StandardOutput = 1;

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
  // The user's bytes as they came, as a redirected standard output gets them.
  void WriteUserBytes(const char* bytes, size_t count) override {
    WriteInTextMode(bytes, count, WriteToStandardOutput, nullptr);
  }
  void WaitForKey() override { ReadKeyWithoutEcho(); }
};

}  // namespace

Console& HostConsole() {
  static DosConsole console;
  return console;
}

}  // namespace tarvo
