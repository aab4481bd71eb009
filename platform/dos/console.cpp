#include "platform/console.h"

#include "platform/dos/dos_calls.h"
#include "platform/dos/text_mode_output.h"

namespace tarvo {
namespace {

constexpr uint16_t StandardOutput = 1;
constexpr uint16_t StandardError = 2;

// One write to the handle the context points to; what DOS cannot take is
// lost, as with a C runtime's unchecked printf.
void WriteToHandle(void* handle, const char* bytes, size_t count) {
  DosRegisters r;
  r.ax = DosWriteHandle;
  r.bx = *static_cast<const uint16_t*>(handle);
  r.cx = static_cast<uint16_t>(count);
  r.dx = DataOffset(bytes);
  CallDos(r);
}

// Code-page-932 bytes go out unchanged; the console is DOS's own.
Console& StandardErrorConsole();

// One of the two standard handles; the notices of either go to standard
// error. DOS writes both unbuffered, so their order holds by itself.
class DosConsole final : public Console {
 public:
  explicit constexpr DosConsole(uint16_t handle) : handle_(handle) {}
  void Write(const char* bytes, size_t count) override { WriteNotingLineEnd(bytes, count); }
  // The user's bytes as they came, as a redirected standard output gets them.
  void WriteUserBytes(const char* bytes, size_t count) override { WriteNotingLineEnd(bytes, count); }
  void WaitForKey() override { ReadKeyWithoutEcho(); }
  Console& Notices() override { return StandardErrorConsole(); }
  // A console device (the screen) gets the line's end; a file or a pipe
  // that the shell redirects to keeps the bytes as they are.
  void FinishLine() override {
    if (lineOpen_ && IsDeviceHandle(handle_)) WriteNotingLineEnd("\n", 1);
  }

 private:
  void WriteNotingLineEnd(const char* bytes, size_t count) {
    WriteInTextMode(bytes, count, WriteToHandle, &handle_);
    if (count > 0) lineOpen_ = bytes[count - 1] != '\n';
  }

  uint16_t handle_;
  bool lineOpen_ = false;  // the last byte written was no line feed
};

Console& StandardErrorConsole() {
  static DosConsole console(StandardError);
  return console;
}

}  // namespace

Console& HostConsole() {
  static DosConsole console(StandardOutput);
  return console;
}

}  // namespace tarvo
